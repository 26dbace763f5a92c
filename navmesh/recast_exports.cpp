// The recast_* exports: argument checks, the map registry and messages.
#include <atomic>
#include <exception>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "navmesh/map_file.h"
#include "navmesh/nav_map.h"
#include "navmesh/recast_navmesh.h"
#include "src/platform/system/thread_annotations.h"

namespace {

// As the int32 the exports return, this is 0x80000008, or -2147483640: Detour keeps DT_FAILURE in
// the top bit, so a failed status reads as a negative number.
constexpr dtStatus kInvalid = DT_FAILURE | DT_INVALID_PARAM;

// Atomic rather than guarded by the registry's mutex, because messages are sent both with that
// lock held (unknown id) and without it (a failed load). Null drops messages.
std::atomic<recast_message_fn> g_callback{nullptr};

// Owns the loaded maps. The mutex covers work on a map as well as the table, since WithMap holds
// it while the body runs.
struct Registry {
  platform::Mutex mutex;
  std::map<std::int32_t, std::unique_ptr<navmesh::NavMap>> maps GUARDED_BY(mutex);
};

// Built on first use, which C++ makes thread-safe, so no export depends on recast_init having run.
Registry& TheRegistry() {
  static Registry registry;
  return registry;
}

void Report(const std::string& message) {
  // The pointer is loaded once, so clearing the callback on another thread between the test and
  // the call cannot lead to a null call. An exception from the callback passes on to Guarded.
  if (recast_message_fn callback = g_callback.load()) callback(message.c_str());
}

// Reporting a failure may itself fail (the callback threw, no memory).
void ReportQuietly(const char* name, const char* what) noexcept {
  try {
    Report(std::string(name) + ": " + what);
  } catch (...) {
  }
}

// The caller is C (or a managed runtime): nothing may unwind into it. An
// exception is reported and the call answers its failure value.
template <typename Result, typename Body>
Result Guarded(const char* name, Result fallback, Body body) noexcept {
  try {
    return body();
  } catch (const std::exception& e) {
    ReportQuietly(name, e.what());
  } catch (...) {
    ReportQuietly(name, "unknown exception");
  }
  return fallback;
}

// Runs body on the map under id with the registry locked; an unknown id is
// reported and answers fallback.
template <typename Result, typename Body>
Result WithMap(const char* name, std::int32_t id, Result fallback, Body body) noexcept {
  // The lock lives inside the lambda, so an exception from body releases it before Guarded
  // reports; the unknown-id message is sent with it still held.
  return Guarded(name, fallback, [&]() -> Result {
    Registry& registry = TheRegistry();
    platform::MutexLock lock(registry.mutex);
    auto it = registry.maps.find(id);
    if (it == registry.maps.end()) {
      Report(std::string(name) + ": no map loaded under id " + std::to_string(id));
      return fallback;
    }
    return body(*it->second);
  });
}

void ReportNull(const char* name, std::int32_t id) {
  Report(std::string(name) + ": null point for map " + std::to_string(id));
}

}  // namespace

// Returns the replaced callback as an integer, 0 when there was none. A message already under way
// on another thread may still reach the old callback.
std::intptr_t recast_SetMessageCallBack(recast_message_fn callback) {
  return reinterpret_cast<std::intptr_t>(g_callback.exchange(callback));
}

const char* recast_hello() { return "RecastNavMesh 1.0 on Detour"; }

std::int32_t recast_init() { return 1; }

// Frees the maps, which ends the life of pointers obtained from them, but keeps the registry and
// the callback, so maps can be loaded again afterwards.
void recast_fini() {
  Guarded("recast_fini", 0, [] {
    Registry& registry = TheRegistry();
    platform::MutexLock lock(registry.mutex);
    registry.maps.clear();
    return 0;
  });
}

// A failed load returns before the registry is touched, so a map already loaded under id stays in
// use.
std::int32_t recast_loadmap(std::int32_t id, const char* path) {
  return Guarded("recast_loadmap", 0, [&] {
    const std::string where = "recast_loadmap: map " + std::to_string(id);
    if (path == nullptr || *path == '\0') {
      Report(where + ": no file given");
      return 0;
    }
    // Read and build outside the lock: a big map must not stall queries on others.
    std::vector<std::uint8_t> bytes;
    if (!navmesh::ReadFileBytes(path, &bytes)) {
      Report(where + ": " + navmesh::MapFileErrorText(navmesh::MapFileError::Missing) + ": " + path);
      return 0;
    }
    std::string reason;
    std::unique_ptr<navmesh::NavMap> map = navmesh::NavMap::Load(bytes, &reason);
    if (!map) {
      Report(where + ": " + reason + ": " + path);
      return 0;
    }
    // The lock is needed only for the swap. A replaced map is destroyed under it, so no query can
    // still be running on that map.
    Registry& registry = TheRegistry();
    platform::MutexLock lock(registry.mutex);
    // Loading over a loaded id replaces that map.
    registry.maps[id] = std::move(map);
    return 1;
  });
}

