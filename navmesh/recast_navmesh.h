// The exported C interface of the shared library "RecastNavMesh".
//
// Maps are addressed by a caller-chosen int32 id; several may be loaded at
// once. "bool" results are int32 (non-zero true). Every export checks its id
// and pointers: an unknown id or a null pointer gives false, null, 0 or
// DT_FAILURE | DT_INVALID_PARAM. Points are 3 floats x, y, z (y up). Pointers
// returned belong to the library and stay valid until the next call on the
// same map (or until the map is freed). Failures are described through the
// registered message callback, one line per call.
//
// Thread-safety: every export may be called from any thread; calls are
// serialised by one lock. The message callback runs under that lock on the
// calling thread and must not call back into the library.
#pragma once

#include <cstdint>

#define RECAST_EXPORT extern "C" __attribute__((visibility("default")))

using recast_message_fn = void (*)(const char* message);

RECAST_EXPORT std::intptr_t recast_SetMessageCallBack(recast_message_fn callback);
RECAST_EXPORT const char* recast_hello();
RECAST_EXPORT std::int32_t recast_init();
RECAST_EXPORT void recast_fini();
RECAST_EXPORT std::int32_t recast_loadmap(std::int32_t id, const char* path);
RECAST_EXPORT std::int32_t recast_freemap(std::int32_t id);
RECAST_EXPORT std::int32_t recast_findpath(std::int32_t id, const float* start, const float* end);
RECAST_EXPORT std::int32_t recast_smooth(std::int32_t id, float step_size, float slop);
RECAST_EXPORT std::int32_t recast_raycast(std::int32_t id, const float* start, const float* end);
RECAST_EXPORT std::int32_t recast_getcountpoly(std::int32_t id);
RECAST_EXPORT std::int32_t recast_getcountsmooth(std::int32_t id);
RECAST_EXPORT const std::int32_t* recast_getpathpoly(std::int32_t id);
RECAST_EXPORT const float* recast_getpathsmooth(std::int32_t id);
RECAST_EXPORT const float* recast_getfixposition(std::int32_t id, const float* pos);
RECAST_EXPORT const float* recast_gethitposition(std::int32_t id);
RECAST_EXPORT const float* recast_getOrigPos(std::int32_t id);
RECAST_EXPORT const float* recast_getWitdhHeigth(std::int32_t id);
