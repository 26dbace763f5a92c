/*
 * Whole-file helpers that hand opening to the platform data-file calls and replacing to the atomic
 * write, then turn the outcome into a log line, an exception or an empty value, depending on the
 * operation. Both WriteBytes forms end in the string_view one, which SaveLog also uses, and
 * GetFileLines splits the text that GetFileText decodes. Read failures are explained through
 * errno, so no other call may come between a failed read and the use of errno. No state is kept
 * between calls.
 */
#include "util/file_helper.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <istream>
#include <optional>
#include <stdexcept>
#include <utility>

#include "core/logger_helper.h"
#include "platform/files/atomic_file.h"
#include "platform/files/data_file.h"
#include "platform/files/md5.h"
#include "platform/objects/application.h"
#include "util/text_encoding.h"

namespace VardelEngine {
namespace {

namespace fs = std::filesystem;

std::string ReadWhole(const std::string& path) {
  std::optional<std::string> bytes = platform::ReadDataFile(path);
  if (!bytes) throw std::runtime_error(fmt::format("cannot read {}: {}", path, std::strerror(errno)));
  return std::move(*bytes);
}

}  // namespace

bool FileHelper::WriteBytes(const std::string& filePath, std::span<const std::uint8_t> bytes) {
  // Only the view type changes here; the bytes are not copied, so the caller's buffer must stay
  // alive until the call returns.
  return WriteBytes(filePath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool FileHelper::WriteBytes(const std::string& filePath, std::string_view bytes) {
  // Only a path with no '/' at all is refused: "/a" passes, since rfind gives 0 for it.
  if (filePath.rfind('/') == std::string::npos) {
    LoggerHelper::Error("WriteBytes--->>path has no folder: " + filePath);
    return false;
  }
  std::string error;
  if (platform::AtomicWriteFile(filePath, bytes, &error)) return true;
  LoggerHelper::Error("WriteBytes--->>" + error);
  return false;
}

std::optional<std::vector<std::uint8_t>> FileHelper::ReadBytes(const std::string& filePath) {
  try {
    // ReadWhole throws on failure; the catch below turns that into a log line and nullopt, so an
    // empty vector means an empty file.
    const std::string bytes = ReadWhole(filePath);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  } catch (const std::exception& ex) {
    LoggerHelper::Error(std::string("ReadBytes--->>") + ex.what());
    return std::nullopt;
  }
}

void FileHelper::CreateDirectory(const std::string& path) { fs::create_directories(path); }

bool FileHelper::IsDirectoryExists(const std::string& path) { return fs::is_directory(path); }

void FileHelper::SaveLog(std::string_view log) {
  // The result is dropped: a failed save shows up only as the error WriteBytes logs.
  WriteBytes(platform::Application::persistentDataPath() + "/cache/PlayerLog.txt", log);
}

std::int64_t FileHelper::GetFileLength(const std::string& url) {
  // Also gives 0 for a folder, and keeps file_size from throwing on a missing path.
  if (!fs::is_regular_file(url)) return 0;
  return static_cast<std::int64_t>(fs::file_size(url));
}

std::string FileHelper::GetFileText(const std::string& url) {
  // Below the data folder the open itself removes what is not a file.
  if (!platform::IsGuardedPath(url) && !fs::is_regular_file(url)) return {};
  const std::optional<std::string> bytes = platform::ReadDataFile(url);
  // ENOENT is the one failure read as empty text; any other, such as a denied permission, throws,
  // so callers can tell it from a missing file.
  if (!bytes && errno == ENOENT) return {};
  if (!bytes) throw std::runtime_error(fmt::format("cannot read {}: {}", url, std::strerror(errno)));
  return TextEncoding::DecodeWithBom({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

std::vector<std::string> FileHelper::GetFileLines(const std::string& url) {
  std::vector<std::string> lines;
  const std::string text = GetFileText(url);
  std::size_t start = 0;
  // Runs only while text is left, so a final line break adds no empty last line, while empty lines
  // in between are kept: "a\n\nb\n" gives "a", "", "b".
  while (start < text.size()) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // Steps over "\r\n" as one break: in "a\r\nb" end is 1 and start becomes 3. A lone '\r' or
    // '\n' advances by 1.
    start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
  }
  return lines;
}

void FileHelper::WriteFileText(const std::string& url, const std::string* text) {
  if (!text || !fs::is_regular_file(url)) return;
  std::string error;
  if (!platform::AtomicWriteFile(url, *text, &error)) throw std::runtime_error(error);
}

void FileHelper::DeleteFile(const std::string& url) {
  // symlink_status looks at the link itself, so a link to a folder counts as a link and is
  // removed, leaving its target alone.
  const fs::file_status status = fs::symlink_status(url);
  if (fs::exists(status) && !fs::is_directory(status)) fs::remove(url);
}

std::string FileHelper::ConvertToFileSizeString(int current, int total) {
  if (total < 1024) return fmt::format("{} / {} B", current, total);
  // The total alone picks the unit, and both divisions round down: 1000 of 2048 reads "0 / 2 KB".
  return fmt::format("{} / {} KB", current / 1024, total / 1024);
}

void FileHelper::SaveStreamToFile(const std::string& path, std::istream& ms) {
  const auto here = ms.tellg();
  ms.seekg(0, std::ios::end);
  const auto end = ms.tellg();
  // Back to the caller's position, since only the rest of the stream is to be saved.
  ms.seekg(here);
  if (here < 0 || end < 0 || !ms) throw std::runtime_error("SaveStreamToFile: the stream has no length");
  std::string buffer(end > here ? static_cast<std::size_t>(end - here) : 0, '\0');
  ms.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
  // Keeps only what was really read, in case the stream delivers less than its measured length.
  buffer.resize(static_cast<std::size_t>(ms.gcount()));
  const int fd = platform::OpenDataFile(path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) throw std::runtime_error(fmt::format("cannot create {}: {}", path, std::strerror(errno)));
  std::size_t written = 0;
  // write may take only part of the buffer, so the loop goes on from the count reached; an
  // interrupted call is retried.
  while (written < buffer.size()) {
    const ssize_t n = ::write(fd, buffer.data() + written, buffer.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  // close comes first in the condition so that the descriptor is released even after a short
  // write.
  if (::close(fd) != 0 || written < buffer.size()) throw std::runtime_error("cannot write " + path);
}

std::string FileHelper::GetMD5HashHex(std::string_view input) { return platform::Md5::Hex(input); }

}  // namespace VardelEngine
