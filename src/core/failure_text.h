// The text with which the runtime services report a failure they caught: the
// failure's kind (its type name), its message and, for a TracedError, the
// stack where it was made.
//
// Thread-safety: reentrant.
#pragma once

#include <exception>
#include <string>
#include <typeinfo>

#include "platform/system/export.h"

namespace VardelEngine {

// The readable (demangled) name of a type, namespaces included.
VARDEL_API std::string TypeDisplayName(const std::type_info& type);
// The same without the namespaces of the outermost name:
// "platform::Delegate<void (int)>" -> "Delegate<void (int)>".
VARDEL_API std::string ShortTypeName(const std::type_info& type);

// "message" for `failure`, "unknown failure" for a non-standard one.
VARDEL_API std::string FailureMessage(const std::exception_ptr& failure);
// The failure's stack trace when it carries one; empty otherwise.
VARDEL_API std::string FailureStack(const std::exception_ptr& failure);
// "Kind: message" + line feed + stack trace.
VARDEL_API std::string FailureFullText(const std::exception_ptr& failure);

}  // namespace VardelEngine
