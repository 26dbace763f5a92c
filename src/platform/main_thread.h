// The check behind "Thread-safety: main thread only": a class that says so
// calls VARDEL_MAIN_THREAD_ONLY() at its entries. A debug build stops the
// process at the first call from another thread, naming the function; a
// build with NDEBUG compiles the check away.
//
//   void Scene::Add(GameObject* object) {
//     VARDEL_MAIN_THREAD_ONLY();
//     ...
//   }
//
// Thread-safety: the check itself may run on any thread.
#pragma once

#include <source_location>

namespace platform {

// Aborts with a line on stderr unless called on the player's thread
// (Application::IsMainThread()).
void CheckMainThread(const std::source_location& where = std::source_location::current());

}  // namespace platform

#ifdef NDEBUG
#define VARDEL_MAIN_THREAD_ONLY() static_cast<void>(0)
#else
#define VARDEL_MAIN_THREAD_ONLY() ::platform::CheckMainThread()
#endif
