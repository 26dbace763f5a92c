// Shared by the navigation bridge tests: the fixture maps built from the OBJ
// files by navmesh_build, a file writer, and a fixture that starts the real
// library with its messages routed to the console log.
//   floor_obstacle: a 20 x 20 m floor in 0.5 m walls, obstacle at x 8..12, z 4..16
//   islands: floors at x 0..8 and x 12..20 (z 0..8) with a gap between them
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bridge/recast_interface.h"

namespace RecastNavMap {

inline std::string MapPath(const char* name) { return std::string(VARDEL_NAVMESH_MAP_DIR) + "/" + name + ".navmap"; }

inline void WriteBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class RecastInterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RecastInterface::SetLibraryFolder("");
    ASSERT_TRUE(RecastInterface::Init());
    RecastInterface::SetMessageCallBack();
  }
  void TearDown() override {
    RecastInterface::SetLibraryFolder("");
    RecastInterface::Finish();
  }
};

}  // namespace RecastNavMap
