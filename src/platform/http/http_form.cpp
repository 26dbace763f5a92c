/*
 * Builds a form body from name and value pairs, escaping both sides so that a literal '&' or '='
 * in the data cannot be taken for a separator.
 */
#include "platform/http/http_form.h"

namespace platform {

void HttpForm::AddField(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::string HttpForm::Escape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Unsigned, so a byte above 0x7F indexes kHex correctly: 0xE9 becomes %E9.
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~';
    if (unreserved) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

std::string HttpForm::Encode() const {
  std::string body;
  for (const auto& [name, value] : fields_) {
    // A field adds at least '=', so an empty body means this is the first one.
    if (!body.empty()) body.push_back('&');
    body += Escape(name);
    body.push_back('=');
    body += Escape(value);
  }
  return body;
}

}  // namespace platform
