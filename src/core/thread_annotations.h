// Clang thread-safety annotations and a mutex the analysis understands.
//
//   VardelEngine::Mutex mutex_;
//   std::vector<Line> lines_ GUARDED_BY(mutex_);
//   { VardelEngine::MutexLock lock(mutex_); lines_.push_back(line); }
//
// With clang and -Wthread-safety the compiler checks that every access to a
// guarded member holds its lock; with other compilers the macros expand to
// nothing and Mutex is a plain std::mutex.
//
// Thread-safety: Mutex and MutexLock are what make other classes safe.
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
#define ACQUIRE(...) VARDEL_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define RELEASE(...) VARDEL_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define EXCLUSIVE_LOCKS_REQUIRED(...) VARDEL_THREAD_ANNOTATION(exclusive_locks_required(__VA_ARGS__))
#define LOCKS_EXCLUDED(...) VARDEL_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))

namespace VardelEngine {

class CAPABILITY("mutex") Mutex {
 public:
  void Lock() ACQUIRE() { mutex_.lock(); }
  void Unlock() RELEASE() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

class SCOPED_CAPABILITY MutexLock {
 public:
  explicit MutexLock(Mutex& mutex) ACQUIRE(mutex) : mutex_(mutex) { mutex_.Lock(); }
  ~MutexLock() RELEASE() { mutex_.Unlock(); }
  MutexLock(const MutexLock&) = delete;
  MutexLock& operator=(const MutexLock&) = delete;

 private:
  Mutex& mutex_;
};

}  // namespace VardelEngine
