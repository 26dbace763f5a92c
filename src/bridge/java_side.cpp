/*
 * Repeats both set-up steps on each OpenJavaClass call, before the class is constructed. Outside
 * demonstration builds SecretForLog turns "abcd" into "<4 chars>", counting bytes rather than
 * letters.
 */
#include "bridge/java_side.h"

#include <fmt/format.h>

#include "bridge/desktop_answers.h"
#include "core/logger_helper.h"
#include "core/scheduler.h"

namespace Zad {

platform::JavaClass OpenJavaClass(const std::string& className) {
  InstallDesktopAnswers();
  EnsureScheduler();
  return platform::JavaClass(className);
}

void EnsureScheduler() { Scheduler::CheckInstance(); }

std::string SecretForLog(std::string_view text) {
  if (VardelEngine::LoggerHelper::IsDemoBuild()) return std::string(text);
  return fmt::format("<{} chars>", text.size());
}

}  // namespace Zad
