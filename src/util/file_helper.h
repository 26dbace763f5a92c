// FileHelper: whole-file reads and writes on full paths ('/' separators).
//
// WriteBytes and WriteFileText replace a file atomically (temporary file in
// the same folder, fsync, rename, fsync of the folder), so a crash or a full
// disk leaves either the old file or the new one, never a half-written file.
// WriteBytes and ReadBytes log failures ("WriteBytes--->>" / "ReadBytes--->>"
// + reason) and do not throw; the other operations let file-system errors
// (std::filesystem::filesystem_error, std::runtime_error) reach the caller.
// Paths that come from outside are joined with SafeJoinPath first. Files
// below the data folder are opened through platform/data_file.h: no link is
// followed, and a FIFO, device or folder where a file belongs is removed and
// read as a missing file.
//
// Thread-safety: stateless; calls on different files may run on any thread.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API FileHelper {
 public:
  // Creates the folder chain before the last '/'; a path without '/' fails.
  // False (logged) when the file does not hold the new bytes for certain.
  static bool WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes);
  static bool WriteBytes(const std::string& filePath, std::string_view bytes);
  // All bytes of the file, or nullopt (logged) when it cannot be read.
  static std::optional<std::vector<std::uint8_t>> ReadBytes(const std::string& filePath);
  static void CreateDirectory(const std::string& path);
  static bool IsDirectoryExists(const std::string& path);
  // Replaces persistent data folder + "/cache/PlayerLog.txt" with `log`.
  static void SaveLog(std::string_view log);
  // Size in bytes, 0 when the file does not exist.
  static std::int64_t GetFileLength(const std::string& url);
  // UTF-8 text (a byte-order mark selects the encoding), "" when missing.
  static std::string GetFileText(const std::string& url);
  // Lines without their \n, \r\n or \r; empty when the file is missing.
  static std::vector<std::string> GetFileLines(const std::string& url);
  // Replaces the content of an existing file with `text` (UTF-8, no mark);
  // does nothing for a missing file or a null text.
  static void WriteFileText(const std::string& url, const std::string* text);
  // Removes the file when there is one; a folder of that name stays.
  static void DeleteFile(const std::string& url);
  // "512 / 1023 B" below 1024 total bytes, else "1 / 2 KB" (whole KB).
  static std::string ConvertToFileSizeString(int current, int total);
  // Writes what is left in `ms` from its position to `path`; a stream that
  // cannot tell its length (no seeking) throws instead of saving nothing.
  static void SaveStreamToFile(const std::string& path, std::istream& ms);
  // 32 lowercase hex digits of the MD5 of the UTF-8 bytes.
  static std::string GetMD5HashHex(std::string_view input);
};

}  // namespace VardelEngine
