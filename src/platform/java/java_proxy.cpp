/*
 * Lenient readers for the arguments of a Java call: a missing index, a null and a value of another
 * type all give the same default.
 */
#include "platform/java/java_proxy.h"

namespace platform {

std::string JavaProxy::StringArg(const std::vector<JavaValue>& args, std::size_t index) {
  if (index >= args.size()) return {};
  if (const auto* text = std::get_if<std::string>(&args[index])) return *text;
  return {};
}

bool JavaProxy::BoolArg(const std::vector<JavaValue>& args, std::size_t index) {
  if (index >= args.size()) return false;
  if (const auto* flag = std::get_if<bool>(&args[index])) return *flag;
  return false;
}

}  // namespace platform
