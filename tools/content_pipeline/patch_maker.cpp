/*
 * Finds files that differ between earlier server trees and the current one, writes zstd patches
 * for them and lists those patches in the update list's JSON. AddPatches first gathers every job
 * on the calling thread, then several threads share them, each reading both versions of a file,
 * calling MakePatch and writing the result. What they keep is collected under a mutex in a map
 * keyed by record path. PatchedListText takes that map afterwards, so it must run once AddPatches
 * has filled it.
 */
#include "content_pipeline/patch_maker.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#define ZSTD_STATIC_LINKING_ONLY  // the window log bounds
#include <sched.h>
#include <zstd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/files/atomic_file.h"
#include "platform/files/record_serializer.h"
#include "util/file_helper.h"

namespace content_pipeline {
namespace {

namespace fs = std::filesystem;

// Fast enough for a whole server tree in seconds; the reference's matches
// make up most of a patch whatever the level.
constexpr int kLevel = 3;

// False only when the file cannot be opened; an empty file gives true and an empty string.
bool ReadAll(const fs::path& path, std::string* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

// The smallest window log that spans the reference and the new file, so
// every match in the reference stays reachable.
int WindowLogFor(std::size_t bytes) {
  // For 3,000,000 bytes the loop stops at 22, since 2^21 is 2,097,152 and 2^22 is 4,194,304. Past
  // the maximum log the window no longer spans everything and the farthest matches are lost.
  int log = ZSTD_WINDOWLOG_MIN;
  while (log < ZSTD_WINDOWLOG_MAX && (std::size_t{1} << log) < bytes) ++log;
  return log;
}

// p -> m of a previous tree's update list, and the folder its files are in.
struct Previous {
  // Ends with a slash, so a record's path can be appended as it is.
  std::string root;
  std::map<std::string, std::string> fingerprints;
};

bool ReadPrevious(const std::string& tree, Previous* out, std::string* error) {
  // The first folder whose list opens wins. A list that opens but does not parse fails at once
  // instead of trying the second folder.
  for (const std::string& root : {tree + "/", tree + "/and/"}) {
    std::string text;
    if (!ReadAll(root + "unpackServer.json", &text)) continue;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (document.HasParseError() || !document.IsArray()) {
      *error = root + "unpackServer.json is not an update list";
      return false;
    }
    out->root = root;
    for (const auto& record : document.GetArray()) {
      if (!record.IsObject()) continue;
      const auto p = record.FindMember("p");
      const auto m = record.FindMember("m");
      // An incomplete record is skipped, which costs that file its patch but not the whole run.
      if (p == record.MemberEnd() || m == record.MemberEnd() || !p->value.IsString() || !m->value.IsString()) continue;
      out->fingerprints[p->value.GetString()] = m->value.GetString();
    }
    return true;
  }
  *error = "no update list in the previous tree " + tree;
  return false;
}

// The cores this process may run on (a build pinned to two uses two).
std::size_t Cores() {
  // Counts the affinity mask, not the machine's cores. The fallback may return 0, which AddPatches
  // clamps to 1.
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof(set), &set) == 0) return static_cast<std::size_t>(CPU_COUNT(&set));
  return std::thread::hardware_concurrency();
}

struct Job {
  // Points into the caller's records, which must stay in place until the workers are joined.
  // Duplicate detection also compares this address.
  const VardelEngine::UnpackAssetsData* record;
  std::string referencePath;
  std::string base;
};

}  // namespace

std::vector<std::uint8_t> MakePatch(std::string_view reference, std::string_view target, std::string* error) {
  const std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> cctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  const int windowLog = WindowLogFor(reference.size() + target.size());
  const auto set = [&cctx](ZSTD_cParameter parameter, int value) {
    return !ZSTD_isError(ZSTD_CCtx_setParameter(cctx.get(), parameter, value));
  };
  // The null check has to come first, because set uses the context. zstd only references the
  // prefix and does not copy it, so the reference bytes must stay alive until ZSTD_compress2
  // returns.
  if (!cctx || !set(ZSTD_c_compressionLevel, kLevel) || !set(ZSTD_c_enableLongDistanceMatching, 1) ||
      !set(ZSTD_c_windowLog, windowLog) || !set(ZSTD_c_checksumFlag, 1) || !set(ZSTD_c_contentSizeFlag, 1) ||
      ZSTD_isError(ZSTD_CCtx_refPrefix(cctx.get(), reference.data(), reference.size()))) {
    *error = "cannot set up the patch compressor";
    return {};
  }
  // The worst-case size, so compression cannot fail for lack of room; the resize below cuts it to
  // what was written.
  std::vector<std::uint8_t> patch(ZSTD_compressBound(target.size()));
  const std::size_t size = ZSTD_compress2(cctx.get(), patch.data(), patch.size(), target.data(), target.size());
  if (ZSTD_isError(size)) {
    *error = std::string("patch compression failed: ") + ZSTD_getErrorName(size);
    return {};
  }
  patch.resize(size);
  return patch;
}

