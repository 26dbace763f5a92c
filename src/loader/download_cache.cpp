/*
 * Maps a URL to a file name and a folder, and reads, writes and removes the file there.
 * RelativeName and FolderOf make the two halves of a path, and UnsafePathReason must pass the name
 * before they are joined. IsCached asks the index or the disk, while SaveFile and RemoveFile
 * report each outcome to the index so that its answers stay true. The server prefixes and the save
 * path decide the result, so they have to be set before URLs are mapped.
 */
#include "loader/download_cache.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "core/logger_helper.h"
#include "loader/asset_path_resolver.h"
#include "platform/files/atomic_file.h"
#include "platform/files/data_file.h"
#include "util/safe_path.h"

namespace VardelEngine {

namespace {

void RemoveAll(std::string& text, const std::string& part) {
  // An empty part would be found at the same position again and again, and the loop below would
  // not end.
  if (part.empty()) return;
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, start)) {
    out.append(text, start, at - start);
    start = at + part.size();
  }
  out.append(text, start, std::string::npos);
  text.swap(out);
}

bool StartsWithHttp(const std::string& url) { return url.rfind("http", 0) == 0; }

// Decodes UTF-8 as the UTF-16 units it would give, feeding each to `unit`
// until a zero unit; malformed bytes count as U+FFFD.
template <class F>
void ForEachUtf16Unit(std::string_view text, F&& unit) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::uint32_t cp = 0xFFFD;
    std::size_t len = 1;
    if (c < 0x80) {
      cp = c;
    } else if ((c >> 5) == 0x6 || (c >> 4) == 0xE || (c >> 3) == 0x1E) {
      // The lead byte gives the length: 110xxxxx starts two bytes, 1110xxxx three and 11110xxx
      // four. Any other byte from 0x80 up keeps the defaults, one byte read as U+FFFD.
      len = (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : 4;
      std::uint32_t value = c & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
      bool ok = i + len <= text.size();
      for (std::size_t k = 1; ok && k < len; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        ok = (next & 0xC0) == 0x80;
        value = (value << 6) | (next & 0x3F);
      }
      // The smallest code point that needs this length; a lower value is an overlong form and
      // counts as malformed. The bytes C0 80 therefore give two U+FFFD units, not a zero unit that
      // would end the text.
      const std::uint32_t minimum = len == 2 ? 0x80 : len == 3 ? 0x800 : 0x10000;
      if (ok && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
        cp = value;
      } else {
        // Only the lead byte is skipped, so decoding resumes at the very next byte and a valid
        // character there is not swallowed.
        len = 1;
      }
    }
    i += len;
    if (cp >= 0x10000) {
      // A code point above U+FFFF becomes a surrogate pair: U+1F600 leaves 0xF600, which gives
      // 0xD83D and then 0xDE00.
      cp -= 0x10000;
      if (!unit(static_cast<char16_t>(0xD800 + (cp >> 10)))) return;
      if (!unit(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)))) return;
    } else if (!unit(static_cast<char16_t>(cp))) {
      return;
    }
  }
}

}  // namespace

void DownloadCache::SetSavePath(std::string savePath) {
  if (savePath.empty() || savePath.back() != '/') savePath.push_back('/');
  mSavePath = std::move(savePath);
}

void DownloadCache::SetServerPath(std::string gp, std::string gp2) {
  serverPath = std::move(gp);
  serverPath2 = std::move(gp2);
}

// Units at even positions go into `a`, those at odd positions into `b`. For "ab", 5381 * 33 =
// 177573 is combined with 97 to give a = 177604, and with 98 to give b = 177607. The arithmetic is
// unsigned, so overflow wraps. The result names files on disk, so a change to it would leave the
// stored ones unfound.
std::int32_t DownloadCache::UrlHash(std::string_view url) {
  std::uint32_t a = 5381;
  std::uint32_t b = 5381;
  std::size_t position = 0;
  ForEachUtf16Unit(url, [&](char16_t unit) {
    if (unit == 0) return false;
    if (position % 2 == 0) {
      a = (a * 33) ^ unit;
    } else {
      b = (b * 33) ^ unit;
    }
    ++position;
    return true;
  });
  return static_cast<std::int32_t>(a + b * 1566083941u);
}

