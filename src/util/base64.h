// Base64 (RFC 4648 alphabet with '+' and '/', '=' fill, no line breaks) of
// texts in a named encoding, and byte-wise percent-encoding.
//
//   Base64::EncodeBase64("hi", true);   // "%61%47%6b%3d"
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <concepts>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API Base64 {
 public:
  // Text that is not Base64.
  class FormatError : public std::invalid_argument {
   public:
    using std::invalid_argument::invalid_argument;
  };

  // `source` in `encode`, as Base64; `source` itself when the encoding is unknown.
  static std::string EncodeBase64(std::string_view encode, std::string_view source);
  // UTF-8, then UrlEncode when `urlEncode`. Only a real bool selects this
  // form, so EncodeBase64("utf-8", text) never converts text to true.
  template <std::same_as<bool> B>
  static std::string EncodeBase64(std::string_view source, B urlEncode) {
    std::string encoded = EncodeBase64("utf-8", source);
    return urlEncode ? UrlEncode(encoded) : encoded;
  }
  // Every UTF-8 byte as "%" + two lowercase hex digits.
  static std::string UrlEncode(std::string_view str);
  // The text that `result` stands for in `encode`; `result` itself when the
  // encoding is unknown. White space is skipped; other text that is not
  // Base64 throws FormatError.
  static std::string DecodeBase64(std::string_view encode, std::string_view result);
  static std::string DecodeBase64(std::string_view result);

  static std::string EncodeBytes(std::span<const std::uint8_t> bytes);
  static std::vector<std::uint8_t> DecodeBytes(std::string_view text);
};

}  // namespace VardelEngine
