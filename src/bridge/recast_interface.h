// RecastInterface: the static bridge to the native navigation library
// "RecastNavMesh". It binds the library's recast_* exports by name on first
// use, passes engine vectors as flat x, y, z float buffers, copies the
// library's result buffers at once into new arrays (never keeping or freeing
// them) and reduces status words to true or false. The library holds all
// per-map state; the bridge keeps only the corrected end points of the last
// FindPath (SPos, EPos) and the export addresses.
//
//   RecastInterface::Init();
//   RecastInterface::LoadMap(1, mapPath);
//   if (RecastInterface::FindPath(1, from, to) && RecastInterface::Smooth(1, 0.5f, 0.1f)) {
//     int count = 0;
//     auto points = RecastInterface::GetPathSmooth(1, count);  // 3 floats per point
//   }
//
// A missing library or export throws NativeBindingError (after an error line
// naming the library); fixposition and the copying getters catch it as they
// document, the other operations let it reach the caller.
//
// Thread-safety: main thread only. The message callback may run on any
// thread; it only writes a console line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "bridge/recast_library.h"
#include "platform/objects/math.h"
#include "platform/system/export.h"

namespace RecastNavMap {

class VARDEL_API RecastInterface {
 public:
  static constexpr const char* RecastDLL = "RecastNavMesh";

  enum dtStatus : std::int32_t {
    DT_FAILURE = INT32_MIN,
    DT_SUCCESS = 0x40000000,
    DT_IN_PROGRESS = 0x20000000,
    DT_STATUS_DETAIL_MASK = 0x00FFFFFF,
    DT_WRONG_MAGIC = 0x1,
    DT_WRONG_VERSION = 0x2,
    DT_OUT_OF_MEMORY = 0x4,
    DT_INVALID_PARAM = 0x8,
    DT_BUFFER_TOO_SMALL = 0x10,
    DT_OUT_OF_NODES = 0x20,
    DT_PARTIAL_RESULT = 0x40,
    DT_ALREADY_OCCUPIED = 0x80,
    DT_COORD_INVALID = 0x2000,
  };

  // The library's message callback type: a plain C function taking one text.
  using callBackHandler = void (*)(const char* message);

  static platform::Vector3 SPos;
  static platform::Vector3 EPos;

  // Folder the library file is opened from; empty (the default) is the app's
  // native library folder (Application::nativeLibraryPath). Changing it
  // rebinds every export on next use.
  static void SetLibraryFolder(std::string folder);
  static std::string LibraryFolder();

  static void SetMessageCallBack();
  static void localFun(const std::string& b);

  static std::optional<std::string> RecastHello();
  static bool Init();
  static void Finish();
  static bool LoadMap(int id, const std::string& path);
  static bool FreeMap(int id);

  // Places both points on the mesh height (x and z as given), stores them in
  // SPos and EPos and searches a path; true unless the status has
  // DT_FAILURE or DT_IN_PROGRESS. The path stays in the library.
  static bool FindPath(int id, platform::Vector3 spos, platform::Vector3 epos);
  static bool Smooth(int id, float step_size, float slop);
  // Points unchanged; the hit point is then read with getHitPosition.
  static bool Raycast(int id, platform::Vector3 spos, platform::Vector3 epos);

  static std::optional<std::array<float, 3>> fixposition(int id, platform::Vector3 pos);
  static std::optional<std::array<float, 3>> getHitPosition(int id);
  static std::optional<std::array<float, 3>> getOrigPos(int id);
  static std::optional<std::array<float, 2>> getWitdhHeigth(int id);
  static std::optional<std::vector<std::int32_t>> GetPathPoly(int id, int& polyCount);
  static std::optional<std::vector<float>> GetPathSmooth(int id, int& smoothCount);

  static bool dtStatusSucceed(dtStatus s) { return (s & DT_SUCCESS) != 0; }
  static bool dtStatusFailed(dtStatus s) { return (s & DT_FAILURE) != 0; }
  static bool dtStatusInProgress(dtStatus s) { return (s & DT_IN_PROGRESS) != 0; }
  static bool dtStatusDetail(dtStatus s, std::uint32_t detail) { return (static_cast<std::uint32_t>(s) & detail) != 0; }

 private:
  static RecastLibrary& Library();
};

}  // namespace RecastNavMap
