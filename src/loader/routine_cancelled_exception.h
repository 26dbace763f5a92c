// Reported by a RoutineTask whose owner cancelled it.
#pragma once

#include <exception>
#include <stdexcept>
#include <string>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API RoutineCancelledException : public std::runtime_error {
 public:
  RoutineCancelledException() : std::runtime_error("The routine was cancelled.") {}
  explicit RoutineCancelledException(const std::string& message) : std::runtime_error(message) {}
  RoutineCancelledException(const std::string& message, std::exception_ptr inner)
      : std::runtime_error(message), inner_(std::move(inner)) {}
  // Null unless the constructor taking `inner` was given an exception, so test it before passing
  // it to std::rethrow_exception, which requires a non-null pointer. The reference lives only as
  // long as this object.
  const std::exception_ptr& InnerException() const { return inner_; }

 private:
  std::exception_ptr inner_;
};

}  // namespace VardelEngine
