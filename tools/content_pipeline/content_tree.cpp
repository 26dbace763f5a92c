/*
 * Reads finished content server trees back from disk so the command line can compare, check and
 * replace them. ReadTree turns the JSON update list into records, and VerifyTree and
 * PrepareServerOut both build on it; DiffTrees works on records alone and touches no files. Record
 * paths are relative to the folder that holds the list, which ListFolder finds. PrepareServerOut
 * is the one function here that deletes anything, and it empties a filled folder only after
 * ReadTree has accepted it. Nothing is kept between calls.
 */
#include "content_pipeline/content_tree.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "loader/payload_checks.h"
#include "platform/bundle/bundle_format.h"
#include "platform/media/texture2d.h"
#include "util/file_helper.h"

namespace content_pipeline {
namespace {

namespace fs = std::filesystem;

// PrepareServerOut deletes a filled folder only if a list of this name parses in it.
const char kList[] = "unpackServer.json";

// An empty file is a success with empty `bytes`; a missing path or a folder gives false. The file
// type is tested first because on some platforms a stream can open a folder.
bool ReadBytes(const fs::path& path, std::string* bytes) {
  std::error_code ignored;
  if (!fs::is_regular_file(path, ignored)) return false;
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// The folder holding the list: the tree, or its "and/" of an intranet build.
fs::path ListFolder(const std::string& tree) {
  std::error_code ignored;
  // The top folder wins when both hold a list. With neither, the tree itself is returned, so
  // ReadTree's error names the ordinary path.
  if (!fs::exists(fs::path(tree) / kList, ignored) && fs::exists(fs::path(tree) / "and" / kList, ignored)) {
    return fs::path(tree) / "and";
  }
  return tree;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test must come first: with a shorter text the subtraction would wrap and compare
  // would throw.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

bool ReadTree(const std::string& tree, std::vector<TreeRecord>* records, std::string* error) {
  const fs::path list = ListFolder(tree) / kList;
  std::string text;
  if (!ReadBytes(list, &text)) {
    *error = "no content server tree in " + tree + " (cannot read " + list.string() + ")";
    return false;
  }
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  if (document.HasParseError() || !document.IsArray()) {
    *error = list.string() + ": not an update list";
    return false;
  }
  // Cleared only once the list has parsed, so earlier failures leave the caller's records alone; a
  // bad record further on leaves those read before it.
  records->clear();
  for (const auto& item : document.GetArray()) {
    if (!item.IsObject() || !item.HasMember("p") || !item["p"].IsString()) {
      *error = list.string() + ": a record without a path";
      return false;
    }
    TreeRecord record;
    record.path = item["p"].GetString();
    if (item.HasMember("m") && item["m"].IsString()) record.md5 = item["m"].GetString();
    if (item.HasMember("s") && item["s"].IsInt64()) record.size = item["s"].GetInt64();
    records->push_back(std::move(record));
  }
  return true;
}

// Example: before holds a (10 bytes) and b (20), after holds a with a new MD5 (12) and c (5). Then
// a is changed, c added, b removed, and downloadBytes is 12 + 5 = 17.
TreeDiff DiffTrees(const std::vector<TreeRecord>& before, const std::vector<TreeRecord>& after) {
  std::map<std::string, const TreeRecord*> old;
  for (const TreeRecord& record : before) old[record.path] = &record;
  TreeDiff diff;
  for (const TreeRecord& record : after) {
    const auto found = old.find(record.path);
    if (found == old.end()) {
      diff.added.push_back(record);
      diff.downloadBytes += record.size;
      continue;
    }
    if (found->second->md5 != record.md5 || found->second->size != record.size) {
      diff.changed.push_back(record);
      diff.downloadBytes += record.size;
    }
    // Matched paths leave the map, so what remains after the loop is exactly what `after` lacks.
    old.erase(found);
  }
  // Walking `before` again rather than the map keeps removed records in list order.
  for (const TreeRecord& record : before) {
    if (old.count(record.path)) diff.removed.push_back(record);
  }
  return diff;
}

// A record's first problem ends its checks, so it adds at most one line. Lines are appended to
// `problems`, and true means only that the list was readable: callers must look at `problems` too.
bool VerifyTree(const std::string& tree, std::vector<std::string>* problems, std::string* error) {
  std::vector<TreeRecord> records;
  if (!ReadTree(tree, &records, error)) return false;
  const fs::path root = ListFolder(tree);
  for (const TreeRecord& record : records) {
    std::string bytes;
    if (!ReadBytes(root / record.path, &bytes)) {
      problems->push_back(record.path + ": missing");
      continue;
    }
    if (static_cast<std::int64_t>(bytes.size()) != record.size) {
      problems->push_back(record.path + ": " + std::to_string(bytes.size()) + " bytes, its record says " +
                          std::to_string(record.size));
      continue;
    }
    if (VardelEngine::FileHelper::GetMD5HashHex(bytes) != record.md5) {
      problems->push_back(record.path + ": its MD5 differs from its record");
      continue;
    }
    // Module images share the bundle suffix but are encrypted, not bundles.
    if (!EndsWith(record.path, ".assetbundle") || EndsWith(record.path, "gamell.assetbundle")) continue;
    std::vector<std::uint8_t> payload(bytes.begin(), bytes.end());
    using VardelEngine::PayloadChecks;
    // Descrambling works on a copy and comes after the MD5 check, because the record's MD5 covers
    // the bytes as stored. A bundle stored plain is parsed as it is.
    if (!PayloadChecks::HasPlainSignature(payload) && PayloadChecks::IsBytesValid(payload)) {
      PayloadChecks::DecryptDataNoAlloc(payload);
    }
    platform::bundle_format::Layout layout;
    std::string why;
    if (!platform::bundle_format::ParseBundle(payload.data(), payload.size(), &layout, &why)) {
      problems->push_back(record.path + ": not a readable bundle: " + why);
    }
  }
  return true;
}

bool PrepareServerOut(const std::string& folder, std::vector<TreeRecord>* previous, std::string* error) {
  std::error_code ec;
  previous->clear();
  if (!fs::exists(folder, ec)) return true;
  if (!fs::is_directory(folder, ec)) {
    *error = "--server-out " + folder + " is not a folder";
    return false;
  }
  if (fs::is_empty(folder, ec)) return true;
  std::string why;
  if (!ReadTree(folder, previous, &why)) {
    *error = "refusing to empty --server-out " + folder + ": it holds files but no earlier server tree";
    return false;
  }
  // The records had to be read first, since the list goes with the folder. The folder itself is
  // removed too, so the build has to create it again.
  fs::remove_all(folder, ec);
  if (ec) {
    *error = "cannot empty " + folder + ": " + ec.message();
    return false;
  }
  return true;
}

// "1.0.0.20261201" has 14 characters, with '0' and '1' at 12 and 13. The length test also keeps
// those two indexes in range.
bool IsContentVersion(const std::string& version) {
  if (version.size() != 14 && version.size() != 15) return false;
  if (version.find_first_not_of("0123456789.") != std::string::npos) return false;
  if (version.front() == '.' || version.back() == '.' || version.find("..") != std::string::npos) return false;
  return std::isdigit(static_cast<unsigned char>(version[12])) && std::isdigit(static_cast<unsigned char>(version[13]));
}

bool IsReadableImage(const std::string& path, std::string* error) {
  std::string bytes;
  if (!ReadBytes(path, &bytes)) {
    *error = "cannot read the background " + path;
    return false;
  }
  std::string why;
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // `why` stays empty when the first test already fails, and the message then drops its colon and
  // reason.
  if (!platform::Texture2D::LooksLikeImage(data, bytes.size()) ||
      !platform::Texture2D::Decode(data, bytes.size(), platform::TextureFormat::RGBA32, &why)) {
    *error = "the background " + path + " is not a readable JPEG or PNG image" + (why.empty() ? "" : ": " + why);
    return false;
  }
  return true;
}

// The JSON writer adds the quotes around the version and escapes it, so it is inserted below
// without quotes of its own. The ${...} fields stay as literal text.
std::string InitReplyText(const std::string& version) {
  rapidjson::StringBuffer quoted;
  rapidjson::Writer<rapidjson::StringBuffer> writer(quoted);
  writer.String(version.c_str(), static_cast<rapidjson::SizeType>(version.size()));
  // Laid out for people and for scripts that edit it with sed.
  return "{\n"
         "  \"param_list\": {\n"
         "    \"update_url\": \"${CONTENT_URL}\",\n"
         "    \"update_url2\": \"${CONTENT_URL2}\",\n"
         "    \"report_url\": \"${REPORT_URL}\",\n"
         "    \"switch_list\": {\"update_assets\": true}\n"
         "  },\n"
         "  \"version_info\": {\"assets_info\": {\"version\": " +
         std::string(quoted.GetString(), quoted.GetSize()) +
         "}}\n"
         "}\n";
}

}  // namespace content_pipeline
