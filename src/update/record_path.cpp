#include "update/record_path.h"

#include <fmt/format.h>

namespace VardelEngine {

std::optional<std::string> UnsafeRecordPathReason(std::string_view p) {
  if (p.empty()) return "empty path";
  for (unsigned char c : p) {
    if (c < 0x20 || c == 0x7F) return "control character in path";
    if (c == '\\') return "backslash in path";
    if (c == ':') return "':' in path";
  }
  std::size_t start = 0;
  for (;;) {
    std::size_t end = p.find('/', start);
    if (end == std::string_view::npos) end = p.size();
    const std::string_view segment = p.substr(start, end - start);
    if (segment.empty()) return start == 0 ? "absolute path" : "empty segment in path";
    if (segment == ".") return "'.' segment in path";
    if (segment == "..") return "'..' segment in path";
    if (end == p.size()) return std::nullopt;
    start = end + 1;
  }
}

std::string PrintablePath(std::string_view text) {
  std::string out;
  for (unsigned char c : text.substr(0, 256)) {
    if (c < 0x20 || c == 0x7F) {
      out += fmt::format("\\x{:02x}", c);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  if (text.size() > 256) out += "...";
  return out;
}

}  // namespace VardelEngine
