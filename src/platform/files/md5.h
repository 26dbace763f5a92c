// MD5 of bytes that arrive in pieces (a download's body as it streams in),
// equal to the digest of all of them at once.
//
//   platform::Md5 md5;
//   md5.Update(piece); ...
//   const std::string hex = md5.HexDigest();   // 32 lower-case hex digits
//   platform::Md5::Hex(bytes);                 // the same for bytes at hand
//   platform::Md5::HexOfFile(fd);              // and for an open file's bytes
//
// HexDigest ends the run; the next Update starts a new one. A failure of the
// digest itself (the crypto library refusing) throws std::runtime_error.
//
// Thread-safety: one thread at a time per object.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Md5 {
 public:
  Md5();
  ~Md5();
  Md5(const Md5&) = delete;
  Md5& operator=(const Md5&) = delete;

  void Update(const void* data, std::size_t size);
  void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
  std::string HexDigest();

  static std::string Hex(std::string_view bytes);
  // The digest of what is left to read from `fd`; none when a read or the
  // digest fails.
  static std::optional<std::string> HexOfFile(int fd);

 private:
  void* context_;  // EVP_MD_CTX*
  bool started_ = false;
};

}  // namespace platform
