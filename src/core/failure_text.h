// The text with which the runtime services report a failure they caught: the
// failure's kind (its type name), its message and, for a TracedError, the
// stack where it was made.
//
// Thread-safety: reentrant.
#pragma once

#include <exception>
#include <string>
#include <typeinfo>

namespace VardelEngine {

// The readable (demangled) name of a type, namespaces included.
std::string TypeDisplayName(const std::type_info& type);
// The same without the namespaces of the outermost name:
// "platform::Delegate<void (int)>" -> "Delegate<void (int)>".
std::string ShortTypeName(const std::type_info& type);

// "message" for `failure`, "unknown failure" for a non-standard one.
std::string FailureMessage(const std::exception_ptr& failure);
// The failure's stack trace when it carries one; empty otherwise.
std::string FailureStack(const std::exception_ptr& failure);
// "Kind: message" + line feed + stack trace.
std::string FailureFullText(const std::exception_ptr& failure);

}  // namespace VardelEngine