bool AddPatches(const std::vector<VardelEngine::UnpackAssetsData>& records, const std::string& serverRoot,
                const std::vector<std::string>& previousTrees, std::size_t maxPrevious,
                std::map<std::string, std::vector<PatchRef>>* patches, std::string* error) {
  std::vector<Job> jobs;
  const std::size_t trees = std::min(previousTrees.size(), maxPrevious);
  for (std::size_t i = 0; i < trees; ++i) {
    Previous previous;
    // A previous tree without a usable list fails the call before any patch has been written.
    if (!ReadPrevious(previousTrees[i], &previous, error)) return false;
    for (const VardelEngine::UnpackAssetsData& record : records) {
      const auto it = previous.fingerprints.find(record.p);
      // Skips files that the old tree lacks and files whose fingerprint has not changed.
      if (it == previous.fingerprints.end() || it->second == record.m || record.s <= 0) continue;
      // Two trees with the same old version of a file give one patch.
      const bool seen = std::any_of(jobs.begin(), jobs.end(),
                                    [&](const Job& job) { return job.record == &record && job.base == it->second; });
      if (!seen) jobs.push_back({&record, previous.root + record.p, it->second});
    }
  }
  // Each fetch-and-increment hands an index to exactly one worker. The job list no longer changes
  // by then, so it is read without the lock.
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  std::string firstError;
  const auto work = [&] {
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      const Job& job = jobs[i];
      std::string reference;
      std::string target;
      // A previous copy that is gone or does not match its list is no base.
      if (!ReadAll(job.referencePath, &reference) || VardelEngine::FileHelper::GetMD5HashHex(reference) != job.base ||
          !ReadAll(serverRoot + job.record->p, &target)) {
        continue;
      }
      std::string reason;
      const std::vector<std::uint8_t> patch = MakePatch(reference, target, &reason);
      const std::string_view bytes(reinterpret_cast<const char*>(patch.data()), patch.size());
      // A patch of half the file or more saves too little to be worth a second way.
      if (!reason.empty() || patch.size() * 2 >= target.size()) continue;
      // Only patches under half the target get here: for a 1000-byte target, 499 bytes pass and
      // 500 do not. The old fingerprint in the name keeps patches from different old versions
      // apart.
      PatchRef ref{job.base, job.record->p + "." + job.base + ".patch", static_cast<std::int64_t>(patch.size()),
                   VardelEngine::FileHelper::GetMD5HashHex(bytes)};
      // Written before taking the lock, so disk work runs in parallel and the mutex covers only
      // the map and the first error.
      const bool written = platform::AtomicWriteFile(serverRoot + ref.path, bytes, &reason);
      const std::lock_guard<std::mutex> lock(mutex);
      if (!written) {
        if (firstError.empty()) firstError = reason;
        continue;
      }
      (*patches)[job.record->p].push_back(std::move(ref));
    }
  };
  const std::size_t threads = std::clamp<std::size_t>(Cores(), 1, 8);
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: four cores give three pool threads, one core
  // gives none.
  for (std::size_t i = 1; i < threads; ++i) pool.emplace_back(work);
  work();
  // The map and firstError are read without the lock below, which is sound only after every worker
  // has ended.
  for (std::thread& thread : pool) thread.join();
  // The list names a file's patches in the order of the trees given.
  for (auto& [p, refs] : *patches) {
    // Workers finish in any order. Jobs were added tree by tree, so a lower job index means an
    // earlier tree.
    std::sort(refs.begin(), refs.end(), [&jobs, &p = p](const PatchRef& a, const PatchRef& b) {
      const auto order = [&](const PatchRef& ref) {
        return std::find_if(jobs.begin(), jobs.end(),
                            [&](const Job& job) { return job.record->p == p && job.base == ref.base; }) -
               jobs.begin();
      };
      return order(a) < order(b);
    });
  }
  // A failed write does not stop the other jobs; their patches stay on disk and in the map even
  // though the result is false.
  if (!firstError.empty()) {
    *error = firstError;
    return false;
  }
  return true;
}

std::string PatchedListText(const std::vector<VardelEngine::UnpackAssetsData>& records,
                            const std::map<std::string, std::vector<PatchRef>>& patches) {
  std::string text = "[";
  for (const VardelEngine::UnpackAssetsData& record : records) {
    // Longer than the opening bracket means a record is already there, so a comma is due.
    if (text.size() > 1) text += ',';
    std::string object = platform::RecordSerializer::ToJson(record);
    const auto it = patches.find(record.p);
    if (it != patches.end() && !it->second.empty() && !object.empty() && object.back() == '}') {
      rapidjson::StringBuffer buffer;
      rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
      writer.StartArray();
      for (const PatchRef& ref : it->second) {
        writer.StartObject();
        writer.Key("b");
        writer.String(ref.base.c_str());
        writer.Key("p");
        writer.String(ref.path.c_str());
        writer.Key("s");
        writer.Int64(ref.size);
        writer.Key("m");
        writer.String(ref.md5.c_str());
        writer.EndObject();
      }
      writer.EndArray();
      // Reopens the serialized object to add one more member: {"x":1} becomes
      // {"x":1,"patches":[...]}. The leading comma relies on the record having at least one member
      // of its own.
      object.pop_back();
      object += ",\"patches\":";
      object.append(buffer.GetString(), buffer.GetSize());
      object += '}';
    }
    text += object;
  }
  return text + "]";
}

}  // namespace content_pipeline
