// Clang thread-safety annotations and the mutexes the analysis understands.
//
//   platform::Mutex mutex_;
//   std::vector<Line> lines_ GUARDED_BY(mutex_);
//   { platform::MutexLock lock(mutex_); lines_.push_back(line); }
//
// With clang and -Wthread-safety the compiler checks that every access to a
// guarded member holds its lock; with other compilers the macros expand to
// nothing and the mutexes are plain standard ones. The header needs nothing
// but the standard library, so the navigation library includes it too (as
// "src/platform/system/thread_annotations.h" from the project's root).
//
// Thread-safety: the mutexes are what make other classes safe.
#pragma once

#include <mutex>

#if defined(__clang__)
#define VARDEL_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define VARDEL_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) VARDEL_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY VARDEL_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) VARDEL_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) VARDEL_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRE(...) VARDEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VARDEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUSIVE_LOCKS_REQUIRED(...) VARDEL_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) VARDEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define RETURN_CAPABILITY(x) VARDEL_THREAD_ANNOTATION(lock_returned(x))

namespace platform {

class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Taken again by the thread that holds it (the console log calls listeners
// under its lock, and a listener may remove itself).
class CAPABILITY("mutex") RecursiveMutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() RELEASE() {
    if (held_) mutex_.Unlock();
  }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

  // Lets go for a while (work that may take the lock itself) and takes it back.
  void Unlock() RELEASE() {
    mutex_.Unlock();
    held_ = false;
  }
  void Lock() ACQUIRE() {
    mutex_.Lock();
    held_ = true;
  }

 private:
  Mutex& mutex_;
  bool held_ = true;
};

class SCOPED_CAPABILITY RecursiveMutexLock {
 public:
  explicit RecursiveMutexLock(RecursiveMutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~RecursiveMutexLock() RELEASE() { mutex_.Unlock(); }
  RecursiveMutexLock(const RecursiveMutexLock&) = delete;
  RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

 private:
  RecursiveMutex& mutex_;
};

}  // namespace platform
