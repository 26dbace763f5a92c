#include "update/manifest_map.h"

#include <cstring>
#include <utility>

namespace VardelEngine {

std::size_t ManifestPathHash::operator()(std::string_view p) const noexcept {
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ p.size();
  std::size_t at = 0;
  for (; at + 8 <= p.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, p.data() + at, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  std::memcpy(&tail, p.data() + at, p.size() - at);
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

const ManifestEntry* ManifestMap::Find(std::string_view p) const {
  const auto it = map_.find(p);
  return it != map_.end() && it->second.live ? &it->second.entry : nullptr;
}

const ManifestEntry* ManifestMap::Find(std::string_view p, std::size_t* slot) const {
  const auto it = map_.find(p);
  if (it == map_.end() || !it->second.live) return nullptr;
  *slot = static_cast<std::size_t>(it - map_.begin());
  return &it->second.entry;
}

void ManifestMap::Set(const UnpackAssetsData& record) {
  // One block per record holds its four texts.
  auto block = std::make_shared<std::string>(record.n + record.m + record.p + record.a);
  const std::string_view all(*block);
  ManifestEntry entry;
  std::size_t at = 0;
  for (auto [field, size] : {std::pair{&entry.n, record.n.size()}, std::pair{&entry.m, record.m.size()},
                             std::pair{&entry.p, record.p.size()}, std::pair{&entry.a, record.a.size()}}) {
    *field = all.substr(at, size);
    at += size;
  }
  entry.f = record.f;
  entry.s = record.s;
  kept_.push_back(std::move(block));
  SetKept(entry);
}

void ManifestMap::SetKept(const ManifestEntry& entry) {
  // A replaced key keeps viewing its first storage, which the map keeps.
  Slot& slot = map_.try_emplace(entry.p).first.value();
  if (!slot.live) ++live_;
  slot.entry = entry;
  slot.live = true;
}

bool ManifestMap::Remove(std::string_view p) {
  auto it = map_.find(p);
  if (it == map_.end() || !it->second.live) return false;
  it.value().live = false;
  --live_;
  return true;
}

void ManifestMap::Clear() {
  map_.clear();
  kept_.clear();
  live_ = 0;
}

void ManifestMap::Merge(ManifestMap&& other) {
  if (map_.empty()) {
    *this = std::move(other);
    other.Clear();
    return;
  }
  kept_.insert(kept_.end(), other.kept_.begin(), other.kept_.end());
  other.ForEach([this](const ManifestEntry& entry) { SetKept(entry); });
  other.Clear();
}

std::vector<UnpackAssetsData> ManifestMap::Records() const {
  std::vector<UnpackAssetsData> records;
  records.reserve(live_);
  ForEach([&records](const ManifestEntry& e) {
    records.push_back(
        UnpackAssetsData{std::string(e.n), std::string(e.m), std::string(e.p), std::string(e.a), e.f, e.s});
  });
  return records;
}

std::shared_ptr<UnpackAssetsData> ManifestMap::ToRecord(const ManifestEntry& e) {
  return std::make_shared<UnpackAssetsData>(
      UnpackAssetsData{std::string(e.n), std::string(e.m), std::string(e.p), std::string(e.a), e.f, e.s});
}

}  // namespace VardelEngine
