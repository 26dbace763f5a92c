// A URL-encoded form (application/x-www-form-urlencoded) for POST requests.
//
//   platform::HttpForm form;
//   form.AddField("data", payload);
//   auto request = platform::HttpRequest::Post(url, form);
//
// Fields keep the order they were added in; names and values are escaped
// byte by byte (RFC 3986 unreserved characters stay, everything else becomes
// %XX with upper-case hex, so '%' travels as %25).
//
// Thread-safety: plain value type.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

class HttpForm {
 public:
  void AddField(std::string name, std::string value);
  const std::vector<std::pair<std::string, std::string>>& fields() const { return fields_; }
  // The request body: name=value pairs joined by '&'.
  std::string Encode() const;

  static std::string Escape(std::string_view text);

 private:
  std::vector<std::pair<std::string, std::string>> fields_;
};

}  // namespace platform
