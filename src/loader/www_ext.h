// Reading a finished HTTP request.
#pragma once

#include <memory>

#include "platform/http/http_request.h"
#include "platform/system/export.h"

namespace VardelEngine {

struct VARDEL_API WWWExt {
  // True when the finished request's error text is null or empty.
  static bool HasNoError(const platform::HttpRequest& www) { return !www.error() || www.error()->empty(); }
  static bool HasNoError(const std::shared_ptr<platform::HttpRequest>& www) { return www && HasNoError(*www); }
};

}  // namespace VardelEngine
