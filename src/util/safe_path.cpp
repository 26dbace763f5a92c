/*
 * Checks a relative path as plain text and joins it to a folder only when no reason to refuse it
 * is found. SafeJoinPath asks UnsafePathReason first and logs a refusal through PrintablePath; the
 * file system is not consulted.
 */
#include "util/safe_path.h"

#include <fmt/format.h>

#include "core/logger_helper.h"

namespace VardelEngine {

std::string PrintablePath(std::string_view text) {
  std::string out;
  // The cut counts input bytes, so escaping, which turns one byte into four, can make the result
  // longer than 256. The unsigned type keeps bytes from 0x80 up out of the control range.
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

std::optional<std::string> UnsafePathReason(std::string_view relativePath, Colons colons) {
  if (relativePath.empty()) return "empty path";
  if (relativePath.front() == '/') return "absolute path";
  for (unsigned char c : relativePath) {
    if (c == 0) return "NUL in path";
    if (c < 0x20 || c == 0x7F) return "control character in path";
    if (c == '\\') return "backslash in path";
    if (c == ':' && colons == Colons::Refuse) return "drive letter or scheme in path";
  }
  std::size_t start = 0;
  while (start <= relativePath.size()) {
    std::size_t end = relativePath.find('/', start);
    if (end == std::string_view::npos) end = relativePath.size();
    // Compares whole segments: "a/../b" is refused, while "..a" passes.
    if (relativePath.substr(start, end - start) == "..") return "'..' segment in path";
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> SafeJoinPath(std::string_view trustedFolder, std::string_view relativePath, Colons colons) {
  if (const auto reason = UnsafePathReason(relativePath, colons)) {
    LoggerHelper::Error(fmt::format("SafeJoinPath--->>{}: {}", *reason, PrintablePath(relativePath)));
    return std::nullopt;
  }
  std::string joined(trustedFolder);
  // An empty folder gets no slash, since that would turn the result into an absolute path.
  if (!joined.empty() && joined.back() != '/') joined.push_back('/');
  joined += relativePath;
  return joined;
}

}  // namespace VardelEngine
