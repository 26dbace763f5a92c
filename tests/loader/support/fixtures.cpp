#include "loader/support/fixtures.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "bundle/bundle_writer.h"
#include "content_crypt/content_crypt.h"

namespace loader_test {

std::vector<std::uint8_t> TextBundle(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& assets) {
  bundle::BundleWriter writer(name);
  for (const auto& [asset, text] : assets) writer.AddAsset(platform::AssetKind::Text, asset, std::string_view(text));
  return writer.Build();
}

std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> payload, std::uint8_t amount) {
  std::string error;
  if (!content_crypt::Scramble(payload, amount, &error)) throw std::runtime_error(error);
  return payload;
}

std::vector<std::uint8_t> Png(int width, int height) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4));
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 4 == 3 ? 255 : i * 13);
  std::vector<std::uint8_t> out;
  auto sink = [](void* context, void* data, int size) {
    auto* bytes = static_cast<std::vector<std::uint8_t>*>(context);
    bytes->insert(bytes->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
  };
  stbi_write_png_to_func(sink, &out, width, height, 4, pixels.data(), width * 4);
  return out;
}

std::string AsString(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace loader_test

namespace loader_test {

std::vector<std::uint8_t> FileBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace loader_test
