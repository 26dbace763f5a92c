// bundle: the content bundle tool.
//
//   bundle build <folder> [--manifest FILE] --out <out.vbundle>
//   bundle list <file>
//   bundle extract <file> <folder> [asset name...]
//
// `build` reads <folder>/bundle.manifest unless -m names another file.
// `list` and `extract` read plain bundles and the pipeline's scrambled ones.
// `extract` writes each asset's stored bytes to <folder>/<asset name>; names
// that would leave the folder are refused.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "bundle/bundle_manifest.h"
#include "bundle/bundle_writer.h"
#include "command_line/command_line.h"
#include "loader/payload_checks.h"
#include "platform/bundle/bundle_format.h"

namespace {

namespace format = platform::bundle_format;

bool Open(const std::string& path, std::vector<std::uint8_t>* bytes, format::Layout* layout) {
  std::error_code ignored;
  std::ifstream file(path, std::ios::binary);
  if (!std::filesystem::is_regular_file(path, ignored) || !file) {
    std::cerr << "bundle: cannot read " << path << "\n";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  using VardelEngine::PayloadChecks;
  if (!PayloadChecks::HasPlainSignature(*bytes) && PayloadChecks::IsBytesValid(*bytes)) {
    PayloadChecks::DecryptDataNoAlloc(*bytes);
  }
  std::string error;
  if (!format::ParseBundle(bytes->data(), bytes->size(), layout, &error)) {
    std::cerr << "bundle: " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

int Build(const std::string& folder, std::string manifest, const std::string& out) {
  if (manifest.empty()) manifest = folder + "/bundle.manifest";
  std::string name, error;
  if (!bundle::ReadManifestName(manifest, &name, &error)) {
    std::cerr << "bundle: " << error << "\n";
    return 1;
  }
  bundle::BundleWriter writer(name);
  if (!bundle::BuildFromManifest(folder, manifest, &writer, &error) || !writer.WriteFile(out, &error)) {
    std::cerr << "bundle: " << error << "\n";
    return 1;
  }
  return 0;
}

// Prints tab-separated lines: the name, the dependencies, then kind, size and asset name for each
// entry. The info column appears only when there is one.
int List(const std::string& path) {
  std::vector<std::uint8_t> bytes;
  format::Layout layout;
  if (!Open(path, &bytes, &layout)) return 1;
  std::cout << "name\t" << layout.name << "\n";
  for (const auto& dependency : layout.dependencies) std::cout << "depends\t" << dependency << "\n";
  for (const auto& entry : layout.entries) {
    std::cout << platform::AssetKindName(entry.kind) << "\t" << entry.size << "\t" << entry.name;
    if (!entry.info.empty()) std::cout << "\t" << entry.info;
    std::cout << "\n";
  }
  return 0;
}

// An empty `names` selects all assets. Problems with single assets are reported and turn the
// status to 1, but the remaining ones are still extracted.
int Extract(const std::string& path, const std::string& folder, const std::vector<std::string>& names) {
  std::vector<std::uint8_t> bytes;
  format::Layout layout;
  if (!Open(path, &bytes, &layout)) return 1;
  int status = 0;
  // Unknown names are looked for first, since the extraction loop walks the bundle's entries and
  // would pass over them silently.
  for (const auto& wanted : names) {
    const bool known = std::any_of(layout.entries.begin(), layout.entries.end(),
                                   [&](const format::Entry& e) { return e.name == wanted; });
    if (!known) {
      std::cerr << "bundle: no asset named " << wanted << "\n";
      status = 1;
    }
  }
  for (const auto& entry : layout.entries) {
    if (!names.empty() && std::find(names.begin(), names.end(), entry.name) == names.end()) continue;
    // Asset names come from the bundle and can be any text. The check must precede the join,
    // because joining an absolute path with operator/ discards the folder altogether.
    if (!bundle::IsContainedPath(entry.name)) {
      std::cerr << "bundle: refusing to extract " << entry.name << " (it would leave " << folder << ")\n";
      status = 1;
      continue;
    }
    const std::filesystem::path target = std::filesystem::path(folder) / entry.name;
    std::error_code ignored;
    // Asset names may hold subfolders, as "panels/tippanel.json" does. An error here is ignored
    // because opening the file below then fails and is reported.
    std::filesystem::create_directories(target.parent_path(), ignored);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    // entry.offset counts from the data area, so the area's own start is added.
    file.write(reinterpret_cast<const char*>(bytes.data() + layout.dataOffset + entry.offset),
               static_cast<std::streamsize>(entry.size));
    if (!file.flush()) {
      std::cerr << "bundle: cannot write " << target << "\n";
      status = 1;
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  std::string folder, manifest, out, file;
  std::vector<std::string> names;
  command_line::Command build("build", "builds a bundle from a folder and its manifest");
  build.Argument("FOLDER", "the asset files", &folder)
      .Text("manifest", "FILE", "the manifest (default FOLDER/bundle.manifest)", &manifest)
      .Text("out", "FILE", "the bundle written (needed)", &out);
  command_line::Command list("list", "lists a bundle's name, dependencies and assets");
  list.Argument("FILE", "a bundle, plain or scrambled", &file);
  command_line::Command extract("extract", "writes assets' stored bytes below a folder");
  extract.Argument("FILE", "a bundle, plain or scrambled", &file)
      .Argument("FOLDER", "where the assets go", &folder)
      .Rest("NAME", "the assets (default all)", &names);
  command_line::Program program("bundle", "the content bundle tool");
  program
      .Add(build,
           [&] {
             if (!out.empty()) return Build(folder, manifest, out);
             std::cerr << "bundle: --out is needed\n" << build.Usage("bundle");
             return 2;
           })
      .Add(list, [&] { return List(file); })
      .Add(extract, [&] { return Extract(file, folder, names); });
  return program.Main(argc, argv);
}
