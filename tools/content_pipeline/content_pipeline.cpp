#include "content_pipeline/content_pipeline.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>

#include "bundle/bundle_manifest.h"
#include "bundle/bundle_writer.h"
#include "content_crypt/content_crypt.h"
#include "content_pipeline/module_signing.h"
#include "content_pipeline/patch_maker.h"
#include "loader/build_settings.h"
#include "platform/files/atomic_file.h"
#include "platform/files/record_serializer.h"
#include "ui/launcher_texts.h"
#include "util/file_helper.h"

namespace content_pipeline {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

bool HasPrefix(const std::string& path, const std::vector<std::string>& prefixes) {
  // With position 0, rfind tests the start of the path alone and does not search further. An empty
  // prefix matches any path, while an empty list matches none.
  return std::any_of(prefixes.begin(), prefixes.end(),
                     [&path](const std::string& prefix) { return path.rfind(prefix, 0) == 0; });
}

bool EndsWith(const std::string& text, const std::string& suffix) {
  // The size test must come first: the sizes are unsigned, so a 1-character text and a 4-character
  // suffix would wrap around in the subtraction.
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool ReadFile(const fs::path& path, Bytes* bytes, std::string* error) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    *error = "cannot read " + path.string();
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return true;
}

bool Write(const std::string& path, std::string_view bytes, std::string* error) {
  // The reason goes into a local first, so *error changes only when the write fails.
  std::string reason;
  if (platform::AtomicWriteFile(path, bytes, &reason)) return true;
  *error = reason;
  return false;
}

// The view does not own the bytes: the vector must outlive it and must not be resized while it is
// in use.
std::string_view View(const Bytes& bytes) { return {reinterpret_cast<const char*>(bytes.data()), bytes.size()}; }

// The boot's module and supplement images ("basegamell.assetbundle", ...):
// module images, whatever their bundle-like name.
const std::string kModuleImageSuffix = "gamell.assetbundle";

// The stored bytes of one content file, keyed by logical path.
bool Collect(const std::string& folder, std::map<std::string, Bytes>* files, std::uint8_t amount,
             const Options& options, std::string* error) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    *error = "no content folder " + folder;
    return false;
  }
  std::vector<fs::path> bundleSources;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory() && fs::exists(it->path() / "bundle.manifest")) {
      bundleSources.push_back(it->path());
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string logical = fs::relative(it->path(), folder).generic_string();
    Bytes bytes;
    if (!ReadFile(it->path(), &bytes, error)) return false;
    if (EndsWith(logical, ".dll") || EndsWith(logical, kModuleImageSuffix)) {
      // Signed with the version, like the list, so an older image cannot come back under a newer one.
      std::string signature;
      if (!options.signingKey.empty()) {
        if (!SignWithVersion(View(bytes), {options.version, options.rollback}, options.signingKey, &signature, error)) {
          return false;
        }
        (*files)[logical + ".sig"] = Bytes(signature.begin(), signature.end());
      }
      bytes = content_crypt::XxteaEncrypt(bytes, VardelEngine::BuildSettings::kGameModuleKey);
    } else if (EndsWith(logical, ".assetbundle") && !content_crypt::Scramble(bytes, amount, error)) {
      *error = logical + ": " + *error;
      return false;
    }
    (*files)[logical] = std::move(bytes);
  }
  if (ec) {
    *error = "cannot list " + folder + ": " + ec.message();
    return false;
  }
  for (const fs::path& source : bundleSources) {
    const std::string manifest = (source / "bundle.manifest").string();
    std::string name;
    if (!bundle::ReadManifestName(manifest, &name, error)) return false;
    bundle::BundleWriter writer(name);
    if (!bundle::BuildFromManifest(source.string(), manifest, &writer, error)) return false;
    Bytes bytes = writer.Build();
    if (!content_crypt::Scramble(bytes, amount, error)) return false;
    (*files)[fs::relative(source, folder).generic_string() + ".assetbundle"] = std::move(bytes);
  }
  return true;
}

std::string ManifestText(const std::vector<VardelEngine::UnpackAssetsData>& records) {
  // The record serializer writes the members in the manifest's order.
  return platform::RecordSerializer::ToJson(records);
}

std::string ChannelConfigText(const Options& options) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartArray();
  // Writes one {name, path, effect} object. The two flags carry "1" or "0" in path, ChannelInfo
  // carries the id in path and the URL in effect, and gamereporturl uses effect alone.
  const auto entry = [&writer](const std::string& name, const std::string& path, const std::string& effect) {
    writer.StartObject();
    writer.Key("name");
    writer.String(name.c_str());
    writer.Key("path");
    writer.String(path.c_str());
    writer.Key("effect");
    writer.String(effect.c_str());
    writer.EndObject();
  };
  entry("VOK_DEMO", options.demo ? "1" : "0", "");
  entry("Intranet", options.intranet ? "1" : "0", "");
  entry("ChannelInfo", options.channelId, options.initUrl);
  entry("gamereporturl", "", options.reportUrl);
  writer.EndArray();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

