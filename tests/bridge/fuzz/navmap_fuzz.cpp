// Navigation map loading followed by a few queries (height, path search,
// smoothing, ray cast). The checksum is restamped first, as a crafted file
// would carry a valid one, so the input reaches the header and tile checks
// and, when it passes them, Detour itself.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "navmesh/map_file.h"
#include "navmesh/nav_map.h"

namespace {

void Restamp(std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < navmesh::kMapHeaderSize) return;
  std::uint32_t version = 0;
  std::memcpy(&version, bytes.data() + 4, sizeof(version));
  const std::uint32_t sum = navmesh::MapFileChecksum(bytes, version);
  std::memcpy(bytes.data() + navmesh::kMapChecksumOffset, &sum, sizeof(sum));
}

void Query(navmesh::NavMap& map) {
  const float* origin = map.Origin();
  const float* size = map.Size();
  const auto at = [&](float fx, float fz, float* p) {
    p[0] = origin[0] + fx * size[0];
    p[1] = origin[1] + 0.5f;
    p[2] = origin[2] + fz * size[1];
  };
  static constexpr float kSpots[][2] = {{0.1f, 0.1f}, {0.9f, 0.9f}, {0.5f, 0.5f}, {0.1f, 0.9f}, {0.9f, 0.2f}};
  for (std::size_t i = 0; i + 1 < std::size(kSpots); ++i) {
    float from[3];
    float to[3];
    at(kSpots[i][0], kSpots[i][1], from);
    at(kSpots[i + 1][0], kSpots[i + 1][1], to);
    if (const float* fixed = map.FixPosition(from)) from[1] = fixed[1];
    if (dtStatusSucceed(map.FindPath(from, to))) map.Smooth(0.5f, 0.1f);
    map.Raycast(from, to);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  Restamp(bytes);
  std::string error;
  if (auto map = navmesh::NavMap::Load(bytes, &error)) Query(*map);
  return 0;
}
