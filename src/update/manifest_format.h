// The manifest file format: a JSON array of record objects with the members
// "n", "m", "p", "a" (strings), "f", "s" (integers). The writer emits them in
// that order without white space; the reader maps members by name, ignores
// others, and leaves a missing member (or one of another JSON kind) empty or 0.
// A text member that was null or missing is a null text (a view without
// data), which the writer emits as JSON null.
//
//   ManifestMap map;
//   std::string error;
//   if (!ReadManifest(std::move(text), "ParseAssetsUpdateFileJson", &map, &error)) ...
//   std::string text = WriteManifest(map);
//
// The reader is simdjson's on-demand parser over the text itself: strings
// without escapes stay views into the kept text, so a large manifest costs
// about its own size once more. A record whose `p` breaks the record-path
// rule (record_path.h) is skipped with an error line.
//
// Thread-safety: reentrant.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "update/manifest_map.h"

namespace VardelEngine {

// Replaces `out` with the records of `text`. False with `error` (and `out`
// empty) when the text is not an array of objects. `who` names the caller in
// the skipped-record lines.
bool ReadManifest(std::string text, std::string_view who, ManifestMap* out, std::string* error);

// The same with one parser for several texts: its buffers, as large as the
// largest text, are allocated once and freed with the reader.
class ManifestReader {
 public:
  ManifestReader();
  ~ManifestReader();
  ManifestReader(const ManifestReader&) = delete;
  ManifestReader& operator=(const ManifestReader&) = delete;
  bool Read(std::string text, std::string_view who, ManifestMap* out, std::string* error);

 private:
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

// ReadManifest as the update service's parser: the records, or nullopt after
// the error line "ParseAssetsUpdateFileJson(解析文件失败)--->" + reason.
std::optional<ManifestMap> ParseAssetsUpdateFileJson(std::string text);

std::string WriteManifest(const ManifestMap& map);

// The text of a state file in the data folder, with room for the reader's
// padding and without a UTF-8 byte-order mark; empty when it is missing or
// unreadable.
std::string ReadStateFileText(const std::string& path);

}  // namespace VardelEngine
