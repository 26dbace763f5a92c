/*
 * Creates Ed25519 keys and makes detached signatures with OpenSSL. WriteSigningKey produces the
 * PEM file that SignImage loads again on each call; SignWithVersion puts a version header before
 * the bytes, has SignImage sign both together and returns header and signature as one file's
 * content. Keys, contexts and files sit in unique_ptrs, so the early error returns release them.
 */
#include "content_pipeline/module_signing.h"

#include <fmt/format.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>

namespace content_pipeline {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using File = std::unique_ptr<FILE, decltype(&std::fclose)>;

}  // namespace

bool WriteSigningKey(const std::string& pemPath, std::string* publicKeyHex, std::string* error) {
  Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free);
  unsigned char raw[32];
  std::size_t length = sizeof raw;
  if (!key || EVP_PKEY_get_raw_public_key(key.get(), raw, &length) != 1 || length != sizeof raw) {
    *error = "cannot generate an Ed25519 key";
    return false;
  }
  // fopen asks for mode 0666, and this mask reduces a new file to 0600. The mask belongs to the
  // whole process, so it is put back right after the open, before any error return.
  const mode_t previous = umask(077);
  File file(std::fopen(pemPath.c_str(), "wb"), &std::fclose);
  umask(previous);
  if (!file || PEM_write_PrivateKey(file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    *error = "cannot write the signing key " + pemPath;
    return false;
  }
  publicKeyHex->clear();
  for (unsigned char byte : raw) *publicKeyHex += fmt::format("{:02x}", byte);
  return true;
}

bool SignImage(std::span<const std::uint8_t> image, const std::string& pemPath, std::vector<std::uint8_t>* signature,
               std::string* error) {
  File file(std::fopen(pemPath.c_str(), "rb"), &std::fclose);
  Key key(file ? PEM_read_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr, &EVP_PKEY_free);
  if (!key || EVP_PKEY_get_id(key.get()) != EVP_PKEY_ED25519) {
    *error = "no Ed25519 private key in " + pemPath;
    return false;
  }
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  std::size_t length = 64;
  signature->assign(length, 0);
  // Ed25519 hashes internally, so the digest must be null and the message is signed in one call.
  // `length` passes the buffer size in and the signature size out.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
      EVP_DigestSign(context.get(), signature->data(), &length, image.data(), image.size()) != 1 || length != 64) {
    *error = "cannot sign with " + pemPath;
    return false;
  }
  return true;
}

bool SignWithVersion(std::string_view bytes, const VardelEngine::ContentSignature::Statement& statement,
                     const std::string& pemPath, std::string* file, std::string* error) {
  const std::string header = VardelEngine::ContentSignature::Header(statement);
  if (header.empty()) {
    *error = "a signed version must stand on one line";
    return false;
  }
  // Signing the header with the bytes ties them together: a changed version breaks the signature.
  // The file omits the bytes, so a 20-byte header gives 20 + 64 = 84 bytes.
  std::string message = header;
  message.append(bytes);
  std::vector<std::uint8_t> signature;
  if (!SignImage({reinterpret_cast<const std::uint8_t*>(message.data()), message.size()}, pemPath, &signature, error)) {
    return false;
  }
  *file = header;
  file->append(signature.begin(), signature.end());
  return true;
}

}  // namespace content_pipeline
