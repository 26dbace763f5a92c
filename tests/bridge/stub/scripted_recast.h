// The script of the stand-in "RecastNavMesh" library the bridge tests load to
// see the bridge's answers to status words and result pointers a real mesh
// never produces. The test reaches it through the export recaststub_script.
//
// Thread-safety: none; the tests run on one thread.
#pragma once

#include <cstdint>

struct ScriptedRecast {
  std::int32_t status = 0x40000000;  // answered by recast_findpath and recast_raycast
  std::int32_t polyCount = 0;
  bool polyNull = false;
  std::int32_t smoothCount = 0;
  bool smoothNull = false;
  int loadmapCalls = 0;
};

using ScriptFn = ScriptedRecast* (*)();
