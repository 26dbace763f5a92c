// A stand-in "RecastNavMesh" whose answers follow a script (scripted_recast.h).
#include "bridge/stub/scripted_recast.h"

#include "navmesh/recast_navmesh.h"

namespace {

// One object for as long as the library stays loaded, so what one test sets is still there for the
// next unless it is set back. The functions below read it when they are called, so a change
// through the exported pointer takes effect from the next call.
ScriptedRecast script;
// The count functions answer with the script's numbers and not with the length of these arrays.
// That lets a test pair a positive count with a null pointer, but a polyCount above 4 promises
// more entries than kPolys holds.
const std::int32_t kPolys[4] = {11, 12, 13, 14};
const float kPoints[6] = {1, 0, 1, 2, 0, 2};

}  // namespace

RECAST_EXPORT ScriptedRecast* recaststub_script() { return &script; }

std::intptr_t recast_SetMessageCallBack(recast_message_fn) { return 0; }
const char* recast_hello() { return nullptr; }
std::int32_t recast_init() { return 1; }
void recast_fini() {}
std::int32_t recast_loadmap(std::int32_t, const char*) {
  // Nothing here sets the count back to 0, so compare it with a value read before the calls under
  // test.
  ++script.loadmapCalls;
  return 1;
}
std::int32_t recast_freemap(std::int32_t) { return 1; }
std::int32_t recast_findpath(std::int32_t, const float*, const float*) { return script.status; }
std::int32_t recast_smooth(std::int32_t, float, float) { return 1; }
std::int32_t recast_raycast(std::int32_t, const float*, const float*) { return script.status; }
std::int32_t recast_getcountpoly(std::int32_t) { return script.polyCount; }
std::int32_t recast_getcountsmooth(std::int32_t) { return script.smoothCount; }
const std::int32_t* recast_getpathpoly(std::int32_t) { return script.polyNull ? nullptr : kPolys; }
const float* recast_getpathsmooth(std::int32_t) { return script.smoothNull ? nullptr : kPoints; }
const float* recast_getfixposition(std::int32_t, const float*) { return nullptr; }
const float* recast_gethitposition(std::int32_t) { return nullptr; }
const float* recast_getOrigPos(std::int32_t) { return nullptr; }
const float* recast_getWitdhHeigth(std::int32_t) { return nullptr; }
