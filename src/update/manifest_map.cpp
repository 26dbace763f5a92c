#include "update/manifest_map.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace VardelEngine {
namespace {

// Paths are short: eight bytes at a time beats the general string hash.
// Its 32 bits pick the bucket (low bits) and, compared whole, spare most key
// comparisons.
std::uint32_t PathHash(std::string_view p) {
  // The length is mixed in because the tail is filled up with zeros; otherwise "a" and "a"
  // followed by a zero byte would feed in the same words.
  std::uint64_t hash = 0x9E3779B97F4A7C15ull ^ p.size();
  std::size_t at = 0;
  for (; at + 8 <= p.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, p.data() + at, 8);
    hash = (hash ^ word) * 0xFF51AFD7ED558CCDull;
    hash ^= hash >> 32;
  }
  std::uint64_t tail = 0;
  // Copies the remaining 0 to 7 bytes; the rest of the word stays zero.
  std::memcpy(&tail, p.data() + at, p.size() - at);
  hash = (hash ^ tail) * 0xC4CEB9FE1A85EC53ull;
  return static_cast<std::uint32_t>(hash ^ (hash >> 32));
}

UnpackAssetsData Copy(const ManifestEntry& e) {
  const auto nullBit = [](std::string_view text, std::uint8_t bit) {
    return text.data() == nullptr ? bit : std::uint8_t{0};
  };
  return UnpackAssetsData{
      std::string(e.n),
      std::string(e.m),
      std::string(e.p),
      std::string(e.a),
      e.f,
      e.s,
      static_cast<std::uint8_t>(nullBit(e.n, UnpackAssetsData::kNullN) | nullBit(e.m, UnpackAssetsData::kNullM) |
                                nullBit(e.a, UnpackAssetsData::kNullA))};
}

}  // namespace

// The number of buckets is a power of two, so the mask replaces a division. With 16 buckets, hash
// 47 starts at 47 & 15 = 15, and if that is taken the search wraps to 0.
std::size_t ManifestMap::Probe(std::string_view p, std::uint32_t hash) const {
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const Bucket& bucket = buckets_[at];
    // Slot numbers are stored plus one, which leaves 0 for an empty bucket. A removed path still
    // matches here, so callers test `live` themselves.
    if (bucket.slot == 0 || (bucket.hash == hash && slots_[bucket.slot - 1].entry.p == p)) return at;
  }
}

const ManifestEntry* ManifestMap::Find(std::string_view p) const {
  std::size_t slot = 0;
  return Find(p, &slot);
}

const ManifestEntry* ManifestMap::Find(std::string_view p, std::size_t* slot) const {
  if (buckets_.empty()) return nullptr;
  const Bucket& bucket = buckets_[Probe(p, PathHash(p))];
  if (bucket.slot == 0 || !slots_[bucket.slot - 1].live) return nullptr;
  *slot = bucket.slot - 1;
  return &slots_[*slot].entry;
}

// `count` must not exceed kBatch, the size of the hash array. For a path that is not found,
// `found` is null and its `slots` element is left unwritten.
void ManifestMap::FindBatch(const std::string_view* keys, std::size_t count, const ManifestEntry** found,
                            std::size_t* slots) const {
  if (buckets_.empty()) {
    for (std::size_t i = 0; i < count; ++i) found[i] = nullptr;
    return;
  }
  // Each pass asks memory for what the next one reads, for all paths at once.
  const std::size_t mask = buckets_.size() - 1;
  std::uint32_t hashes[kBatch];
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = PathHash(keys[i]);
    __builtin_prefetch(&buckets_[hashes[i] & mask]);
  }
  for (std::size_t i = 0; i < count; ++i) {
    // Only the home bucket is looked at for prefetching. A path displaced by a collision merely
    // misses the hint; Probe below still finds it.
    const Bucket& home = buckets_[hashes[i] & mask];
    if (home.slot != 0) __builtin_prefetch(&slots_[home.slot - 1].entry.p);
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Bucket& home = buckets_[hashes[i] & mask];
    if (home.slot != 0 && home.hash == hashes[i]) __builtin_prefetch(slots_[home.slot - 1].entry.p.data());
  }
  for (std::size_t i = 0; i < count; ++i) {
    const Bucket& bucket = buckets_[Probe(keys[i], hashes[i])];
    const bool live = bucket.slot != 0 && slots_[bucket.slot - 1].live;
    found[i] = live ? &slots_[bucket.slot - 1].entry : nullptr;
    if (live) slots[i] = bucket.slot - 1;
  }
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
  // A null text is a view without data.
  for (auto [field, bit] :
       {std::pair{&entry.n, UnpackAssetsData::kNullN}, std::pair{&entry.m, UnpackAssetsData::kNullM},
        std::pair{&entry.a, UnpackAssetsData::kNullA}}) {
    if ((record.nullTexts & bit) != 0 && field->empty()) *field = std::string_view();
  }
  entry.f = record.f;
  entry.s = record.s;
  kept_.push_back(std::move(block));
  SetKept(entry);
}

