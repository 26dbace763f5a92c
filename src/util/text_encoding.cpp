#include "util/text_encoding.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

namespace VardelEngine::TextEncoding {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

std::string Lower(std::string_view name) {
  std::string out(name);
  // The lambda takes unsigned char because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

bool IsUtf8Name(const std::string& name) { return name == "utf-8" || name == "utf8"; }

// The names callers use (the platform's encoding names) mapped onto iconv's.
std::string IconvName(std::string_view charSet) {
  std::string name = Lower(charSet);
  if (name == "unicode" || name == "utf-16" || name == "utf16") return "UTF-16LE";
  if (name == "unicodefffe" || name == "utf-16be") return "UTF-16BE";
  if (name == "ascii" || name == "us-ascii") return "ASCII";
  if (name == "utf-32") return "UTF-32LE";
  return name;
}

// Picks the shortest form for the code point. U+4E2D takes the three-byte branch: 0xE0 | 0x4, 0x80
// | 0x38 and 0x80 | 0x2D give E4 B8 AD.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes one code point at `i`; on an invalid sequence returns U+FFFD and
// consumes the longest valid prefix (at least one byte), as UTF-8 decoders do.
char32_t NextCodePoint(std::span<const std::uint8_t> b, std::size_t& i) {
  const std::uint8_t lead = b[i];
  if (lead < 0x80) {
    ++i;
    return lead;
  }
  int length = 0;
  char32_t cp = 0;
  // Range allowed for the first continuation byte. Some leads narrow it: E0 and F0 to refuse
  // overlong forms, ED to refuse surrogates, F4 to refuse values above U+10FFFF.
  std::uint8_t low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    ++i;
    return kReplacement;
  }
  ++i;
  for (int k = 1; k < length; ++k) {
    // The offending byte is not consumed, so it is read again as the next lead: E4 41 gives U+FFFD
    // and then 'A'.
    if (i >= b.size() || b[i] < low || b[i] > high) return kReplacement;
    cp = (cp << 6) | (b[i] & 0x3F);
    ++i;
    // Only the first continuation byte has a narrowed range; later ones accept 80 to BF.
    low = 0x80;
    high = 0xBF;
  }
  return cp;
}

struct IconvCloser {
  void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle Open(const std::string& to, const std::string& from, std::string_view shownName) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // iconv_open reports failure as -1, not null, so this must be checked before the handle is
  // wrapped, or iconv_close would run on -1. The error names the encoding as the caller wrote it.
  if (cd == reinterpret_cast<iconv_t>(-1)) throw UnknownEncodingError(shownName);
  return IconvHandle(cd);
}

}  // namespace

UnknownEncodingError::UnknownEncodingError(std::string_view name)
    : std::invalid_argument("unknown text encoding: " + std::string(name)) {}

std::string DecodeUtf8(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Only a first guess: a single bad byte becomes the three bytes of U+FFFD, so the text can
  // outgrow it.
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) AppendUtf8(out, NextCodePoint(bytes, i));
  return out;
}

std::vector<std::uint8_t> Encode(std::string_view utf8, std::string_view charSet) {
  const std::string name = IconvName(charSet);
  if (IsUtf8Name(name)) {
    const std::string clean = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
    return {clean.begin(), clean.end()};
  }
  IconvHandle cd = Open(name, "UTF-8", charSet);
  const std::string clean = DecodeUtf8({reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()});
  // Four output bytes per input byte covers ASCII text going to UTF-32; the loop grows the buffer
  // if more is needed.
  std::vector<std::uint8_t> out(clean.size() * 4 + 16);
  char* in = const_cast<char*>(clean.data());
  std::size_t inLeft = clean.size();
  std::size_t used = 0;
  // One more pass with no input puts a stateful encoding (UTF-7, ISO-2022)
  // back into its initial state, which writes its closing bytes.
  bool finished = false;
  while (!finished) {
    // Worked out anew on each pass, because a resize can move the buffer.
    char* dst = reinterpret_cast<char*>(out.data()) + used;
    std::size_t dstLeft = out.size() - used;
    const bool flush = inLeft == 0;
    const std::size_t rc = flush ? iconv(static_cast<iconv_t>(cd.get()), nullptr, nullptr, &dst, &dstLeft)
                                 : iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &dst, &dstLeft);
    // Saved at once, before another library call can change errno.
    const int err = errno;
    used = out.size() - dstLeft;
    if (rc != static_cast<std::size_t>(-1)) {
      // Success with input left only leads on to the flush pass; success in that pass ends the
      // loop. An empty text starts with the flush.
      finished = flush;
      continue;
    }
    // Growing also when fewer than 8 bytes are left ensures room for the '?' below. The input
    // position stays where iconv stopped, so the next pass repeats the failed character.
    if (err == E2BIG || out.size() - used < 8) {
      out.resize(out.size() * 2);
      continue;
    }
    if (err != EILSEQ) break;
    // A character the target cannot hold becomes '?', as the platform's encoders do.
    std::size_t skip = 1;
    while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
    in += skip;
    // The skip covers the lead byte and its continuation bytes, so one character gives one '?' and
    // iconv resumes at a character start.
    inLeft -= skip;
    out[used++] = '?';
  }
  out.resize(used);
  return out;
}

std::string Decode(std::span<const std::uint8_t> bytes, std::string_view charSet) {
  const std::string name = IconvName(charSet);
  if (IsUtf8Name(name)) return DecodeUtf8(bytes);
  IconvHandle cd = Open("UTF-8", name, charSet);
  std::string out;
  std::vector<char> chunk(4096);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
  std::size_t inLeft = bytes.size();
  while (true) {
    char* dst = chunk.data();
    std::size_t dstLeft = chunk.size();
    const std::size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &dst, &dstLeft);
    const int err = errno;
    out.append(chunk.data(), chunk.size() - dstLeft);
    if (rc != static_cast<std::size_t>(-1)) break;
    // The chunk was full and has already been appended, so the same buffer is used again for the
    // rest.
    if (err == E2BIG) continue;
    // Invalid or incomplete input: one replacement character per bad byte.
    AppendUtf8(out, kReplacement);
    // Keeps the step below from running past the input and wrapping inLeft around.
    if (inLeft == 0) break;
    ++in;
    --inLeft;
  }
  return out;
}

std::string DecodeWithBom(std::span<const std::uint8_t> bytes) {
  // The mark is cut off before decoding, since DecodeUtf8 would otherwise keep it in the text as
  // U+FEFF.
  if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    return DecodeUtf8(bytes.subspan(3));
  }
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Decode(bytes.subspan(2), "utf-16");
  if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return Decode(bytes.subspan(2), "utf-16be");
  return DecodeUtf8(bytes);
}

std::u16string ToUtf16(std::string_view utf8) {
  std::span<const std::uint8_t> b(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size());
  std::u16string out;
  // Enough for any input: a unit uses up at least one byte, and a pair of units uses four.
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < b.size()) {
    char32_t cp = NextCodePoint(b, i);
    if (cp >= 0x10000) {
      // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower ten bits
      // 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
      // The low half was used together with the high one, so it is stepped over.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, u);
    }
  }
  return out;
}

}  // namespace VardelEngine::TextEncoding
