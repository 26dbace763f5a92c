// The content signing key and the signed statement beside the update list
// and each module image.
//
// The content build signs the list and the images with one key and stores
// "<file>.sig" beside each: two header lines, then the 64-byte Ed25519
// signature of the header followed by the file's exact bytes (for an image,
// the decrypted image).
//
//   version 1.0.5\n
//   rollback 0\n
//   <64 bytes>
//
// The header is signed with the bytes so that an older list or image,
// replayed with its own valid signature, still names its older version; "rollback 1" marks a
// deliberate step back. With an empty key nothing is signed or checked.
//
//   ContentSignature::Statement statement;
//   std::string why = ContentSignature::Verify(sigFile, listBytes, "the list", &statement);
//
// Thread-safety: main thread only (publicKeyHex is a process-wide setting).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "loader/build_settings.h"
#include "platform/system/export.h"

namespace VardelEngine::ContentSignature {

// Ed25519 public key, 64 hex digits; empty: content is not verified.
VARDEL_API inline std::string publicKeyHex{BuildSettings::kModuleSigningPublicKey};
inline const std::string kSuffix = ".sig";

struct VARDEL_API Statement {
  std::string version;
  bool rollback = false;
};

// The header lines; signed as Header(statement) + the bytes. Empty when the
// version cannot stand on one line.
VARDEL_API std::string Header(const Statement& statement);
// Empty when `file` holds a signature of `content` under publicKeyHex, with
// the statement it signs in *statement; otherwise why ("the signature does
// not match " + `what`, ...).
VARDEL_API std::string Verify(std::string_view file, std::string_view content, std::string_view what,
                              Statement* statement);

}  // namespace VardelEngine::ContentSignature
