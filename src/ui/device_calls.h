// The device services the launcher UI calls: starting the system package
// installer and quitting the application.
//
// Thread-safety: main thread only.
#pragma once

#include <string>

namespace VardelEngine::DeviceCalls {

// Starts the system installer for the package file at `path`.
void InstallApk(const std::string& path);
// Quits the application.
void Quit();

}  // namespace VardelEngine::DeviceCalls
