// Binary patches of changed content files: the new bytes compressed with
// the old file as the reference (patch-from mode, long-distance matching),
// which a device holding the old file turns back into the new one
// (src/update/patch_apply.h).
//
// For each file whose bytes changed and whose copy a previous server tree
// holds, AddPatches writes "<p>.<old m>.patch" beside the file, kept only
// when it is smaller than half the file, and lists it in the record's
// optional "patches" member:
//
//   {"n":..,"m":..,"p":..,"a":..,"f":..,"s":..,"patches":[{"b":OLD_M,"p":PATH,"s":SIZE,"m":MD5}]}
//
// The record's other members stay as they are; readers that do not know
// the member skip it.
//
// Thread-safety: reentrant.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "loader/unpack_assets_data.h"

namespace content_pipeline {

// The patch that turns `reference` into `target`; empty (with `error`) when
// zstd refuses.
std::vector<std::uint8_t> MakePatch(std::string_view reference, std::string_view target, std::string* error);

struct PatchRef {
  std::string base;  // m of the reference
  std::string path;  // logical path of the patch in the server tree
  std::int64_t size = 0;
  std::string md5;
};

// Writes the patches of `records` from the previous server trees (their
// "unpackServer.json" and files) into `serverRoot`; at most `maxPrevious`
// trees, the first named first. Per record p: its patches.
bool AddPatches(const std::vector<VardelEngine::UnpackAssetsData>& records, const std::string& serverRoot,
                const std::vector<std::string>& previousTrees, std::size_t maxPrevious,
                std::map<std::string, std::vector<PatchRef>>* patches, std::string* error);

// The update list with each record's "patches" member after its own members.
std::string PatchedListText(const std::vector<VardelEngine::UnpackAssetsData>& records,
                            const std::map<std::string, std::vector<PatchRef>>& patches);

}  // namespace content_pipeline
