/*
 * Creates the launcher demo's files and server in the constructor and takes them down in the
 * destructor. Order matters both ways: the folder comes first, then the package and picture inside
 * it, then the server on the finished package, while teardown stops the server before deleting
 * anything.
 */
#include "demo_package.h"

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/frontend/image_writer.h"

namespace vardel::demo {
namespace {

constexpr std::size_t kPackageBytes = 8u << 20;
constexpr std::uint64_t kTrickleBytes = 256u << 10;  // every 100 ms: about 3 s for the package

// A dusk gradient with a soft horizon glow.
std::vector<std::uint8_t> Picture(int width, int height) {
  std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const float t = static_cast<float>(y) / static_cast<float>(height);
    for (int x = 0; x < width; ++x) {
      const float dx = (static_cast<float>(x) / static_cast<float>(width) - 0.5f) * 2;
      // Peaks at 1 in the middle column, 62% of the way down. Red there would be 20 + 37.2 + 200 =
      // 257.2, which is why fmin caps it at 255 before the narrowing cast.
      const float glow = std::exp(-(dx * dx * 2 + (t - 0.62f) * (t - 0.62f) * 40));
      std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(std::fmin(255.0f, 20 + 60 * t + 200 * glow));
      p[1] = static_cast<std::uint8_t>(std::fmin(255.0f, 28 + 40 * t + 130 * glow));
      p[2] = static_cast<std::uint8_t>(std::fmin(255.0f, 60 + 30 * (1 - t) + 40 * glow));
      p[3] = 255;
    }
  }
  return rgba;
}

}  // namespace

DemoPackage::DemoPackage() {
  std::string pattern = (std::filesystem::temp_directory_path() / "vardel-demo-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so pattern names the new folder afterwards.
  folder_ = ::mkdtemp(pattern.data()) ? pattern : std::filesystem::temp_directory_path().string();
  const std::string package = folder_ + "/package.apk";
  {
    // The inner scope closes and flushes the file before the server is given its path.
    std::ofstream file(package, std::ios::binary);
    std::vector<char> block(1 << 16);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31);
    // 128 blocks of 64 KiB make exactly 8 MiB.
    for (std::size_t written = 0; written < kPackageBytes; written += block.size())
      file.write(block.data(), static_cast<std::streamsize>(block.size()));
  }
  platform::ImageWriter::WriteJpeg(folder_ + "/update.jpg", 1280, 720, Picture(1280, 720));
  server_ = std::make_unique<package_server::PackageServer>(package);
  server_->SetMode(package_server::Mode::Trickle, kTrickleBytes);
}

DemoPackage::~DemoPackage() {
  server_.reset();
  // With an error_code, remove reports a failure instead of throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove(folder_ + "/package.apk", ignored);
  std::filesystem::remove(folder_ + "/update.jpg", ignored);
  std::filesystem::remove(folder_, ignored);
}

}  // namespace vardel::demo
