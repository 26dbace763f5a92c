#include "update/cache_file_index.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <thread>
#include <utility>

#include "platform/system/thread_annotations.h"

namespace VardelEngine {
namespace {

// Names of listed files, a chunk at a time: the text of all, and where each ends.
struct NameChunk {
  std::string text;
  std::vector<std::size_t> ends;
};

// Chunks passed from the thread that lists to the one that marks.
class ChunkQueue {
 public:
  void Push(NameChunk chunk) {
    {
      platform::MutexLock lock(mutex_);
      chunks_.push_back(std::move(chunk));
    }
    ready_.notify_one();
  }
  void Close() {
    {
      platform::MutexLock lock(mutex_);
      closed_ = true;
    }
    ready_.notify_one();
  }
  // False once the queue is closed and empty.
  bool Pop(NameChunk* chunk) {
    Lockable lockable{mutex_};
    platform::MutexLock lock(mutex_);
    while (!closed_ && chunks_.empty()) ready_.wait(lockable);
    if (chunks_.empty()) return false;
    *chunk = std::move(chunks_.front());
    chunks_.pop_front();
    return true;
  }

 private:
  struct Lockable {
    platform::Mutex& mutex;
    void lock() ACQUIRE(mutex) { mutex.Lock(); }
    void unlock() RELEASE(mutex) { mutex.Unlock(); }
  };

  platform::Mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<NameChunk> chunks_ GUARDED_BY(mutex_);
  bool closed_ GUARDED_BY(mutex_) = false;
};

constexpr std::size_t kChunkNames = 1024;

// Calls `onFile` with the path below the root of every regular file below
// `path` (which ends in '/').
template <class OnFile>
void ListFiles(std::string& path, std::size_t rootLength, OnFile& onFile) {
  DIR* dir = ::opendir(path.c_str());
  if (!dir) return;
  const std::size_t length = path.size();
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    path.resize(length);
    path += entry->d_name;
    unsigned char type = entry->d_type;
    if (type == DT_UNKNOWN || type == DT_LNK) {
      struct stat info;
      if (::stat(path.c_str(), &info) != 0) continue;
      // A link to a folder is not followed: it could loop or leave the cache.
      type = S_ISREG(info.st_mode) ? DT_REG : (S_ISDIR(info.st_mode) && entry->d_type != DT_LNK ? DT_DIR : 0);
    }
    if (type == DT_DIR) {
      path.push_back('/');
      ListFiles(path, rootLength, onFile);
    } else if (type == DT_REG) {
      onFile(std::string_view(path).substr(rootLength));
    }
  }
  path.resize(length);
  ::closedir(dir);
}

}  // namespace

CacheFileIndex CacheFileIndex::Scan(const std::string& folder, const ManifestMap& cache) {
  // The kernel's listing and the lookups in the manifest take about as long
  // each: one thread lists, this one looks the names up meanwhile.
  ChunkQueue queue;
  std::thread lister([&queue, folder] {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    NameChunk chunk;
    auto onFile = [&](std::string_view relative) {
      chunk.text.append(relative);
      chunk.ends.push_back(chunk.text.size());
      if (chunk.ends.size() == kChunkNames) queue.Push(std::exchange(chunk, {}));
    };
    ListFiles(path, path.size(), onFile);
    if (!chunk.ends.empty()) queue.Push(std::move(chunk));
    queue.Close();
  });
  // The lister uses `queue`: joined on every way out, a throw included.
  class Joiner {
   public:
    explicit Joiner(std::thread& thread) : thread_(thread) {}
    Joiner(const Joiner&) = delete;
    Joiner& operator=(const Joiner&) = delete;
    ~Joiner() { thread_.join(); }

   private:
    std::thread& thread_;
  } joiner(lister);

  CacheFileIndex index(cache);
  NameChunk chunk;
  while (queue.Pop(&chunk)) {
    // A batch at a time, which overlaps the lookups' memory waits.
    std::size_t start = 0;
    for (std::size_t at = 0; at < chunk.ends.size(); at += ManifestMap::kBatch) {
      const std::size_t count = std::min(ManifestMap::kBatch, chunk.ends.size() - at);
      std::string_view keys[ManifestMap::kBatch];
      const ManifestEntry* found[ManifestMap::kBatch];
      std::size_t slots[ManifestMap::kBatch];
      for (std::size_t i = 0; i < count; ++i) {
        keys[i] = std::string_view(chunk.text).substr(start, chunk.ends[at + i] - start);
        start = chunk.ends[at + i];
      }
      cache.FindBatch(keys, count, found, slots);
      for (std::size_t i = 0; i < count; ++i) {
        if (found[i] && !index.present_[slots[i]]) {
          index.present_[slots[i]] = true;
          ++index.count_;
        }
      }
    }
  }
  return index;
}

std::future<CacheFileIndex> CacheFileIndex::ScanAsync(std::string folder, const ManifestMap& cache) {
  return std::async(std::launch::async, [folder = std::move(folder), &cache] { return Scan(folder, cache); });
}

bool CacheFileIndex::Contains(std::string_view p) const {
  std::size_t slot = 0;
  return cache_->Find(p, &slot) && Contains(slot);
}

}  // namespace VardelEngine
