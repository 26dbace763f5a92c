// Feeds arbitrary bytes to XXTEA as a module image: decryption either refuses
// or gives bytes that encrypt back to an image decrypting to the same bytes,
// and any bytes survive an encrypt/decrypt round trip.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>

#include "loader/xxtea.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using VardelEngine::Xxtea;
  // The first byte picks a key length, so short, exact and long keys are tried.
  if (size == 0) return 0;
  constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyz0123456789";
  const std::string_view key = kKeys.substr(0, data[0] % kKeys.size());
  const std::span<const std::uint8_t> image(data + 1, size - 1);

  if (auto plain = Xxtea::Decrypt(image, key)) {
    auto again = Xxtea::Decrypt(Xxtea::Encrypt(*plain, key), key);
    if (!again || *again != *plain) std::abort();
  }
  auto roundTrip = Xxtea::Decrypt(Xxtea::Encrypt(image, key), key);
  if (!roundTrip || !std::equal(roundTrip->begin(), roundTrip->end(), image.begin(), image.end())) std::abort();
  return 0;
}
