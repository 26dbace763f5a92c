#include "platform/ui/rich_text.h"

#include <charconv>
#include <optional>

namespace platform {
namespace {

// A longer run after '<' is text: the search for '>' stays short, so a
// message full of '<' costs no more than its length.
constexpr std::size_t kMaxTagLength = 24;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Style {
  Color color;
  bool bold = false;
  bool italic = false;
  int size = 0;
};

struct Tag {
  enum class Kind { Open, Close };
  Kind kind;
  char what;  // 'b', 'i', 'c' (colour), 's' (size)
  std::size_t length;
  Color color;
  int size = 0;
};

// The tag this markup knows at text[0] (which is '<'), if any.
std::optional<Tag> ReadTag(std::string_view text) {
  const std::size_t close = text.substr(0, kMaxTagLength).find('>');
  if (close == std::string_view::npos) return std::nullopt;
  const std::string_view tag = text.substr(1, close - 1);
  Tag out{Tag::Kind::Open, 0, close + 1, {}, 0};
  if (tag == "b" || tag == "i") {
    out.what = tag[0];
  } else if (tag.starts_with("color=")) {
    if (!RichText::ParseColor(tag.substr(6), &out.color)) return std::nullopt;
    out.what = 'c';
  } else if (tag.starts_with("size=")) {
    const std::string_view digits = tag.substr(5);
    const char* end = digits.data() + digits.size();
    auto [ptr, ec] = std::from_chars(digits.data(), end, out.size);
    if (ec != std::errc() || ptr != end || out.size < 1 || out.size > RichText::kMaxSize) return std::nullopt;
    out.what = 's';
  } else if (tag == "/b" || tag == "/i" || tag == "/color" || tag == "/size") {
    out.kind = Tag::Kind::Close;
    out.what = tag == "/color" ? 'c' : tag == "/size" ? 's' : tag[1];
  } else {
    return std::nullopt;
  }
  return out;
}

// Whether `tag` takes effect with `opened` the tags open before it and
// `depth` tags allowed open at once.
bool Applies(const Tag& tag, const std::vector<char>& opened, int depth) {
  if (tag.kind == Tag::Kind::Open) return opened.size() < static_cast<std::size_t>(depth);
  return !opened.empty() && opened.back() == tag.what;
}

// The character an entity at text[0] (which is '&') stands for, and its length.
std::optional<std::pair<char, std::size_t>> Entity(std::string_view text) {
  if (text.starts_with("&lt;")) return std::pair{'<', std::size_t{4}};
  if (text.starts_with("&gt;")) return std::pair{'>', std::size_t{4}};
  if (text.starts_with("&amp;")) return std::pair{'&', std::size_t{5}};
  return std::nullopt;
}

// Bytes of the UTF-8 character that starts with `lead` (1 for a stray byte).
std::size_t CharLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

const char* Closing(char what) {
  switch (what) {
    case 'b':
      return "</b>";
    case 'i':
      return "</i>";
    case 'c':
      return "</color>";
    default:
      return "</size>";
  }
}

}  // namespace

bool RichText::ParseColor(std::string_view hex, Color* out) {
  if (hex.empty() || hex[0] != '#' || (hex.size() != 7 && hex.size() != 9)) return false;
  // Alpha starts at 1, which is what the six-digit form keeps.
  float channels[4] = {0, 0, 0, 1};
  // The index steps over digit pairs after the '#'. In "#381414" the first pair, 38, is 3 * 16 + 8
  // = 56, so red becomes 56 / 255, about 0.22.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int hi = HexDigit(hex[i + 1]);
    const int lo = HexDigit(hex[i + 2]);
    if (hi < 0 || lo < 0) return false;
    channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  *out = {channels[0], channels[1], channels[2], channels[3]};
  return true;
}

std::vector<RichText::Span> RichText::Parse(std::string_view text, const Color& base) {
  std::vector<Span> spans;
  std::vector<Style> styles{Style{base}};
  std::vector<char> opened;
  std::string run;
  auto flush = [&] {
    if (run.empty()) return;
    const Style& style = styles.back();
    spans.push_back({std::move(run), style.color, style.bold, style.italic, style.size});
    run.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const auto tag = ReadTag(text.substr(i));
      if (tag && Applies(*tag, opened, kMaxDepth)) {
        // The run so far keeps the style it was written in.
        flush();
        if (tag->kind == Tag::Kind::Close) {
          opened.pop_back();
          styles.pop_back();
        } else {
          Style next = styles.back();
          if (tag->what == 'b') next.bold = true;
          if (tag->what == 'i') next.italic = true;
          if (tag->what == 'c') next.color = tag->color;
          if (tag->what == 's') next.size = tag->size;
          styles.push_back(next);
          opened.push_back(tag->what);
        }
        i += tag->length;
        continue;
      }
    } else if (text[i] == '&') {
      if (auto entity = Entity(text.substr(i))) {
        run += entity->first;
        i += entity->second;
        continue;
      }
    }
    run += text[i++];
  }
  flush();
  return spans;
}

std::string RichText::Plain(std::string_view text) {
  std::string out;
  // The base colour does not matter, since only the text of the spans is used.
  for (const Span& span : Parse(text, Color{})) out += span.text;
  return out;
}

std::string RichText::Escape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string RichText::Contain(std::string_view text, std::size_t maxBytes) {
  std::string out;
  std::vector<char> opened;
  for (std::size_t i = 0; i < text.size();) {
    std::string_view piece = text.substr(i, 1);
    std::optional<Tag> tag;
    if (text[i] == '<') {
      tag = ReadTag(text.substr(i));
      if (tag && !Applies(*tag, opened, kMaxDepth - 1)) tag.reset();
      if (tag) piece = text.substr(i, tag->length);
    } else if (text[i] == '&') {
      if (const auto entity = Entity(text.substr(i))) piece = text.substr(i, entity->second);
    } else {
      piece = text.substr(i, CharLength(static_cast<unsigned char>(text[i])));
    }
    if (i + piece.size() > maxBytes) break;
    i += piece.size();
    if (piece == "<" && !tag) {
      out += "&lt;";
      continue;
    }
    out += piece;
    if (!tag) continue;
    if (tag->kind == Tag::Kind::Close) {
      opened.pop_back();
    } else {
      opened.push_back(tag->what);
    }
  }
  while (!opened.empty()) {
    out += Closing(opened.back());
    opened.pop_back();
  }
  return out;
}

}  // namespace platform
