// Detached Ed25519 signatures of module and supplement images and of the
// update list, so the player can refuse content that was not built here or
// was built for an older version. Each covers a statement of its version
// followed by the decrypted image or the list bytes (SignWithVersion; the format is
// loader/content_signature.h) and is stored as "<logical path>.sig" beside it.
//
//   std::string publicHex, error;
//   content_pipeline::WriteSigningKey("signing.pem", &publicHex, &error);  // once per project
//   std::vector<std::uint8_t> signature;
//   content_pipeline::SignImage(image, "signing.pem", &signature, &error);
//   content_pipeline::SignWithVersion(listText, {version, false}, "signing.pem", &sigFile, &error);
//
// The private key stays in a PEM file outside the content; the public key
// (64 hex digits) is the client's build setting.
//
// Thread-safety: stateless.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "loader/content_signature.h"

namespace content_pipeline {

// Generates a key pair, writes the private key to `pemPath` (PKCS#8 PEM,
// owner-only) and returns the public key as hex.
bool WriteSigningKey(const std::string& pemPath, std::string* publicKeyHex, std::string* error);
// The bare 64-byte signature of `image` under the private key in `pemPath`.
bool SignImage(std::span<const std::uint8_t> image, const std::string& pemPath, std::vector<std::uint8_t>* signature,
               std::string* error);
// The "<file>.sig" of `bytes` (a list or a decrypted image) under the private
// key in `pemPath`: the statement's header, then the signature of the header
// followed by `bytes`.
bool SignWithVersion(std::string_view bytes, const VardelEngine::ContentSignature::Statement& statement,
                     const std::string& pemPath, std::string* file, std::string* error);

}  // namespace content_pipeline