std::int32_t recast_freemap(std::int32_t id) {
  return Guarded("recast_freemap", 0, [&] {
    Registry& registry = TheRegistry();
    platform::MutexLock lock(registry.mutex);
    if (registry.maps.erase(id) == 0) {
      Report("recast_freemap: no map loaded under id " + std::to_string(id));
      return 0;
    }
    return 1;
  });
}

// The id is looked up before the points are tested, so an unknown id with null points is reported
// as an unknown id.
std::int32_t recast_findpath(std::int32_t id, const float* start, const float* end) {
  return static_cast<std::int32_t>(WithMap("recast_findpath", id, kInvalid, [&](navmesh::NavMap& map) {
    if (start == nullptr || end == nullptr) {
      ReportNull("recast_findpath", id);
      return kInvalid;
    }
    return map.FindPath(start, end);
  }));
}

// Reduces Detour's status to 1 or 0; every failure status gets the same message, whatever its
// cause.
std::int32_t recast_smooth(std::int32_t id, float step_size, float slop) {
  return WithMap("recast_smooth", id, 0, [&](navmesh::NavMap& map) {
    if (dtStatusSucceed(map.Smooth(step_size, slop))) return 1;
    Report("recast_smooth: map " + std::to_string(id) + ": no path to smooth or bad step/slop");
    return 0;
  });
}

std::int32_t recast_raycast(std::int32_t id, const float* start, const float* end) {
  return static_cast<std::int32_t>(WithMap("recast_raycast", id, kInvalid, [&](navmesh::NavMap& map) {
    if (start == nullptr || end == nullptr) {
      ReportNull("recast_raycast", id);
      return kInvalid;
    }
    return map.Raycast(start, end);
  }));
}

std::int32_t recast_getcountpoly(std::int32_t id) {
  return WithMap("recast_getcountpoly", id, 0, [](navmesh::NavMap& map) { return map.PathSize(); });
}

std::int32_t recast_getcountsmooth(std::int32_t id) {
  return WithMap("recast_getcountsmooth", id, 0, [](navmesh::NavMap& map) { return map.SmoothSize(); });
}

// The cast gives Result its pointer type, as a bare nullptr would deduce std::nullptr_t. The lock
// is released before the caller reads the array, so the caller must hold off other calls on this
// map until it is done.
const std::int32_t* recast_getpathpoly(std::int32_t id) {
  return WithMap("recast_getpathpoly", id, static_cast<const std::int32_t*>(nullptr),
                 [](navmesh::NavMap& map) { return map.Path(); });
}

const float* recast_getpathsmooth(std::int32_t id) {
  return WithMap("recast_getpathsmooth", id, static_cast<const float*>(nullptr),
                 [](navmesh::NavMap& map) { return map.SmoothPoints(); });
}

const float* recast_getfixposition(std::int32_t id, const float* pos) {
  return WithMap("recast_getfixposition", id, static_cast<const float*>(nullptr),
                 [&](navmesh::NavMap& map) -> const float* {
                   if (pos == nullptr) {
                     ReportNull("recast_getfixposition", id);
                     return nullptr;
                   }
                   return map.FixPosition(pos);
                 });
}

const float* recast_gethitposition(std::int32_t id) {
  return WithMap("recast_gethitposition", id, static_cast<const float*>(nullptr),
                 [](navmesh::NavMap& map) { return map.HitPosition(); });
}

const float* recast_getOrigPos(std::int32_t id) {
  return WithMap("recast_getOrigPos", id, static_cast<const float*>(nullptr),
                 [](navmesh::NavMap& map) { return map.Origin(); });
}

const float* recast_getWitdhHeigth(std::int32_t id) {
  return WithMap("recast_getWitdhHeigth", id, static_cast<const float*>(nullptr),
                 [](navmesh::NavMap& map) { return map.Size(); });
}