const std::vector<std::pair<std::string, std::string>>& PreloadTexts() {
  // The launcher's own wording: the sample package speaks as the built-in texts do.
  static const std::vector<std::pair<std::string, std::string>> kTexts = [] {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const auto& [key, text] : VardelEngine::LauncherTexts::Table()) texts.emplace_back(key, text);
    return texts;
  }();
  return kTexts;
}

std::string PreloadConfigurationText() {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  // Each text becomes an object with a single member, for example "Retry":{"content":"重试"}.
  for (const auto& [key, text] : PreloadTexts()) {
    writer.Key(key.c_str());
    writer.StartObject();
    writer.Key("content");
    writer.String(text.c_str());
    writer.EndObject();
  }
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

bool Build(const Options& options, std::vector<VardelEngine::UnpackAssetsData>* recordsOut, std::string* error) {
  if (options.version.empty() || options.serverOut.empty()) {
    *error = "a version and a server output folder are needed";
    return false;
  }
  std::map<std::string, Bytes> files;
  if (!Collect(options.contentFolder, &files, options.scrambleAmount, options, error)) return false;
  std::vector<VardelEngine::UnpackAssetsData> records;
  std::vector<VardelEngine::UnpackAssetsData> packaged;
  // An intranet build asks for every content address below "and/".
  const std::string serverRoot = options.serverOut + (options.intranet ? "/and/" : "/");
  const std::string packagePlatform = options.packageOut + "/and/";
  for (const auto& [logical, bytes] : files) {
    VardelEngine::UnpackAssetsData record;
    record.n = fs::path(logical).filename().string();
    record.m = VardelEngine::FileHelper::GetMD5HashHex(View(bytes));
    record.p = logical;
    record.f = HasPrefix(logical, options.onDemandPrefixes) ? 0 : 1;
    record.s = static_cast<std::int32_t>(bytes.size());
    if (!Write(serverRoot + logical, View(bytes), error)) return false;
    if (!options.packageOut.empty() && HasPrefix(logical, options.packagePrefixes)) {
      if (!Write(packagePlatform + logical, View(bytes), error)) return false;
      packaged.push_back(record);
    }
    records.push_back(std::move(record));
  }
  std::string listText = ManifestText(records);
  if (!options.previousTrees.empty()) {
    std::map<std::string, std::vector<PatchRef>> patches;
    if (!AddPatches(records, serverRoot, options.previousTrees, options.maxPrevious, &patches, error)) return false;
    listText = PatchedListText(records, patches);
  }
  if (!Write(serverRoot + "unpackServer.json", listText, error) ||
      (!options.signingKey.empty() && !SignListFile(serverRoot + "unpackServer.json",
                                                    {options.version, options.rollback}, options.signingKey, error)) ||
      !Write(serverRoot + "version.txt", options.version, error)) {
    return false;
  }
  if (!options.packageOut.empty()) {
    const std::string packageVersion = options.packageVersion.empty() ? options.version : options.packageVersion;
    const std::string channel = options.packageOut + "/channelassets/";
    if (!Write(packagePlatform + "unpack.json", ManifestText(packaged), error) ||
        !Write(packagePlatform + "version.txt", packageVersion, error) ||
        !Write(channel + "assetsconfig.json", ChannelConfigText(options), error) ||
        !Write(channel + "pre_load_configuration.json", PreloadConfigurationText(), error)) {
      return false;
    }
    Bytes background;
    if (!options.background.empty() && (!ReadFile(options.background, &background, error) ||
                                        !Write(channel + "update.jpg", View(background), error))) {
      return false;
    }
  }
  if (recordsOut) *recordsOut = std::move(records);
  return true;
}

bool SignListFile(const std::string& listPath, const VardelEngine::ContentSignature::Statement& statement,
                  const std::string& pemPath, std::string* error) {
  Bytes list;
  std::string file;
  return ReadFile(listPath, &list, error) && SignWithVersion(View(list), statement, pemPath, &file, error) &&
         Write(listPath + VardelEngine::ContentSignature::kSuffix, file, error);
}

bool WriteSampleContent(const std::string& folder, std::string* error) {
  // The entries exercise each branch of Collect except ready-made bundles. Built without a signing
  // key, a folder holding just these gives six records: ab/game.dll, ab/hero.assetbundle,
  // ab/ui/common.assetbundle, data/vdm/map1.bytes, json/jsondb.assetbundle and
  // patch/patch_p1.lua.txt.
  const std::pair<const char*, std::string> kFiles[] = {
      {"ab/hero/bundle.manifest", "name hero\ntext hero.txt first\n"},
      {"ab/hero/hero.txt", "the hero"},
      {"ab/ui/common/bundle.manifest", "name common\ntext welcome.txt welcome\n"},
      {"ab/ui/common/welcome.txt", "欢迎"},
      {"json/jsondb/bundle.manifest", "name jsondb\ntext db.json db\n"},
      {"json/jsondb/db.json", "{\"items\":[1,2,3]}"},
      {"patch/patch_p1.lua.txt", "-- patch 1\n"},
      {"data/vdm/map1.bytes", std::string("\x01\x02\x03\x04", 4)},
      {"ab/game.dll", "sample module image"},
  };
  for (const auto& [path, text] : kFiles) {
    if (!Write(folder + "/" + path, text, error)) return false;
  }
  return true;
}

}  // namespace content_pipeline
