// The manifest that says what each file of a bundle folder is. One entry a
// line, '#' starts a comment:
//
//   name ui                               the bundle's name
//   depends common                        a bundle this one needs (repeatable)
//   template panels/tippanel.json tippanel
//   texture  bg.png                       kind, file [, asset name [, info]]
//   audio    click.mp3 click mp3
//   data     tables/config.json config ConfigRecord
//
// Kinds: template, texture, text, bytes, audio, data. The asset name defaults
// to the file's path; the info is the audio encoding (default: the file's
// extension) or the data record type. File paths are relative to the folder
// and may not leave it.
//
// Thread-safety: pure functions over the file system.
#pragma once

#include <string>

#include "bundle/bundle_writer.h"

namespace bundle {

// Adds everything the manifest names to `writer`; false with `error` (naming
// the line) on the first problem.
bool BuildFromManifest(const std::string& folder, const std::string& manifestPath, BundleWriter* writer,
                       std::string* error);
// Name and dependencies come from the manifest, so the writer is made here.
bool ReadManifestName(const std::string& manifestPath, std::string* name, std::string* error);

// True when `relative` is a plain relative path that stays inside its folder.
bool IsContainedPath(const std::string& relative);

}  // namespace bundle
