// Conversions between UTF-8 text and the byte forms of named encodings
// ("utf-8", "unicode"/"utf-16" = UTF-16LE, "utf-16be", "ascii", "gb2312",
// "big5", ... anything the C library's iconv knows), and between UTF-8 and
// 16-bit code units for the places that count those units.
//
// Decoding never fails on bad bytes: an invalid sequence becomes U+FFFD.
// An encoding name that is not known throws UnknownEncodingError.
//
// Thread-safety: all functions are reentrant.
#pragma once

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine::TextEncoding {

class VARDEL_API UnknownEncodingError : public std::invalid_argument {
 public:
  explicit UnknownEncodingError(std::string_view name);
};

VARDEL_API std::vector<std::uint8_t> Encode(std::string_view utf8, std::string_view charSet);
VARDEL_API std::string Decode(std::span<const std::uint8_t> bytes, std::string_view charSet);

// UTF-8 bytes as text, with invalid sequences replaced by U+FFFD.
VARDEL_API std::string DecodeUtf8(std::span<const std::uint8_t> bytes);
// Drops a leading UTF-8, UTF-16LE or UTF-16BE byte-order mark and decodes the
// rest in the encoding it names; without a mark the bytes are UTF-8.
VARDEL_API std::string DecodeWithBom(std::span<const std::uint8_t> bytes);

// UTF-16 code units of UTF-8 text (invalid input becomes U+FFFD).
VARDEL_API std::u16string ToUtf16(std::string_view utf8);
// UTF-8 of 16-bit code units; an unpaired surrogate becomes U+FFFD.
VARDEL_API std::string FromUtf16(std::u16string_view units);

}  // namespace VardelEngine::TextEncoding
