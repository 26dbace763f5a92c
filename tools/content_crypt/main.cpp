// content_crypt: the content pipeline's protection steps one file at a time.
//
//   content_crypt scramble <in> <out> [amount]   scramble a content bundle with K
//   content_crypt encrypt <in> <out> [key]       XXTEA-encrypt a game-module image
// Without a key the build's game-module key is used.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "command_line/command_line.h"
#include "content_crypt/content_crypt.h"
#include "loader/build_settings.h"

namespace {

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

// Reads `in`, changes its bytes with `change` and writes them to `out`.
int Transform(const std::string& in, const std::string& out,
              bool (*change)(std::vector<std::uint8_t>& bytes, const std::string& parameter, std::string* error),
              const std::string& parameter) {
  std::vector<std::uint8_t> bytes;
  if (!ReadAll(in, &bytes)) {
    std::fprintf(stderr, "content_crypt: cannot read %s\n", in.c_str());
    return 1;
  }
  std::string error;
  if (!change(bytes, parameter, &error)) {
    std::fprintf(stderr, "content_crypt: %s\n", error.c_str());
    return 1;
  }
  if (!WriteAll(out, bytes)) {
    std::fprintf(stderr, "content_crypt: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

bool ScrambleBytes(std::vector<std::uint8_t>& bytes, const std::string& amount, std::string* error) {
  return content_crypt::Scramble(bytes, static_cast<std::uint8_t>(std::stoi(amount)), error);
}

bool EncryptBytes(std::vector<std::uint8_t>& bytes, const std::string& key, std::string*) {
  bytes = content_crypt::XxteaEncrypt(bytes, key);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string in, out, amount = "37", key(VardelEngine::BuildSettings::kGameModuleKey);
  command_line::Command scramble("scramble", "scrambles a content bundle as the loader expects");
  scramble.Argument("IN", "a plain bundle", &in)
      .Argument("OUT", "the scrambled bundle written", &out)
      .Argument("AMOUNT", "the shift, 1-255 (default 37)", &amount, false);
  command_line::Command encrypt("encrypt", "XXTEA-encrypts a game-module image");
  encrypt.Argument("IN", "the module", &in)
      .Argument("OUT", "the image written", &out)
      .Argument("KEY", "the key (default the build's game-module key)", &key, false);
  command_line::Program program("content_crypt", "scrambles content bundles and encrypts module images");
  program
      .Add(scramble,
           [&] {
             std::int64_t number = 0;
             if (!command_line::ParseNumber(amount, 1, 255, &number)) {
               std::fprintf(stderr, "content_crypt: AMOUNT needs a whole number from 1 to 255, not %s\n%s",
                            amount.c_str(), scramble.Usage("content_crypt").c_str());
               return 2;
             }
             return Transform(in, out, &ScrambleBytes, amount);
           })
      .Add(encrypt, [&] { return Transform(in, out, &EncryptBytes, key); });
  return program.Main(argc, argv);
}
