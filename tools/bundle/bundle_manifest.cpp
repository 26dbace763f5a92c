/*
 * Turns a manifest into calls on a BundleWriter, one line at a time. The manifest is read in two
 * passes: ReadManifestName fetches the bundle's name, which the writer needs when it is made, and
 * BuildFromManifest then adds dependencies and assets. Both split lines with Words, so they agree
 * on comments and spacing. The second pass stops at the first bad line and reports it as
 * file:line.
 */
#include "bundle/bundle_manifest.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace bundle {
namespace {

// Cuts at the first '#', even inside a word, so neither names nor paths can hold '#' or white
// space. Without one, find gives npos and substr keeps the whole line.
std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool ReadBytes(const std::filesystem::path& path, std::vector<std::uint8_t>* out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  out->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  // Reaching the end of the file isn't a failure; only a read error sets bad().
  return !file.bad();
}

}  // namespace

// Judges the text alone, without touching the file system. Any ".." part is refused, even in
// "a/../b", which would stay inside. A backslash is a separator on some systems and an ordinary
// character on others, so it is refused everywhere.
bool IsContainedPath(const std::string& relative) {
  if (relative.empty() || relative.find('\\') != std::string::npos) return false;
  const std::filesystem::path path(relative);
  if (path.is_absolute() || path.has_root_name()) return false;
  for (const auto& part : path) {
    if (part == "..") return false;
  }
  return true;
}

bool ReadManifestName(const std::string& manifestPath, std::string* name, std::string* error) {
  std::ifstream file(manifestPath);
  if (!file) {
    *error = "cannot read the manifest " + manifestPath;
    return false;
  }
  name->clear();
  for (std::string line; std::getline(file, line);) {
    const auto words = Words(line);
    // The last valid name line wins; malformed ones are passed over here and reported by
    // BuildFromManifest. Without one the name stays empty.
    if (words.size() == 2 && words[0] == "name") *name = words[1];
  }
  return true;
}

// On failure the writer keeps what earlier lines added, so the caller should discard it.
bool BuildFromManifest(const std::string& folder, const std::string& manifestPath, BundleWriter* writer,
                       std::string* error) {
  std::ifstream file(manifestPath);
  if (!file) {
    *error = "cannot read the manifest " + manifestPath;
    return false;
  }
  int number = 0;
  for (std::string line; std::getline(file, line);) {
    ++number;
    const auto words = Words(line);
    if (words.empty()) continue;
    const std::string where = manifestPath + ":" + std::to_string(number) + ": ";
    // Checked for form only, as the writer already has its name.
    if (words[0] == "name") {
      if (words.size() != 2) return *error = where + "expected: name <bundle name>", false;
      continue;
    }
    if (words[0] == "depends") {
      if (words.size() != 2 || !writer->AddDependency(words[1]))
        return *error = where + "expected: depends <bundle name>", false;
      continue;
    }
    const auto kind = platform::ParseAssetKind(words[0]);
    if (!kind) return *error = where + "unknown kind " + words[0], false;
    if (words.size() < 2 || words.size() > 4) return *error = where + "expected: <kind> <file> [name] [info]", false;
    if (!IsContainedPath(words[1])) return *error = where + "the file " + words[1] + " is outside the folder", false;
    const std::filesystem::path path = std::filesystem::path(folder) / words[1];
    std::vector<std::uint8_t> bytes;
    if (!ReadBytes(path, &bytes)) return *error = where + "cannot read " + path.string(), false;
    const std::string name = words.size() >= 3 ? words[2] : words[1];
    std::string info = words.size() == 4 ? words[3] : std::string();
    // An audio clip without info takes its extension less the dot: click.mp3 gives "mp3".
    if (*kind == platform::AssetKind::AudioClip && info.empty()) {
      info = path.extension().string();
      if (!info.empty()) info.erase(0, 1);
    }
    if (!writer->AddAsset(*kind, name, std::move(bytes), std::move(info))) {
      return *error = where + "the asset name " + name + " is empty, too long or used twice", false;
    }
  }
  return true;
}

}  // namespace bundle