void ManifestMap::SetKept(const ManifestEntry& entry) {
  MakeRoom(1);
  SetHashed(entry, PathHash(entry.p));
}

void ManifestMap::SetKeptBatch(const ManifestEntry* entries, std::size_t count) {
  // Room for the whole batch is made first, so the index is not rebuilt between computing the mask
  // and the last insertion. Entries still go in one by one, so a path repeated within a batch
  // finds its earlier slot.
  MakeRoom(count);
  const std::size_t mask = buckets_.size() - 1;
  std::uint32_t hashes[kBatch];
  for (std::size_t i = 0; i < count; ++i) {
    hashes[i] = PathHash(entries[i].p);
    __builtin_prefetch(&buckets_[hashes[i] & mask]);
  }
  for (std::size_t i = 0; i < count; ++i) SetHashed(entries[i], hashes[i]);
}

void ManifestMap::SetHashed(const ManifestEntry& entry, std::uint32_t hash) {
  Bucket& bucket = buckets_[Probe(entry.p, hash)];
  if (bucket.slot == 0) {
    slots_.push_back(Slot{entry, hash, true});
    // Read after the push_back, so size() is the new slot's index plus one, as Probe expects.
    bucket = Bucket{hash, static_cast<std::uint32_t>(slots_.size())};
    ++live_;
    return;
  }
  // A key set again keeps its slot, and so its place.
  Slot& slot = slots_[bucket.slot - 1];
  if (!slot.live) ++live_;
  slot.entry = entry;
  slot.live = true;
}

void ManifestMap::MakeRoom(std::size_t more) {
  // Keeps the index at most half full, counting removed slots too. With 8 slots and 16 buckets,
  // one more needs 18, so the index grows to 32; the first insertion gives 16.
  const std::size_t needed = (slots_.size() + more) * 2;
  if (needed > buckets_.size()) Rehash(std::bit_ceil(std::max<std::size_t>(needed, 16)));
}

// Places slots by their stored hashes without comparing paths, since no two slots share one.
// Removed slots are indexed as well, so a path set again returns to its old place.
void ManifestMap::Rehash(std::size_t buckets) {
  buckets_.assign(buckets, Bucket{});
  const std::size_t mask = buckets - 1;
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    const std::uint32_t hash = slots_[i].hash;
    std::size_t at = hash & mask;
    while (buckets_[at].slot != 0) at = (at + 1) & mask;
    buckets_[at] = Bucket{hash, static_cast<std::uint32_t>(i + 1)};
  }
}

void ManifestMap::Reserve(std::size_t count) {
  slots_.reserve(count);
  MakeRoom(count > slots_.size() ? count - slots_.size() : 0);
}

bool ManifestMap::Remove(std::string_view p) {
  if (buckets_.empty()) return false;
  const Bucket& bucket = buckets_[Probe(p, PathHash(p))];
  if (bucket.slot == 0 || !slots_[bucket.slot - 1].live) return false;
  // The bucket stays filled: emptying it would end the search too early for paths that were pushed
  // past it by collisions.
  slots_[bucket.slot - 1].live = false;
  --live_;
  return true;
}

void ManifestMap::Clear() {
  slots_.clear();
  buckets_.clear();
  kept_.clear();
  live_ = 0;
}

void ManifestMap::Merge(ManifestMap&& other) {
  if (slots_.empty()) {
    *this = std::exchange(other, ManifestMap{});
    return;
  }
  kept_.insert(kept_.end(), other.kept_.begin(), other.kept_.end());
  other.ForEach([this](const ManifestEntry& entry) { SetKept(entry); });
  other.Clear();
}

std::vector<UnpackAssetsData> ManifestMap::Records() const {
  std::vector<UnpackAssetsData> records;
  records.reserve(live_);
  ForEach([&records](const ManifestEntry& e) { records.push_back(Copy(e)); });
  return records;
}

std::shared_ptr<UnpackAssetsData> ManifestMap::ToRecord(const ManifestEntry& entry) {
  return std::make_shared<UnpackAssetsData>(Copy(entry));
}

}  // namespace VardelEngine
