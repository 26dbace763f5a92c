// The bridge's way into the Java side: opens a class through the engine's
// Java bridge after the first-use steps every bridge shares.
//
//   platform::JavaClass tool = Zad::OpenJavaClass("com.zad.android.DeviceTool");
//
// First use registers the desktop answers of the bridges (used only while
// the desktop back end is installed) and creates the scheduler, so that
// notifications posted from Java threads are not dropped by its creation.
//
// Errors: a missing class throws platform::JavaException.
//
// Thread-safety: main thread only.
#pragma once

#include <string>
#include <string_view>

#include "platform/java/java_class.h"

namespace Zad {

platform::JavaClass OpenJavaClass(const std::string& className);

// Creates the scheduler when a player runs and it is missing (a new player),
// so that notifications from Java threads always have a queue to land in.
void EnsureScheduler();

// Text of a login reply, token, user record or order id for a log line: the
// whole text only in demonstration builds, otherwise its length.
std::string SecretForLog(std::string_view text);

}  // namespace Zad
