/*
 * Logs manifest changes one line at a time and plays them back over a map. Drop and Add join their
 * lines into one string for Append, which opens the file when needed and keeps the descriptor in
 * fd_. Replay reads the whole file and applies its complete lines in order, so a later line for a
 * path overrides an earlier one. Replay, Truncate and a change of path close the descriptor first,
 * and the next append opens the file again.
 */
#include "update/cache_journal.h"

#include <fcntl.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include "core/logger_helper.h"
#include "platform/files/bounded_json.h"
#include "platform/files/data_file.h"
#include "platform/files/record_serializer.h"
#include "update/record_path.h"

namespace VardelEngine {
namespace {

// The writer escapes control characters, so a newline inside the text cannot end the journal line
// early. Passing the length keeps a zero byte from cutting the text short.
std::string JsonString(const std::string& text) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  return std::string(buffer.GetString(), buffer.GetSize());
}

// The path a/b becomes -"a/b" and a newline. The newline is what shows Replay that the line was
// written to its end.
std::string DropLine(const std::string& p) {
  std::string line(1, '-');
  line += JsonString(p);
  line.push_back('\n');
  return line;
}

// Cuts the journal to `size` bytes through a descriptor of the file itself,
// never a link; a missing journal is already empty. The failure, if any.
std::optional<std::string> CutTo(const std::string& path, std::size_t size) {
  const int fd = platform::OpenDataFile(path, O_WRONLY);
  if (fd < 0) return errno == ENOENT ? std::nullopt : std::optional<std::string>(std::strerror(errno));
  const bool cut = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
  // Saved before close, which may change errno.
  const int error = errno;
  ::close(fd);
  return cut ? std::nullopt : std::optional<std::string>(std::strerror(error));
}

}  // namespace

CacheJournal::~CacheJournal() { Close(); }

// The same path keeps the open descriptor. For another one it must be closed, because Append opens
// a file only when fd_ is negative and would go on writing to the old one.
void CacheJournal::SetPath(std::string path) {
  if (path == path_) return;
  Close();
  path_ = std::move(path);
}

void CacheJournal::Close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

bool CacheJournal::Append(const std::string& lines, bool sync) {
  // O_APPEND puts each write at the end of the file, so earlier lines survive a reopening without
  // a seek.
  if (fd_ < 0) fd_ = platform::OpenDataFile(path_, O_WRONLY | O_APPEND | O_CREAT, 0644);
  if (fd_ < 0) {
    LoggerHelper::Error("CacheJournal--->>cannot open " + path_ + ": " + std::strerror(errno));
    return false;
  }
  std::size_t written = 0;
  bool ok = true;
  while (ok && written < lines.size()) {
    // write may take fewer bytes than asked: if it takes 60 of 100, the next turn sends the other
    // 40 from offset 60. A result of 0 counts as a failure, so the loop cannot spin without
    // progress.
    const ssize_t n = ::write(fd_, lines.data() + written, lines.size() - written);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) written += static_cast<std::size_t>(n);
  }
  // fdatasync also flushes the new file length, which is needed to read the appended lines back.
  if (ok && sync) ok = ::fdatasync(fd_) == 0;
  if (!ok) {
    LoggerHelper::Error("CacheJournal--->>cannot write " + path_ + ": " + std::strerror(errno));
    // A half-written line is cut off by the next replay; a fresh open starts clean.
    Close();
  }
  return ok;
}

// A drop must be on disk before the file goes; an add may be lost (the file
// then simply has no record), and the next synced drop carries it anyway.
bool CacheJournal::Drop(const std::string& p) { return Append(DropLine(p), true); }

// The result covers the whole batch: after false, some of the lines may still have reached the
// file.
bool CacheJournal::Drop(const std::vector<std::string>& ps) {
  if (ps.empty()) return true;
  std::string lines;
  for (const std::string& p : ps) lines += DropLine(p);
  return Append(lines, true);
}

// The lines are not synced. The pointers are read without a test, so none may be null.
bool CacheJournal::Add(const std::vector<const UnpackAssetsData*>& records) {
  if (records.empty()) return true;
  std::string lines;
  for (const UnpackAssetsData* record : records) {
    lines.push_back('+');
    lines += platform::RecordSerializer::ToJson(*record);
    lines.push_back('\n');
  }
  return Append(lines, false);
}

int CacheJournal::Replay(ManifestMap* map) {
  Close();  // the file may have been replaced since it was opened
  const std::optional<std::string> read = platform::ReadDataFile(path_);
  if (!read) return 0;
  const std::string& text = *read;
  // The length up to and including the last newline, or 0 without one. For -"a" with its newline
  // followed by -"b" without, it is 5, and the second line is left out.
  const std::size_t complete = text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1;
  if (complete < text.size()) {
    LoggerHelper::Warning("CacheJournal--->>cut line ignored at the end of " + path_);
    // If the fragment stayed, the next append would continue it and turn its own first line into a
    // bad one.
    CutTo(path_, complete);
  }
  const std::size_t maxLine = platform::DocumentLimits::Current().MaxBytes(platform::DocumentKind::JournalLine);
  int applied = 0;
  std::size_t start = 0;
  while (start < complete) {
    // This finds a newline every time, since start is below complete and the last byte before
    // complete is one.
    const std::size_t end = text.find('\n', start);
    const std::string_view line(text.data() + start, end - start);
    start = end + 1;
    bool ok = false;
    if (line.size() > maxLine) {
      // Nothing this journal writes is that long; refused unread.
    } else if (line.size() > 1 && line[0] == '-') {
      rapidjson::Document doc;
      // Valid JSON that is not a string is refused too.
      if (!platform::ParseJson(line.substr(1), platform::DocumentKind::JournalLine, &doc) && doc.IsString()) {
        map->Remove(std::string_view(doc.GetString(), doc.GetStringLength()));
        ok = true;
      }
    } else if (line.size() > 1 && line[0] == '+') {
      // FromJson throws on text it cannot turn into a record. The catch leaves ok false, so a bad
      // line costs only itself.
      try {
        const auto record = platform::RecordSerializer::FromJson<UnpackAssetsData>(line.substr(1));
        // Path and size are tested before the record enters the map, as the line comes from a file
        // on disk.
        if (!UnsafeRecordPathReason(record.p) && !UnsafeRecordSizeReason(record.s)) {
          map->Set(record);
          ok = true;
        }
      } catch (const platform::RecordSerializer::Error&) {
      }
    }
    if (ok) {
      ++applied;
    } else {
      LoggerHelper::Warning("CacheJournal--->>bad line skipped: " + PrintablePath(line));
    }
  }
  return applied;
}

// A missing journal counts as success. After a failure the old lines may remain, and the next
// Replay applies them again.
bool CacheJournal::Truncate() {
  Close();
  const std::optional<std::string> failure = CutTo(path_, 0);
  if (failure) LoggerHelper::Error("CacheJournal--->>cannot truncate " + path_ + ": " + *failure);
  return !failure;
}

}  // namespace VardelEngine
