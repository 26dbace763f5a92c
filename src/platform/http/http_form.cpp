#include "platform/http/http_form.h"

#include "platform/http/percent_encoding.h"

namespace platform {

void HttpForm::AddField(std::string name, std::string value) {
  fields_.emplace_back(std::move(name), std::move(value));
}

std::string HttpForm::Escape(std::string_view text) { return PercentEncode(text, IsUnreserved); }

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
