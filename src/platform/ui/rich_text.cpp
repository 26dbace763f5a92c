/*
 * Turns label markup into styled spans in one pass over the text. Parse collects characters into a
 * run and keeps two stacks, the styles in force and the kinds of the open tags; ApplyTag changes
 * both together, so the base style stays at the bottom. Plain joins the spans' text, and Escape
 * produces text that Parse gives back unchanged.
 */
#include "platform/ui/rich_text.h"

#include <optional>

namespace platform {
namespace {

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
};

// Applies the tag at text[0] (which is '<') to the style stack; returns its
// length, or 0 when it is not a tag this markup knows.
std::size_t ApplyTag(std::string_view text, std::vector<Style>& styles, std::vector<char>& opened) {
  const std::size_t close = text.find('>');
  if (close == std::string_view::npos) return 0;
  const std::string_view tag = text.substr(1, close - 1);
  // Starting from a copy of the current style makes nested tags add up: "<i>" inside "<b>" is both
  // bold and italic.
  Style next = styles.back();
  if (tag == "b" || tag == "i") {
    (tag == "b" ? next.bold : next.italic) = true;
    styles.push_back(next);
    opened.push_back(tag[0]);
    return close + 1;
  }
  if (tag.starts_with("color=")) {
    // A bad colour returns before either stack changes, so the tag is shown as text.
    if (!RichText::ParseColor(tag.substr(6), &next.color)) return 0;
    styles.push_back(next);
    opened.push_back('c');
    return close + 1;
  }
  if (tag == "/b" || tag == "/i" || tag == "/color") {
    const char kind = tag == "/color" ? 'c' : tag[1];
    // Only the tag opened last can be closed: in "<b><i>x</b>" the "</b>" stays visible. This
    // check also keeps the pop below from reaching the base style.
    if (opened.empty() || opened.back() != kind) return 0;
    opened.pop_back();
    styles.pop_back();
    return close + 1;
  }
  return 0;
}

// The character an entity at text[0] (which is '&') stands for, and its length.
std::optional<std::pair<char, std::size_t>> Entity(std::string_view text) {
  if (text.starts_with("&lt;")) return std::pair{'<', std::size_t{4}};
  if (text.starts_with("&gt;")) return std::pair{'>', std::size_t{4}};
  if (text.starts_with("&amp;")) return std::pair{'&', std::size_t{5}};
  return std::nullopt;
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
  // This takes the style on top of the stack, so it has to run before a tag changes the stack. The
  // clear gives the moved-from string a known empty state for the next run.
  auto flush = [&] {
    if (run.empty()) return;
    const Style& style = styles.back();
    spans.push_back({std::move(run), style.color, style.bold, style.italic});
    run.clear();
  };
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      // The run so far keeps the style it was written in.
      flush();
      if (const std::size_t length = ApplyTag(text.substr(i), styles, opened)) {
        i += length;
        continue;
      }
    } else if (text[i] == '&') {
      if (auto entity = Entity(text.substr(i))) {
        // The decoded character goes straight into the run and is not scanned again, so
        // "&lt;b&gt;" shows "<b>" instead of opening a tag.
        run += entity->first;
        i += entity->second;
        continue;
      }
    }
    // An unknown tag or entity gives up only its first character here; the rest is scanned as
    // usual.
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

}  // namespace platform
