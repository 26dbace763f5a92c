// content_crypt scramble <in> <out> [amount]   scramble a content bundle with K
// content_crypt encrypt <in> <out> [key]       XXTEA-encrypt a game-module image
// Without a key the build's game-module key is used.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "content_crypt/content_crypt.h"
#include "loader/build_settings.h"

namespace {

// Turns one file into another: the input is read whole, scrambled in place or XXTEA-encrypted into
// a second buffer, and written out as the last step. The output file is therefore not touched when
// an argument, the read or the scramble fails. Exit status 2 marks a usage mistake and 1 a failed
// read, scramble or write.
int Usage() {
  std::fprintf(stderr,
               "usage: content_crypt scramble <in> <out> [amount 1-255]\n"
               "       content_crypt encrypt <in> <out> [key]\n");
  return 2;
}

bool ReadAll(const std::string& path, std::vector<std::uint8_t>* bytes) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  return !file.bad();
}

bool WriteAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // The flush pushes buffered bytes out, so a full disk shows up here. A failed open shows too,
  // since the stream stays in its failed state.
  return static_cast<bool>(file.flush());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) return Usage();
  const std::string command = argv[1];
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(argv[2], &bytes)) {
    std::fprintf(stderr, "content_crypt: cannot read %s\n", argv[2]);
    return 1;
  }
  std::vector<std::uint8_t> out;
  if (command == "scramble") {
    const long amount = argc == 5 ? std::strtol(argv[4], nullptr, 10) : 37;
    // Checked before the narrowing to one byte, where 256 would become 0. Text that is not a
    // number parses as 0 and is refused as well.
    if (amount < 1 || amount > 255) return Usage();
    std::string error;
    if (!content_crypt::Scramble(bytes, static_cast<std::uint8_t>(amount), &error)) {
      std::fprintf(stderr, "content_crypt: %s\n", error.c_str());
      return 1;
    }
    out = std::move(bytes);
  } else if (command == "encrypt") {
    const std::string key = argc == 5 ? argv[4] : std::string(VardelEngine::BuildSettings::kGameModuleKey);
    out = content_crypt::XxteaEncrypt(bytes, key);
  } else {
    return Usage();
  }
  if (!WriteAll(argv[3], out)) {
    std::fprintf(stderr, "content_crypt: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
