// What may go into a log line from outside: server documents are cut to a
// few kilobytes with their length, and the credentials of an address never
// appear (every line of the console log passes through MaskCredentials).
//
//   LoggerHelper::Error("parse failed: " + platform::ClippedDocument(reply));
//   platform::MaskCredentials("get http://user:pw@host/x")  // "get http://***@host/x"
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

constexpr std::size_t kLoggedDocumentBytes = 4096;

// `text` when it is short; else its first `maxBytes` (never a cut UTF-8
// sequence) and its whole length.
std::string ClippedDocument(std::string_view text, std::size_t maxBytes = kLoggedDocumentBytes);

// `text` with the user information of every "scheme://user:password@host"
// replaced by "***".
std::string MaskCredentials(std::string_view text);

}  // namespace platform
