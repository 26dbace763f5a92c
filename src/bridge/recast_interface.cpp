/*
 * Wraps a native navigation library behind static calls that mostly take a map id. Operations
 * fetch an export's address from one shared RecastLibrary, cast it to the C signature written at
 * the call, and run it. Results stay inside the library, so a path search or ray cast has to come
 * before the getters that copy its outcome. Status words and null pointers are turned into bool
 * and optional results on the way out.
 */
#include "bridge/recast_interface.h"

#include <exception>

#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"

namespace RecastNavMap {
namespace {

using Export = RecastLibrary::Export;

// Has C linkage because the library calls it through a plain function pointer. A null text becomes
// "", since a std::string cannot be built from a null pointer.
extern "C" void RecastMessageEntry(const char* message) {
  RecastInterface::localFun(message != nullptr ? message : "");
}

void LogErrorLine(const std::string& text) { platform::Debug::LogError("错误:" + text); }

// Copies N floats out of a buffer the library owns, so the result stays valid when the library
// reuses that memory. N must not exceed what the export provides; nothing here can check it.
template <std::size_t N>
std::optional<std::array<float, N>> CopyFloats(const float* p) {
  if (p == nullptr) return std::nullopt;
  std::array<float, N> out;
  for (std::size_t i = 0; i < N; ++i) out[i] = p[i];
  return out;
}

// The enum's underlying type is int32, so every bit of the word survives the cast, including the
// sign bit that DT_FAILURE tests.
RecastInterface::dtStatus AsStatus(std::int32_t word) { return static_cast<RecastInterface::dtStatus>(word); }

}  // namespace

platform::Vector3 RecastInterface::SPos;
platform::Vector3 RecastInterface::EPos;

// The function-local static is built on first use, so no other static's initialization order
// matters, and all operations share one handle and address cache.
RecastLibrary& RecastInterface::Library() {
  static RecastLibrary library(RecastDLL);
  return library;
}

void RecastInterface::SetLibraryFolder(std::string folder) {
  VARDEL_MAIN_THREAD_ONLY();
  Library().SetFolder(std::move(folder));
}

std::string RecastInterface::LibraryFolder() {
  VARDEL_MAIN_THREAD_ONLY();
  return Library().Folder();
}

void RecastInterface::SetMessageCallBack() {
  VARDEL_MAIN_THREAD_ONLY();
  // The compiler cannot check this function type against the export; it must match the library's C
  // declaration, as must the types in the other Get calls.
  Library().Get<std::intptr_t (*)(callBackHandler)>(Export::SetMessageCallBack)(&RecastMessageEntry);
}

void RecastInterface::localFun(const std::string& b) { platform::Debug::Log(b); }

std::optional<std::string> RecastInterface::RecastHello() {
  VARDEL_MAIN_THREAD_ONLY();
  const char* text = Library().Get<const char* (*)()>(Export::Hello)();
  if (text == nullptr) return std::nullopt;
  return std::string(text);
}

bool RecastInterface::Init() {
  VARDEL_MAIN_THREAD_ONLY();
  return Library().Get<std::int32_t (*)()>(Export::Init)() != 0;
}

void RecastInterface::Finish() {
  VARDEL_MAIN_THREAD_ONLY();
  Library().Get<void (*)()>(Export::Fini)();
}

bool RecastInterface::LoadMap(int id, const std::string& path) {
  VARDEL_MAIN_THREAD_ONLY();
  // Rejected before anything is bound, so an empty path gives false even where the library cannot
  // be loaded.
  if (path.empty()) return false;
  return Library().Get<std::int32_t (*)(std::int32_t, const char*)>(Export::LoadMap)(id, path.c_str()) != 0;
}

bool RecastInterface::FreeMap(int id) {
  VARDEL_MAIN_THREAD_ONLY();
  return Library().Get<std::int32_t (*)(std::int32_t)>(Export::FreeMap)(id) != 0;
}

// Only the height is taken from the corrected point, and a point that cannot be corrected keeps
// its own. SPos and EPos are set before the search, so they change even when it fails. A status of
// 0x40000040 (success with partial result) returns true, as neither tested bit is set; 0x80000008
// returns false.
bool RecastInterface::FindPath(int id, platform::Vector3 spos, platform::Vector3 epos) {
  VARDEL_MAIN_THREAD_ONLY();
  if (auto fixed = fixposition(id, spos)) spos.y = (*fixed)[1];
  SPos = spos;
  if (auto fixed = fixposition(id, epos)) epos.y = (*fixed)[1];
  EPos = epos;
  const float start[3] = {spos.x, spos.y, spos.z};
  const float end[3] = {epos.x, epos.y, epos.z};
  const dtStatus status = AsStatus(
      Library().Get<std::int32_t (*)(std::int32_t, const float*, const float*)>(Export::FindPath)(id, start, end));
  return !dtStatusFailed(status) && !dtStatusInProgress(status);
}

bool RecastInterface::Smooth(int id, float step_size, float slop) {
  VARDEL_MAIN_THREAD_ONLY();
  return Library().Get<std::int32_t (*)(std::int32_t, float, float)>(Export::Smooth)(id, step_size, slop) != 0;
}

bool RecastInterface::Raycast(int id, platform::Vector3 spos, platform::Vector3 epos) {
  VARDEL_MAIN_THREAD_ONLY();
  const float start[3] = {spos.x, spos.y, spos.z};
  const float end[3] = {epos.x, epos.y, epos.z};
  const dtStatus status = AsStatus(
      Library().Get<std::int32_t (*)(std::int32_t, const float*, const float*)>(Export::Raycast)(id, start, end));
  if (dtStatusFailed(status)) return false;
  // An unfinished status counts as failure here and is logged with the map id, while a failed one
  // returns false without a line.
  if (dtStatusInProgress(status)) {
    LogErrorLine("Recast寻路 Error：寻路尚未结束! - MapId:" + std::to_string(id));
    return false;
  }
  return true;
}

// Binding errors end as nullopt without a further log line, which lets FindPath go on with the
// given height; its own Get then throws if the library is still unavailable.
std::optional<std::array<float, 3>> RecastInterface::fixposition(int id, platform::Vector3 pos) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    const float point[3] = {pos.x, pos.y, pos.z};
    return CopyFloats<3>(
        Library().Get<const float* (*)(std::int32_t, const float*)>(Export::GetFixPosition)(id, point));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A null pointer from the library gives nullopt silently; only an exception adds an error line.
std::optional<std::array<float, 3>> RecastInterface::getHitPosition(int id) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    return CopyFloats<3>(Library().Get<const float* (*)(std::int32_t)>(Export::GetHitPosition)(id));
  } catch (const std::exception& e) {
    LogErrorLine(std::string("RecstInterface getHitPosition Exception! - ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::array<float, 3>> RecastInterface::getOrigPos(int id) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    return CopyFloats<3>(Library().Get<const float* (*)(std::int32_t)>(Export::GetOrigPos)(id));
  } catch (const std::exception& e) {
    LogErrorLine(std::string("RecstInterface getOrigPos Exception! - ") + e.what());
    return std::nullopt;
  }
}

std::optional<std::array<float, 2>> RecastInterface::getWitdhHeigth(int id) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    return CopyFloats<2>(Library().Get<const float* (*)(std::int32_t)>(Export::GetWidthHeight)(id));
  } catch (const std::exception& e) {
    LogErrorLine(e.what());
    return std::nullopt;
  }
}

