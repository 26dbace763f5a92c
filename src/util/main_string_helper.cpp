/*
 * Builds, measures, strips and splits UTF-8 texts. Functions that count or compare characters turn
 * the text into 16-bit units with ToUtf16, work on those and turn the kept units back with
 * FromUtf16, so invalid UTF-8 in what they convert comes back as U+FFFD. FormatItems and
 * RemoveColorStr scan bytes instead, which works because braces and brackets are ASCII and cannot
 * occur inside a multi-byte UTF-8 sequence. No state is kept between calls.
 */
#include "util/main_string_helper.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "util/text_encoding.h"

namespace VardelEngine {
namespace {

bool IsCjk(char16_t u) { return u >= 0x4E00 && u <= 0x9FA5; }

// First units of the runs of ten decimal digits (Unicode Nd) in the basic
// plane; the platform's "\d" matches all of them.
constexpr std::array<char16_t, 37> kDigitZeros = {
    0x0030, 0x0660, 0x06F0, 0x07C0, 0x0966, 0x09E6, 0x0A66, 0x0AE6, 0x0B66, 0x0BE6, 0x0C66, 0x0CE6, 0x0D66,
    0x0DE6, 0x0E50, 0x0ED0, 0x0F20, 0x1040, 0x1090, 0x17E0, 0x1810, 0x1946, 0x19D0, 0x1A80, 0x1A90, 0x1B50,
    0x1BB0, 0x1C40, 0x1C50, 0xA620, 0xA8D0, 0xA900, 0xA9D0, 0xA9F0, 0xAA50, 0xABF0, 0xFF10};

// Looks at one 16-bit unit, so digits outside the basic plane, which arrive as surrogate pairs,
// match no run and count as non-digits.
bool IsDecimalDigit(char16_t u) {
  return std::any_of(kDigitZeros.begin(), kDigitZeros.end(), [u](char16_t zero) { return u >= zero && u < zero + 10; });
}

bool IsAsciiAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Length of a colour tag starting at `at`: "[" + 6..8 letters/digits + "]",
// or "[-]"; 0 when none starts there.
std::size_t ColorTagAt(std::string_view s, std::size_t at) {
  if (s[at] != '[') return 0;
  std::size_t run = 0;
  while (at + 1 + run < s.size() && run < 8 && IsAsciiAlnum(s[at + 1 + run])) ++run;
  // A run shorter than 6 skips this loop, which also keeps the unsigned n from counting below
  // zero. "[FF0000]" has a run of 6 and gives 8, both brackets included.
  for (std::size_t n = run; n >= 6; --n) {
    if (at + 1 + n < s.size() && s[at + 1 + n] == ']') return n + 2;
  }
  if (s.substr(at, 3) == "[-]") return 3;
  return 0;
}

// Replaces every occurrence of `what` with nothing, in one pass from left to right. `what` must
// not be empty: find would then return the same position again and the loop would not end.
void ReplaceAll(std::string& text, std::string_view what) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t hit = text.find(what); hit != std::string::npos; hit = text.find(what, from)) {
    out.append(text, from, hit - from);
    from = hit + what.size();
  }
  out.append(text, from, std::string::npos);
  text = std::move(out);
}

// A positive width puts the spaces in front, a negative one behind: "ab" with 5 gets three leading
// spaces, with -5 three trailing ones. Text that already fills the width is returned whole, not
// cut.
std::string Pad(const std::string& text, int width) {
  const int units = static_cast<int>(TextEncoding::ToUtf16(text).size());
  const int fill = std::abs(width) - units;
  if (fill <= 0) return text;
  return width < 0 ? text + std::string(fill, ' ') : std::string(fill, ' ') + text;
}

}  // namespace

// Copies literal text byte by byte and swaps each item for its padded argument. Argument texts are
// appended without being scanned, so braces inside them stay as they are.
std::string MainStringHelper::FormatItems(std::string_view baseStr, const std::vector<std::string>& args) {
  std::string out;
  for (std::size_t i = 0; i < baseStr.size(); ++i) {
    const char c = baseStr[i];
    if (c == '}') {
      if (i + 1 < baseStr.size() && baseStr[i + 1] == '}') {
        out.push_back('}');
        ++i;
        continue;
      }
      throw std::invalid_argument("BuildStringFormat: unmatched '}'");
    }
    if (c != '{') {
      out.push_back(c);
      continue;
    }
    if (i + 1 < baseStr.size() && baseStr[i + 1] == '{') {
      out.push_back('{');
      ++i;
      continue;
    }
    const std::size_t close = baseStr.find('}', i);
    if (close == std::string_view::npos) throw std::invalid_argument("BuildStringFormat: unmatched '{'");
    const std::string_view item = baseStr.substr(i + 1, close - i - 1);
    const std::size_t comma = item.find(',');
    // Without a comma, substr(0, npos) takes the whole item as the index. For "{0,5}" the item is
    // "0,5", the index 0 and the width 5.
    const auto index = NumberText::ParseInt32(item.substr(0, comma));
    if (!index || *index < 0 || item.find(':') != std::string_view::npos || item.substr(0, comma).empty()) {
      throw std::invalid_argument("BuildStringFormat: bad format item");
    }
    if (static_cast<std::size_t>(*index) >= args.size()) {
      throw std::invalid_argument("BuildStringFormat: index without an argument");
    }
    int width = 0;
    if (comma != std::string_view::npos) {
      const auto parsed = NumberText::ParseInt32(item.substr(comma + 1));
      // The bound limits how much padding a format string can ask for and keeps std::abs in Pad
      // within int range.
      if (!parsed || *parsed < -1000000 || *parsed > 1000000) {
        throw std::invalid_argument("BuildStringFormat: bad alignment");
      }
      width = *parsed;
    }
    out += Pad(args[static_cast<std::size_t>(*index)], width);
    // Leaves i on the closing brace; the loop's ++i then steps past it, so it is not taken for an
    // unmatched one.
    i = close;
  }
  return out;
}

