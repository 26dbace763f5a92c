/*
 * Builds loader test input as byte vectors: a text bundle, a scrambled payload, an encoded image
 * or a file from disk, plus a helper that turns bytes back into a string for comparison.
 */
#include "loader/support/fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bundle/bundle_writer.h"
#include "content_crypt/content_crypt.h"
#include "support/encoded_image.h"

namespace loader_test {

std::vector<std::uint8_t> TextBundle(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& assets) {
  bundle::BundleWriter writer(name);
  for (const auto& [asset, text] : assets) writer.AddAsset(platform::AssetKind::Text, asset, std::string_view(text));
  return writer.Build();
}

// Works on its own by-value copy, so the caller's payload stays as it was. A refused scramble
// throws, so a test never goes on with bytes that were not scrambled.
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> payload, std::uint8_t amount) {
  std::string error;
  if (!content_crypt::Scramble(payload, amount, &error)) throw std::runtime_error(error);
  return payload;
}

std::vector<std::uint8_t> Png(int width, int height) { return test_support::EncodeImage(width, height); }

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace loader_test

namespace loader_test {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  // A stream that did not open yields no characters, so the two iterators are equal at once and
  // the vector stays empty.
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace loader_test
