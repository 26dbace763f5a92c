// bundle: the content bundle tool.
//
//   bundle build <folder> [-m manifest] -o <out.vbundle>
//   bundle list <file>
//   bundle extract <file> <folder> [asset name...]
//
// `build` reads <folder>/bundle.manifest unless -m names another file.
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
#include "platform/bundle/bundle_format.h"

namespace {

namespace format = platform::bundle_format;

// Exit status 2 marks a wrong command line; commands that were understood but failed return 1.
int Usage() {
  std::cerr << "usage: bundle build <folder> [-m manifest] -o <out>\n"
               "       bundle list <file>\n"
               "       bundle extract <file> <folder> [asset name...]\n";
  return 2;
}

// Reads the whole file and parses its table into `layout`. The entries' offsets refer to positions
// in `bytes`, so a caller must keep the two together. Errors are printed here, which leaves
// callers only the exit status to return.
bool Open(const std::string& path, std::vector<std::uint8_t>* bytes, format::Layout* layout) {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    std::cerr << "bundle: cannot read " << path << "\n";
    return false;
  }
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  std::string error;
  if (!format::ParseBundle(bytes->data(), bytes->size(), layout, &error)) {
    std::cerr << "bundle: " << path << ": " << error << "\n";
    return false;
  }
  return true;
}

// Options and the folder may come in any order, and a repeated option overrides the earlier one. A
// second plain argument is a usage error.
int Build(const std::vector<std::string>& args) {
  std::string folder, manifest, out;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The bound check guards the read of the option's value, which ++i then consumes so the loop
    // doesn't see it again.
    if (args[i] == "-m" && i + 1 < args.size()) {
      manifest = args[++i];
    } else if (args[i] == "-o" && i + 1 < args.size()) {
      out = args[++i];
    } else if (folder.empty()) {
      folder = args[i];
    } else {
      return Usage();
    }
  }
  if (folder.empty() || out.empty()) return Usage();
  if (manifest.empty()) manifest = folder + "/bundle.manifest";
  std::string name, error;
  // The name must be known before the writer is made, so the manifest is opened here and again by
  // BuildFromManifest.
  if (!bundle::ReadManifestName(manifest, &name, &error)) {
    std::cerr << "bundle: " << error << "\n";
    return 1;
  }
  bundle::BundleWriter writer(name);
  // The || stops at the first failure: when the manifest has a bad line nothing is written, and an
  // earlier output file stays as it was.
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
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) return Usage();
  const std::string command = args.front();
  // Drops the command word, so each command sees its own arguments from index 0.
  args.erase(args.begin());
  if (command == "build") return Build(args);
  if (command == "list" && args.size() == 1) return List(args[0]);
  // The file and the folder are required; whatever follows them is the list of asset names,
  // possibly empty.
  if (command == "extract" && args.size() >= 2) {
    return Extract(args[0], args[1], std::vector<std::string>(args.begin() + 2, args.end()));
  }
  return Usage();
}
