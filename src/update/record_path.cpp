/*
 * Checks a record's path and size and answers with the first fault found, as text for a log line.
 * The path is scanned once, using a table to pass over ordinary bytes quickly.
 */
#include "update/record_path.h"

#include <array>
#include <limits>

namespace VardelEngine {

namespace {

// Bytes that end a segment or are refused anywhere.
constexpr std::array<bool, 256> kSpecial = [] {
  // Bytes from 0x80 up stay false, so UTF-8 names pass.
  std::array<bool, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = true;
  table[0x7F] = table['/'] = table['\\'] = table[':'] = true;
  return table;
}();

const char* SegmentFault(std::string_view segment, bool first) {
  if (segment.empty()) return first ? "absolute path" : "empty segment in path";
  if (segment == ".") return "'.' segment in path";
  if (segment == "..") return "'..' segment in path";
  return nullptr;
}

}  // namespace

// In "ab//c" the second '/' closes an empty segment at index 3 and is refused; "/ab" fails at
// index 0 as absolute.
std::optional<std::string> UnsafeRecordPathReason(std::string_view p) {
  if (p.empty()) return "empty path";
  std::size_t segmentStart = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const auto c = static_cast<unsigned char>(p[i]);
    if (!kSpecial[c]) continue;
    if (c == '\\') return "backslash in path";
    if (c == ':') return "':' in path";
    if (c != '/') return "control character in path";
    if (const char* fault = SegmentFault(p.substr(segmentStart, i - segmentStart), segmentStart == 0)) return fault;
    segmentStart = i + 1;
  }
  // The last segment has no '/' to close it, so it is checked here; this catches "ab/" and
  // "ab/..".
  if (const char* fault = SegmentFault(p.substr(segmentStart), segmentStart == 0)) return fault;
  return std::nullopt;
}

std::optional<std::string> UnsafeRecordSizeReason(std::int64_t s) {
  if (s < 0) return "negative size " + std::to_string(s);
  // 2147483647 is the largest size accepted; 0 passes as well.
  if (s > std::numeric_limits<std::int32_t>::max()) return "size " + std::to_string(s) + " out of range";
  return std::nullopt;
}

}  // namespace VardelEngine
