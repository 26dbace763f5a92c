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

#include "command_line/command_line.h"
#include "navmesh_build/navmesh_builder.h"

namespace {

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
  std::string input, output;
  command_line::Command command("", "builds a navigation map file from a Wavefront OBJ mesh");
  command.Argument("INPUT.obj", "the mesh", &input).Argument("OUTPUT.navmap", "the map written", &output);
  struct FloatOption {
    const char* name;
    const char* unit;
    float* value;
  };
  const FloatOption floats[] = {
      {"cell-size", "M", &settings.cellSize},       {"cell-height", "M", &settings.cellHeight},
      {"agent-radius", "M", &settings.agentRadius}, {"agent-height", "M", &settings.agentHeight},
      {"agent-climb", "M", &settings.agentClimb},   {"max-slope", "DEGREES", &settings.maxSlope},
  };
  for (const FloatOption& option : floats) {
    const std::string name = option.name;
    float* value = option.value;
    command.Custom(name, option.unit, "default " + std::to_string(*value),
                   [name, value](const std::string& text, std::string& error) {
                     if (ParseNumber(text, value)) return true;
                     error = "--" + name + " needs a number, not " + text;
                     return false;
                   });
  }
  command.Custom("tile-size", "CELLS", "default " + std::to_string(settings.tileSize),
                 [&settings](const std::string& text, std::string& error) {
                   if (ParseNumber(text, &settings.tileSize)) return true;
                   error = "--tile-size needs a whole number, not " + text;
                   return false;
                 });
  command_line::Program program("navmesh_build", "");
  program.Add(command, [&] {
    std::string error;
    if (navmesh_build::BuildNavMapFile(input, output, settings, &error)) return 0;
    std::fprintf(stderr, "navmesh_build: %s\n", error.c_str());
    return 1;
  });
  return program.Main(argc, argv);
}
