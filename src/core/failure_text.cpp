/*
 * Turns type names and caught exceptions into report text. The Failure functions rethrow the
 * exception_ptr to learn its type through catch clauses, so the pointer must not be null.
 */
#include "core/failure_text.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "core/logger_helper.h"

namespace VardelEngine {

std::string TypeDisplayName(const std::type_info& type) {
  int status = 0;
  // __cxa_demangle allocates its result with malloc, hence std::free; on failure the mangled name
  // is returned.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string ShortTypeName(const std::type_info& type) {
  const std::string full = TypeDisplayName(type);
  // Cut at the last "::" that lies outside template arguments.
  int depth = 0;
  std::size_t start = 0;
  for (std::size_t i = 0; i < full.size(); ++i) {
    const char c = full[i];
    if (c == '<' || c == '(') ++depth;
    if (c == '>' || c == ')') --depth;
    // Each "::" at depth 0 moves the start, so the last one wins: "std::vector<a::B>" sets start
    // to 5 and gives "vector<a::B>", as the inner "::" is at depth 1.
    if (depth == 0 && c == ':' && i + 1 < full.size() && full[i + 1] == ':') start = i + 2;
  }
  return full.substr(start);
}

std::string FailureMessage(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& ex) {
    return ex.what();
  } catch (...) {
    return "unknown failure";
  }
}

std::string FailureStack(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const TracedError& ex) {
    return ex.StackTrace();
  } catch (...) {
    return {};
  }
}

std::string FailureFullText(const std::exception_ptr& failure) {
  std::string kind = "unknown";
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& ex) {
    // typeid on the reference yields the thrown object's own type, not std::exception.
    kind = TypeDisplayName(typeid(ex));
  } catch (...) {
  }
  return kind + ": " + FailureMessage(failure) + "\n" + FailureStack(failure);
}

}  // namespace VardelEngine
