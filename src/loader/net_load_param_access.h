// Helpers shared by the typed loads' source files: the NetloadParam a load
// carries as its parameter, the stack text of a failure, the answer of a
// load that the managed table served at once, and the second chance of a
// cached copy that does not load.
#pragma once

#include <any>
#include <exception>
#include <memory>
#include <string>

#include "core/logger_helper.h"
#include "loader/load_callback.h"
#include "loader/load_info.h"
#include "loader/net_load_param.h"

namespace InterSource {

inline std::shared_ptr<NetloadParam> NetParam(const std::any& param) {
  const auto* np = std::any_cast<std::shared_ptr<NetloadParam>>(&param);
  return np ? *np : nullptr;
}

inline std::string StackOf(const std::exception& e) {
  const auto* traced = dynamic_cast<const VardelEngine::TracedError*>(&e);
  return traced ? traced->StackTrace() : std::string();
}

// Hands a value the managed table returned from Load straight to the caller;
// a throwing callback is logged as "!!! <operation> e.Message: ...".
inline void AnswerManaged(const char* operation, const std::any& managed, const VardelEngine::LoadCallback& callback,
                          const std::any& param, const std::string& pathNote = {}) {
  if (!managed.has_value() || !callback) return;
  try {
    callback(managed, param);
  } catch (const std::exception& e) {
    VardelEngine::LoggerHelper::Error(std::string("!!! ") + operation + " e.Message: " + e.what() + pathNote +
                                      "    StackTrace:" + StackOf(e));
  }
}

// Submits a wrapped request (its Param a NetloadParam) to the loader; one
// that reads the cache's copy keeps itself for RefetchFromServer. Returns
// Load's value.
std::any SubmitWrapped(const std::shared_ptr<VardelEngine::LoadInfo>& info);
// For a wrapped load that gave no result from the cache's copy: the copy and
// its record go and the request is submitted once more, to the content
// server. True when it was; the completion handler then waits for that one.
bool RefetchFromServer(const std::any& param);
// Answers the caller of a failed wrapped load with null, when its callback's
// target is alive; a throwing callback is logged with `prefix`.
void AnswerNull(const std::shared_ptr<NetloadParam>& np, const std::string& prefix);

}  // namespace InterSource
