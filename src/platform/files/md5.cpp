/*
 * Wraps an OpenSSL digest context that is set up lazily: the first Update of a run initialises it,
 * and HexDigest finishes the run and clears the flag so the object can be used again. The one-shot
 * helpers for bytes and descriptors run on the same two calls.
 */
#include "platform/files/md5.h"

#include <openssl/evp.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <vector>

namespace platform {
namespace {

EVP_MD_CTX* Context(void* context) { return static_cast<EVP_MD_CTX*>(context); }

}  // namespace

Md5::Md5() : context_(EVP_MD_CTX_new()) {
  if (!context_) throw std::runtime_error("MD5: out of memory");
}

Md5::~Md5() { EVP_MD_CTX_free(Context(context_)); }

void Md5::Update(const void* data, std::size_t size) {
  if (!started_) {
    if (EVP_DigestInit_ex(Context(context_), EVP_md5(), nullptr) != 1) throw std::runtime_error("MD5 is not available");
    started_ = true;
  }
  if (size > 0 && EVP_DigestUpdate(Context(context_), data, size) != 1) {
    throw std::runtime_error("MD5: the digest failed");
  }
}

std::string Md5::HexDigest() {
  // With no Update before it, this starts a run without adding bytes, giving the digest of empty
  // input.
  if (!started_) Update(nullptr, 0);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool finished = EVP_DigestFinal_ex(Context(context_), digest, &length) == 1;
  // Cleared before the throw, so a failed finish still lets the next Update start afresh.
  started_ = false;
  if (!finished) throw std::runtime_error("MD5: the digest failed");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex(2 * length, '0');
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: byte 0xAF becomes "af".
    hex[2 * i] = kHex[digest[i] >> 4];
    hex[2 * i + 1] = kHex[digest[i] & 0xF];
  }
  return hex;
}

std::string Md5::Hex(std::string_view bytes) {
  Md5 md5;
  md5.Update(bytes);
  return md5.HexDigest();
}

// Reads from the current offset to the end and leaves the descriptor open for the caller.
std::optional<std::string> Md5::HexOfFile(int fd) {
  try {
    Md5 md5;
    std::vector<char> buffer(std::size_t{1} << 16);
    for (;;) {
      const ssize_t got = ::read(fd, buffer.data(), buffer.size());
      // A signal interrupted the read before any data came; try again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) return std::nullopt;
      if (got == 0) return md5.HexDigest();
      md5.Update(buffer.data(), static_cast<std::size_t>(got));
    }
  } catch (const std::runtime_error&) {
    return std::nullopt;
  }
}

}  // namespace platform
