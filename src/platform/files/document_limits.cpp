/*
 * Names document kinds for messages and copies out the bounds in force: the running player's own
 * settings if it has registered any, the built-in defaults otherwise.
 */
#include "platform/files/document_limits.h"

#include "platform/objects/player.h"

namespace platform {

const char* DocumentKindName(DocumentKind kind) {
  switch (kind) {
    case DocumentKind::InitReply:
      return "init reply";
    case DocumentKind::UpdateList:
      return "update list";
    case DocumentKind::Manifest:
      return "manifest";
    case DocumentKind::JournalLine:
      return "journal line";
    case DocumentKind::Config:
      return "configuration text";
    case DocumentKind::KeyValueStore:
      return "key-value store";
    case DocumentKind::VersionText:
      return "version text";
    case DocumentKind::Record:
      return "record";
  }
  // Reached only by a value outside the enumerators; with no default label, compilers can warn
  // about an unnamed kind.
  return "document";
}

DocumentLimits DocumentLimits::Current() {
  if (const Player* player = Player::Current()) {
    if (const auto* limits = player->FindService<DocumentLimits>()) return *limits;
  }
  return DocumentLimits{};
}

}  // namespace platform