std::string DownloadCache::RelativeName(const std::string& url) const {
  if (StartsWithHttp(url) && !serverPath.empty()) {
    std::string rest = url;
    RemoveAll(rest, serverPath);
    RemoveAll(rest, serverPath2);
    return rest;
  }
  // The hash is signed, so the name may begin with a minus sign.
  return std::to_string(UrlHash(url));
}

std::string DownloadCache::ContentFolder() const {
  std::string folder = AssetPathResolver::ContentFolder();
  return folder.empty() ? mSavePath : folder;
}

DownloadCache::Folder DownloadCache::FolderOf(const std::string& url) const {
  const auto from = [&url](const std::string& prefix) { return !prefix.empty() && url.rfind(prefix, 0) == 0; };
  // Unlike RelativeName, this asks whether the URL starts with a prefix; an empty prefix matches
  // nothing, or else every URL would count as content.
  if (!from(serverPath) && !from(serverPath2)) return {mSavePath};
  std::string folder = AssetPathResolver::ContentFolder();
  if (folder.empty()) return {mSavePath};
  return {std::move(folder), true};
}

std::string DownloadCache::UrlToCachePath(const std::string& url) const {
  const std::string name = RelativeName(url);
  if (UnsafePathReason(name, Colons::Allow)) return {};
  return FolderOf(url).path + name;
}

std::optional<std::string> DownloadCache::CacheFilePath(const std::string& url, bool log) const {
  std::string name = RelativeName(url);
  // The query goes before the name is checked, so its characters cannot cause a refusal. Only the
  // last '?' counts: "x?a?b" becomes "x?a". A name that starts with its only '?' is kept whole, as
  // the cut would leave it empty.
  if (const std::size_t query = name.rfind('?'); query != std::string::npos && query > 0) name.resize(query);
  if (const auto reason = UnsafePathReason(name, Colons::Allow)) {
    if (log) LoggerHelper::Error("!!! SaveFile refused, " + *reason + " of the cache name: " + url);
    return std::nullopt;
  }
  return FolderOf(url).path + name;
}

bool DownloadCache::IsCached(const std::string& url) const {
  const std::string name = RelativeName(url);
  if (UnsafePathReason(name, Colons::Allow)) return false;
  const Folder folder = FolderOf(url);
  const std::string path = folder.path + name;
  if (!folder.shared) return mIndex.Contains(path);
  std::error_code ec;
  // A link is no cache file, whatever it names.
  return std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ec));
}

bool DownloadCache::SaveFile(const std::string& url, std::span<const std::uint8_t> bytes) const {
  const auto path = CacheFilePath(url, true);
  if (!path) return false;
  std::string error;
  const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (!platform::AtomicWriteFile(*path, view, &error)) {
    LoggerHelper::Error("!!! SaveFile failed: " + *path + " " + error);
    mIndex.Unsure(*path);  // the rename may have landed before a later step failed
    return false;
  }
  mIndex.Added(*path);
  return true;
}

std::size_t DownloadCache::SweepTemporaryFiles() const {
  // Only the save folder is swept, not a content folder that the resolver names.
  const std::size_t removed = platform::RemoveStaleAtomicTemps(mSavePath);
  if (removed > 0) {
    LoggerHelper::Warning("Loader removed " + std::to_string(removed) + " unfinished cache writes from " + mSavePath);
  }
  return removed;
}

bool DownloadCache::Holds(const std::string& url, std::span<const std::uint8_t> bytes) const {
  const auto path = CacheFilePath(url, false);
  if (!path) return false;
  const std::optional<std::vector<std::uint8_t>> held = platform::ReadDataFileBytes(*path);
  // Both ends are passed, so a file that is merely a prefix of `bytes`, or longer than it, does
  // not match; an unreadable file counts as not held.
  return held && std::equal(held->begin(), held->end(), bytes.begin(), bytes.end());
}

void DownloadCache::RemoveFile(const std::string& url) const {
  const auto path = CacheFilePath(url, false);
  if (!path) return;
  std::error_code ec;
  // A file that is already gone is no error here, so the index still forgets the name. For a link,
  // the link itself is removed and not its target.
  std::filesystem::remove(*path, ec);
  if (ec) {
    mIndex.Unsure(*path);
  } else {
    mIndex.Removed(*path);
  }
}

}  // namespace VardelEngine
