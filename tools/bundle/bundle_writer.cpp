/*
 * Collects assets and dependencies in memory and serializes them into one byte image: a fixed
 * header, a table describing the assets, then their bytes back to back. The Add methods enforce
 * the limits up front, so Build has no failure result. WriteFile calls Build and puts the image on
 * disk through a temporary file.
 */
#include "bundle/bundle_writer.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace bundle {
namespace {

namespace format = platform::bundle_format;

// Little-endian, so 0x0102 in two bytes becomes 02 01. Bits beyond `bytes` are lost, so callers
// must keep values within the field.
void Put(std::vector<std::uint8_t>& out, std::uint64_t value, std::size_t bytes) {
  for (std::size_t i = 0; i < bytes; ++i) out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void PutText(std::vector<std::uint8_t>& out, const std::string& text) {
  Put(out, text.size(), 2);
  out.insert(out.end(), text.begin(), text.end());
}

bool ValidName(const std::string& name) { return !name.empty() && name.size() <= format::kMaxNameLength; }

}  // namespace

// A constructor can't return false, so an overlong name is cut instead of refused; an empty one is
// allowed.
BundleWriter::BundleWriter(std::string bundleName) : name_(std::move(bundleName)) {
  if (name_.size() > format::kMaxNameLength) name_.resize(format::kMaxNameLength);
}

bool BundleWriter::AddDependency(std::string bundleName) {
  // The count is stored in two bytes, hence the limit of 65,535.
  if (!ValidName(bundleName) || dependencies_.size() >= 0xFFFF) return false;
  dependencies_.push_back(std::move(bundleName));
  return true;
}

bool BundleWriter::AddAsset(platform::AssetKind kind, std::string name, std::vector<std::uint8_t> bytes,
                            std::string info) {
  if (!ValidName(name) || info.size() > format::kMaxNameLength) return false;
  // Runs after the other checks so that a refused asset doesn't reserve its name. The set takes a
  // copy, which leaves `name` intact for the move below.
  if (!assetNames_.insert(name).second) return false;
  assets_.push_back({kind, std::move(name), std::move(info), std::move(bytes)});
  return true;
}

bool BundleWriter::AddAsset(platform::AssetKind kind, std::string name, std::string_view text, std::string info) {
  return AddAsset(kind, std::move(name), std::vector<std::uint8_t>(text.begin(), text.end()), std::move(info));
}

std::vector<std::uint8_t> BundleWriter::Build() const {
  std::vector<std::uint8_t> table;
  PutText(table, name_);
  Put(table, dependencies_.size(), 2);
  for (const auto& dependency : dependencies_) PutText(table, dependency);
  Put(table, assets_.size(), 4);
  // Offsets count from the start of the data area, not of the file: assets of 10 and 5 bytes get 0
  // and 10. The data loop below must therefore keep the same order.
  std::uint64_t offset = 0;
  for (const auto& asset : assets_) {
    Put(table, static_cast<std::uint8_t>(asset.kind), 1);
    PutText(table, asset.name);
    PutText(table, asset.info);
    Put(table, offset, 8);
    Put(table, asset.bytes.size(), 8);
    offset += asset.bytes.size();
  }
  std::vector<std::uint8_t> out(format::kSignature.begin(), format::kSignature.end());
  out.push_back(format::kFormatVersion);
  Put(out, 0, 2);
  Put(out, 0, 4);  // checksum, filled in below
  Put(out, table.size(), 4);
  out.insert(out.end(), table.begin(), table.end());
  out.reserve(out.size() + offset);
  for (const auto& asset : assets_) out.insert(out.end(), asset.bytes.begin(), asset.bytes.end());
  // The checksum covers the whole image with its own four bytes still zero, so it has to be
  // computed last and then patched in.
  const std::uint32_t crc = format::ComputeCrc(out.data(), out.size());
  for (std::size_t i = 0; i < 4; ++i) out[format::kCrcOffset + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return out;
}

bool BundleWriter::WriteFile(const std::string& path, std::string* error) const {
  const auto bytes = Build();
  // Writing beside the target and renaming keeps a half-written bundle from appearing under
  // `path`. The inner block closes the stream before the rename.
  const std::string temporary = path + ".tmp";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open or write leaves the stream in a failed state, so this one test covers them
    // all.
    if (!file.flush()) {
      if (error) *error = "cannot write " + temporary;
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    if (error) *error = "cannot replace " + path;
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace bundle
