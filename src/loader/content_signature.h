// The content signing key and the signed statement beside the update list.
//
// The content build signs the list with the key that signs module images and
// stores "<list>.sig" beside it: two header lines, then the 64-byte Ed25519
// signature of the header followed by the exact list bytes.
//
//   version 1.0.5\n
//   rollback 0\n
//   <64 bytes>
//
// The header is signed with the list so that an older list, replayed with its
// own valid signature, still names its older version; "rollback 1" marks a
// deliberate step back. With an empty key nothing is signed or checked.
//
//   ContentSignature::Statement statement;
//   std::string why = ContentSignature::Verify(sigFile, listBytes, &statement);
//
// Thread-safety: main thread only (publicKeyHex is a process-wide setting).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "loader/build_settings.h"

namespace VardelEngine::ContentSignature {

// Ed25519 public key, 64 hex digits; empty: content is not verified.
inline std::string publicKeyHex{BuildSettings::kModuleSigningPublicKey};
inline const std::string kSuffix = ".sig";

struct Statement {
  std::string version;
  bool rollback = false;
};

// The header lines; signed as Header(statement) + list bytes. Empty when the
// version cannot stand on one line.
std::string Header(const Statement& statement);
// Empty when `file` holds a signature of `list` under publicKeyHex, with the
// statement it signs in *statement; otherwise why.
std::string Verify(std::string_view file, std::string_view list, Statement* statement);

}  // namespace VardelEngine::ContentSignature
