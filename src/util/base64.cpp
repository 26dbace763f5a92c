/*
 * Converts bytes to Base64 and back, with text forms on top that go through TextEncoding.
 * EncodeBytes and DecodeBytes do the bit work; the text forms add the encoding step and hand back
 * their input when the encoding's name is unknown.
 */
#include "util/base64.h"

#include <fmt/format.h>

#include "util/text_encoding.h"

namespace VardelEngine {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int ValueOf(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::string Base64::EncodeBytes(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Each started group of 3 bytes gives 4 characters: 4 bytes give (4 + 2) / 3 * 4 = 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], kAlphabet[n & 63]};
  }
  // One byte left fills two characters and two bytes left fill three, the missing low bits being
  // zero; "hi" becomes "aGk=".
  if (bytes.size() - i == 1) {
    const std::uint32_t n = bytes[i] << 16;
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], '=', '='};
  } else if (bytes.size() - i == 2) {
    const std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8);
    out += {kAlphabet[n >> 18], kAlphabet[(n >> 12) & 63], kAlphabet[(n >> 6) & 63], '='};
  }
  return out;
}

std::vector<std::uint8_t> Base64::DecodeBytes(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  }
  if (clean.size() % 4 != 0) throw FormatError("Base64 text length is not a multiple of 4");
  // At most two '=' at the end count as fill. One anywhere else reaches ValueOf and throws, so
  // "A===" is refused.
  std::size_t fill = 0;
  while (fill < 2 && fill < clean.size() && clean[clean.size() - 1 - fill] == '=') ++fill;
  std::vector<std::uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < clean.size() - fill; ++i) {
    const int v = ValueOf(clean[i]);
    if (v < 0) throw FormatError("invalid Base64 character");
    bits = (bits << 6) | static_cast<std::uint32_t>(v);
    // Four characters make 24 bits, which leave as three bytes, high byte first.
    if (++count == 4) {
      out.push_back(static_cast<std::uint8_t>(bits >> 16));
      out.push_back(static_cast<std::uint8_t>(bits >> 8));
      out.push_back(static_cast<std::uint8_t>(bits));
      bits = 0;
      count = 0;
    }
  }
  // A remainder of one cannot occur: the length is a multiple of 4 and the fill at most 2. Two
  // characters hold 12 bits, of which the low 4 are dropped.
  if (count == 2) {
    out.push_back(static_cast<std::uint8_t>(bits >> 4));
  } else if (count == 3) {
    // Three characters hold 18 bits, of which the low 2 are dropped: "aGk=" gives 0x68 and 0x69.
    out.push_back(static_cast<std::uint8_t>(bits >> 10));
    out.push_back(static_cast<std::uint8_t>(bits >> 2));
  }
  return out;
}

std::string Base64::EncodeBase64(std::string_view encode, std::string_view source) {
  try {
    return EncodeBytes(TextEncoding::Encode(source, encode));
  } catch (const TextEncoding::UnknownEncodingError&) {
    return std::string(source);
  }
}

std::string Base64::UrlEncode(std::string_view str) {
  std::string out;
  out.reserve(str.size() * 3);
  for (unsigned char c : str) out += fmt::format("%{:02x}", c);
  return out;
}

std::string Base64::DecodeBase64(std::string_view encode, std::string_view result) {
  // Outside the try, so malformed Base64 throws even when the encoding is unknown.
  const std::vector<std::uint8_t> bytes = DecodeBytes(result);
  try {
    return TextEncoding::Decode(bytes, encode);
  } catch (const TextEncoding::UnknownEncodingError&) {
    return std::string(result);
  }
}

std::string Base64::DecodeBase64(std::string_view result) { return DecodeBase64("utf-8", result); }

}  // namespace VardelEngine
