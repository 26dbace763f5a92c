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

namespace platform {

// Aborts with a line on stderr unless called on the player's thread
// (Application::IsMainThread()). The defaults name the caller (builtins,
// since not every library this builds with has std::source_location).
void CheckMainThread(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
                     int line = __builtin_LINE());

}  // namespace platform

#ifdef NDEBUG
#define VARDEL_MAIN_THREAD_ONLY() static_cast<void>(0)
#else
#define VARDEL_MAIN_THREAD_ONLY() ::platform::CheckMainThread()
#endif