bool MainStringHelper::isCNPunc(char16_t ch) {
  return (ch >= 0x3001 && ch <= 0x3003) || (ch >= 0x301D && ch <= 0x301F);
}

int MainStringHelper::GetCharNum(std::string_view input) {
  int width = 0;
  for (char16_t u : TextEncoding::ToUtf16(input)) width += IsCjk(u) || isCNPunc(u) ? 2 : 1;
  return width;
}

// Keeps the longest start of the text whose display width fits in `length`. For U+4E2D, 'a',
// U+4E2D and a length of 4 the widths run 2, 3, 5, so the first two are kept. A length of zero or
// less gives an empty text.
std::string MainStringHelper::SubCNstring(std::string_view input, int length) {
  const std::u16string units = TextEncoding::ToUtf16(input);
  int width = 0;
  std::size_t take = 0;
  for (; take < units.size(); ++take) {
    const int next = width + (IsCjk(units[take]) || isCNPunc(units[take]) ? 2 : 1);
    if (next > length) break;
    width = next;
  }
  return TextEncoding::FromUtf16(std::u16string_view(units).substr(0, take));
}

std::string MainStringHelper::RemoveNumber(std::string_view key) {
  std::u16string units = TextEncoding::ToUtf16(key);
  std::erase_if(units, IsDecimalDigit);
  return TextEncoding::FromUtf16(units);
}

std::string MainStringHelper::RemoveNotNumber(std::string_view key) {
  std::u16string units = TextEncoding::ToUtf16(key);
  std::erase_if(units, [](char16_t u) { return !IsDecimalDigit(u); });
  return TextEncoding::FromUtf16(units);
}

// Cuts only the digits at the end; earlier ones stay, so "a1b23" becomes "a1b". A text of digits
// alone gives an empty text.
std::string MainStringHelper::RemoveLastNum(std::string_view key) {
  const std::u16string stripped = TextEncoding::ToUtf16(RemoveNumber(key));
  if (stripped.empty()) return {};
  const std::u16string units = TextEncoding::ToUtf16(key);
  // The last unit left after digit removal is also the last non-digit of the full text, so rfind
  // lands exactly where the trailing digits begin.
  const std::size_t last = units.rfind(stripped.back());
  return TextEncoding::FromUtf16(std::u16string_view(units).substr(0, last + 1));
}

// Removes the first tag found together with all its copies, then scans again from the start,
// because a removal can join the text around it into a new tag: "[[-]-]" becomes "[-]" and then
// empty. Each round shortens the text, so the loop ends.
std::string MainStringHelper::RemoveColorStr(std::string_view key) {
  std::string text(key);
  while (true) {
    std::size_t at = 0, length = 0;
    for (; at < text.size(); ++at) {
      length = ColorTagAt(text, at);
      if (length) break;
    }
    if (!length) return text;
    const std::string tag = text.substr(at, length);
    ReplaceAll(text, tag);
  }
}

// An empty text gives true, and Chinese punctuation gives false because IsCjk does not cover it.
bool MainStringHelper::StrIsChinese(std::string_view key) {
  const std::u16string units = TextEncoding::ToUtf16(key);
  return std::all_of(units.begin(), units.end(), IsCjk);
}

std::string MainStringHelper::IntToCommaString(int num) {
  // Widened first so that the smallest int can be negated without overflow.
  const long long value = num;
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  // The first group takes what is left over from groups of three: "1234567" has 7 digits, so lead
  // is 1 and the result is "1,234,567". When the count divides evenly, the first group is a full
  // three.
  const std::size_t lead = digits.size() % 3 == 0 ? 3 : digits.size() % 3;
  out.append(digits, 0, lead);
  for (std::size_t i = lead; i < digits.size(); i += 3) {
    out.push_back(',');
    out.append(digits, i, 3);
  }
  return value < 0 ? "-" + out : out;
}

// Empty pieces are dropped, so "a,,b" split at ',' gives "a" and "b", and an empty text gives no
// pieces.
std::vector<std::string> MainStringHelper::SplitString(std::string_view src, char16_t c) {
  const std::u16string units = TextEncoding::ToUtf16(src);
  std::vector<std::string> pieces;
  std::size_t from = 0;
  while (from <= units.size()) {
    std::size_t hit = units.find(c, from);
    if (hit == std::u16string::npos) hit = units.size();
    if (hit > from) pieces.push_back(TextEncoding::FromUtf16(std::u16string_view(units).substr(from, hit - from)));
    // After the last piece this moves past units.size(), which ends the loop.
    from = hit + 1;
  }
  return pieces;
}

// Brings short names of wide characters to one width: three of them with two spaces take 6 + 2 = 8
// columns, two with four spaces take 4 + 4 = 8. Other lengths come back unchanged.
std::string MainStringHelper::AddAttributeNameWithSpace(std::string_view str) {
  const std::u16string units = TextEncoding::ToUtf16(str);
  if (units.size() == 3) return TextEncoding::FromUtf16(std::u16string{units[0], u' ', units[1], u' ', units[2]});
  if (units.size() == 2) return TextEncoding::FromUtf16(std::u16string{units[0], u' ', u' ', u' ', u' ', units[1]});
  return std::string(str);
}

// The input is read as UTF-8 already; the only change is that invalid sequences become U+FFFD.
std::string MainStringHelper::CorverToUTF8(std::string_view str) {
  return TextEncoding::DecodeUtf8({reinterpret_cast<const std::uint8_t*>(str.data()), str.size()});
}

}  // namespace VardelEngine
