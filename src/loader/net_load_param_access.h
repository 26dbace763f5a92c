// Helpers shared by the typed loads' source files: the NetloadParam a load
// carries as its parameter, the stack text of a failure, and the answer of a
// load that the managed table served at once.
#pragma once

#include <any>
#include <exception>
#include <memory>
#include <string>

#include "core/logger_helper.h"
#include "loader/load_callback.h"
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

}  // namespace InterSource
