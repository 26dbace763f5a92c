/*
 * Default sink for EventSystem::LogOut, whose template header thereby needs no logger include.
 */
#include "core/event_system.h"

#include "core/logger_helper.h"

namespace VardelEngine {

void EventSystemLogOut(const std::string& str) { VokUtil::LoggerHelper2::Error(str); }

}  // namespace VardelEngine
