// Bounds on the text documents the player reads, by kind: how deep JSON may
// nest and how long each kind may be. A server that answers with a document
// past its bound gets the document's own error path, and the HTTP body of a
// request for it stops at the bound instead of filling memory.
//
//   const platform::DocumentLimits limits = platform::DocumentLimits::Current();
//   if (text.size() > limits.MaxBytes(platform::DocumentKind::InitReply)) ...
//   platform::Player::Current()->Service<platform::DocumentLimits>().maxDepth = 32;  // a setting
//
// Thread-safety: the settings are changed on the main thread before the
// documents are read; Current() copies them.
#pragma once

#include <array>
#include <cstddef>

#include "platform/objects/player_service.h"
#include "platform/system/export.h"

namespace platform {

enum class DocumentKind {
  InitReply,      // the init server's reply
  UpdateList,     // the content server's list of files
  Manifest,       // a stored manifest in the data folder or the package
  JournalLine,    // one line of the cache journal
  Config,         // the package's configuration texts
  KeyValueStore,  // the persistent key-value store
  VersionText,    // a version file
  Record,         // records and data assets
};
constexpr std::size_t kDocumentKinds = 8;

VARDEL_API const char* DocumentKindName(DocumentKind kind);

struct VARDEL_API DocumentLimits : PlayerService {
  // Deepest JSON nesting of any document (objects and arrays).
  int maxDepth = 64;
  std::array<std::size_t, kDocumentKinds> maxBytes = {
      std::size_t{8} << 20,   // InitReply
      std::size_t{64} << 20,  // UpdateList
      std::size_t{64} << 20,  // Manifest
      std::size_t{64} << 10,  // JournalLine
      std::size_t{4} << 20,   // Config
      std::size_t{16} << 20,  // KeyValueStore
      std::size_t{4} << 10,   // VersionText
      std::size_t{64} << 20,  // Record
  };

  std::size_t MaxBytes(DocumentKind kind) const { return maxBytes[static_cast<std::size_t>(kind)]; }
  void SetMaxBytes(DocumentKind kind, std::size_t bytes) { maxBytes[static_cast<std::size_t>(kind)] = bytes; }

  // The current player's settings, or the defaults when no player runs.
  static DocumentLimits Current();
};

}  // namespace platform
