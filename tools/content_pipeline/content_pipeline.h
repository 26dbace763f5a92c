// The content pipeline: a folder of content and a version in, a content
// server tree and the matching package tree out.
//
//   content_pipeline::Options options;
//   options.contentFolder = "content"; options.version = "1.0.0.20261224";
//   options.serverOut = "out/server"; options.packageOut = "out/package";
//   options.packagePrefixes = {"ab/ui/"};            // shipped in the package
//   std::string error;
//   content_pipeline::Build(options, nullptr, &error);
//
// Input: every file under its logical path (the path below the folder). A
// folder holding "bundle.manifest" is built into the bundle <folder>.assetbundle
// (tools/bundle); bundles (".assetbundle") are scrambled and module images
// (".dll", and the boot's "...gamell.assetbundle" images) XXTEA-encrypted (tools/content_crypt) and, with a signing
// key, signed into "<path>.sig" (module_signing.h); other files are copied.
//
// Server tree (below "and/" for an intranet build, whose content addresses
// carry that folder): each file under its logical path, the update list
// "unpackServer.json" (records n, m, p, a, f, s; m = lowercase hex MD5 of the
// stored bytes) and "version.txt". Package tree (the streaming-assets
// folder): "and/" + the files under a package prefix, "and/unpack.json" for
// them, "and/version.txt", "channelassets/assetsconfig.json" and
// "channelassets/pre_load_configuration.json" with every launcher text.
//
// Thread-safety: one build at a time per output folder.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "loader/content_signature.h"
#include "loader/unpack_assets_data.h"

namespace content_pipeline {

struct Options {
  std::string contentFolder;
  std::string version;
  std::string serverOut;
  std::string packageOut;  // empty: no package tree
  // Logical-path prefixes of the files shipped in the package ("" = all).
  std::vector<std::string> packagePrefixes;
  // Prefixes of files fetched on first use (f = 0); the rest have f = 1.
  std::vector<std::string> onDemandPrefixes;
  std::string packageVersion;  // empty: `version`
  // Channel asset configuration.
  bool demo = false;
  bool intranet = false;
  std::string channelId = "as1";
  std::string initUrl;
  std::string reportUrl;
  // JPEG shipped as the loading screen's background
  // ("channelassets/update.jpg"); empty: none, and the screen keeps its colour.
  std::string background;
  std::uint8_t scrambleAmount = 37;
  // PEM file of the Ed25519 key that signs module images into "<path>.sig"
  // (module_signing.h) and the update list with its version into
  // "unpackServer.json.sig" (loader/content_signature.h); empty: no signatures.
  std::string signingKey;
  // The signed list may replace a newer version on the devices.
  bool rollback = false;
  // Earlier server trees: changed files get patches from their copies
  // there (patch_maker.h), from the first `maxPrevious` trees.
  std::vector<std::string> previousTrees;
  std::size_t maxPrevious = 3;
};

// The records of the update list, in logical-path order.
bool Build(const Options& options, std::vector<VardelEngine::UnpackAssetsData>* records, std::string* error);

// Writes a small sample content folder: bundles (as bundle sources), texts
// and a module image, for tests and the demo.
bool WriteSampleContent(const std::string& folder, std::string* error);

// Writes "<listPath>.sig" for the list file as it stands (module_signing.h's SignWithVersion).
bool SignListFile(const std::string& listPath, const VardelEngine::ContentSignature::Statement& statement,
                  const std::string& pemPath, std::string* error);

// Every launcher text by key: what the package's preload configuration holds
// and what tests of the launcher show.
const std::vector<std::pair<std::string, std::string>>& PreloadTexts();
// The preload configuration text (JSON) of PreloadTexts().
std::string PreloadConfigurationText();

}  // namespace content_pipeline
