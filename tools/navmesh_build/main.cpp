// navmesh_build: builds a navigation map file from a Wavefront OBJ mesh.
//
//   navmesh_build [options] input.obj output.navmap
//     --cell-size M  --cell-height M  --agent-radius M  --agent-height M
//     --agent-climb M  --max-slope DEGREES  --tile-size CELLS
#include <fast_float/fast_float.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "navmesh_build/navmesh_builder.h"

namespace {

int Usage() {
  std::fprintf(
      stderr,
      "usage: navmesh_build [--cell-size M] [--cell-height M] [--agent-radius M] [--agent-height M]\n"
      "                     [--agent-climb M] [--max-slope DEG] [--tile-size CELLS] input.obj output.navmap\n");
  return 2;
}

template <typename T>
bool ParseNumber(std::string_view text, T* value) {
  const char* last = text.data() + text.size();
  if constexpr (std::is_floating_point_v<T>) {
    auto [end, ec] = fast_float::from_chars(text.data(), last, *value);
    return ec == std::errc() && end == last && std::isfinite(*value);
  } else {
    auto [end, ec] = std::from_chars(text.data(), last, *value);
    return ec == std::errc() && end == last;
  }
}

}  // namespace

int main(int argc, char** argv) {
  navmesh_build::BuildSettings settings;
  std::vector<std::string> files;
  struct FloatOption {
    const char* name;
    float* value;
  };
  const FloatOption floats[] = {
      {"--cell-size", &settings.cellSize},       {"--cell-height", &settings.cellHeight},
      {"--agent-radius", &settings.agentRadius}, {"--agent-height", &settings.agentHeight},
      {"--agent-climb", &settings.agentClimb},   {"--max-slope", &settings.maxSlope},
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--")) {
      files.emplace_back(arg);
      continue;
    }
    if (i + 1 >= argc) return Usage();
    const std::string_view value = argv[++i];
    bool known = false;
    for (const auto& option : floats) {
      if (arg == option.name) {
        if (!ParseNumber(value, option.value)) return Usage();
        known = true;
      }
    }
    if (arg == "--tile-size") {
      if (!ParseNumber(value, &settings.tileSize)) return Usage();
      known = true;
    }
    if (!known) return Usage();
  }
  if (files.size() != 2) return Usage();
  std::string error;
  if (!navmesh_build::BuildNavMapFile(files[0], files[1], settings, &error)) {
    std::fprintf(stderr, "navmesh_build: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
