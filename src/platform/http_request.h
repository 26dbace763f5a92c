// The engine's HTTP request as the client layer sees it once it has finished.
// The transfer machinery lives with the HTTP facility; this is the part every
// caller reads.
//
// Thread-safety: main thread only.
#pragma once

#include <optional>
#include <string>

#include "platform/routine.h"

namespace platform {

class HttpRequest : public AsyncOperation {
 public:
  // Null on success; otherwise a readable reason (an HTTP status >= 400 is an
  // error whose text names the status).
  const std::optional<std::string>& error() const { return error_; }

 protected:
  std::optional<std::string> error_;
};

}  // namespace platform