std::optional<std::vector<std::int32_t>> RecastInterface::GetPathPoly(int id, int& polyCount) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    polyCount = Library().Get<std::int32_t (*)(std::int32_t)>(Export::GetCountPoly)(id);
    const std::int32_t* p = Library().Get<const std::int32_t* (*)(std::int32_t)>(Export::GetPathPoly)(id);
    if (p == nullptr) return std::nullopt;
    // Checked before the copy, because a negative count would put the end of the range before its
    // start. The exception is caught just below, so the caller sees nullopt and a count of 0.
    if (polyCount < 0) throw std::length_error("negative polygon count " + std::to_string(polyCount));
    return std::vector<std::int32_t>(p, p + polyCount);
  } catch (const std::exception& e) {
    polyCount = 0;
    LogErrorLine(e.what());
    return std::nullopt;
  }
}

// smoothCount counts points, not floats: 4 points give a vector of 12 values. Unlike in
// GetPathPoly, a null buffer is treated as an error, logged and the count reset. A count of 0 with
// a valid buffer gives an empty vector, not nullopt.
std::optional<std::vector<float>> RecastInterface::GetPathSmooth(int id, int& smoothCount) {
  VARDEL_MAIN_THREAD_ONLY();
  try {
    smoothCount = Library().Get<std::int32_t (*)(std::int32_t)>(Export::GetCountSmooth)(id);
    const float* p = Library().Get<const float* (*)(std::int32_t)>(Export::GetPathSmooth)(id);
    if (p == nullptr) throw std::invalid_argument("no smoothed path for map " + std::to_string(id));
    // Must precede the cast to size_t below, which would turn -1 into a huge length.
    if (smoothCount < 0) throw std::length_error("negative smoothed point count " + std::to_string(smoothCount));
    return std::vector<float>(p, p + 3 * static_cast<std::size_t>(smoothCount));
  } catch (const std::exception& e) {
    smoothCount = 0;
    LogErrorLine(e.what());
    return std::nullopt;
  }
}

}  // namespace RecastNavMap
