// ManifestMap: one manifest in memory, logical path `p` -> record, in
// insertion order (a record set again keeps its place).
//
//   ManifestMap map;
//   map.Set(record);                           // copies the record's texts
//   if (const ManifestEntry* e = map.Find("ab/hero.assetbundle")) Use(e->m);
//   map.ForEach([](const ManifestEntry& e) { ... });
//
// Entries are views: a map parsed from a manifest text keeps that text and
// points into it, so 100,000 records cost little more than their bytes.
// Records handed to callers are copies (ToRecord). Removing leaves a dead
// slot that a later Set revives in place; dead slots are never visited.
//
// The slots sit in one vector in map order; an open-addressing index of
// 8-byte buckets (the key's hash and a slot number) points into it. A table of
// 100,000 records is far larger than the processor's caches, so every
// lookup waits on memory three times (bucket, slot, key bytes); the batch
// forms look up several paths at once and overlap those waits.
//
// Thread-safety: written on one thread; the const members may run on several
// threads at once while nothing writes the map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loader/unpack_assets_data.h"
#include "platform/system/export.h"

namespace VardelEngine {

// A text without data (a default view) is null: JSON null or missing where it
// was read; an empty text read as "" has data.
struct VARDEL_API ManifestEntry {
  std::string_view n;
  std::string_view m;
  std::string_view p;
  std::string_view a;
  std::int32_t f = 0;
  std::int32_t s = 0;
};

class VARDEL_API ManifestMap {
 public:
  // The most paths one batch call takes.
  static constexpr std::size_t kBatch = 16;

  // The live entry for `p`, or null.
  const ManifestEntry* Find(std::string_view p) const;
  // The same, with the entry's slot: its place in map order counting dead
  // slots, which stays the same until the map is cleared.
  const ManifestEntry* Find(std::string_view p, std::size_t* slot) const;
  // Find for `count` (at most kBatch) paths: found[i] and slots[i] answer keys[i].
  void FindBatch(const std::string_view* keys, std::size_t count, const ManifestEntry** found,
                 std::size_t* slots) const;
  std::size_t SlotCount() const { return slots_.size(); }
  // Copies the texts of `record` into the map.
  void Set(const UnpackAssetsData& record);
  // Sets an entry whose views point into storage the map already keeps.
  void SetKept(const ManifestEntry& entry);
  // SetKept for `count` (at most kBatch) entries, in their order.
  void SetKeptBatch(const ManifestEntry* entries, std::size_t count);
  // Keeps `storage` alive as long as the map, for entries that view into it.
  void Keep(std::shared_ptr<const void> storage) { kept_.push_back(std::move(storage)); }
  // What the entries view into; holding it keeps copies of entries valid
  // after the map is cleared or replaced.
  const std::vector<std::shared_ptr<const void>>& Storage() const { return kept_; }
  bool Remove(std::string_view p);
  void Reserve(std::size_t count);
  void Clear();
  // Sets every entry of `other` here, in its order (a later duplicate wins).
  void Merge(ManifestMap&& other);

  std::size_t Count() const { return live_; }
  bool Empty() const { return live_ == 0; }
  template <class F>
  void ForEach(F&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.live) visit(slot.entry);
    }
  }
  // Records of the live entries, in map order.
  std::vector<UnpackAssetsData> Records() const;

  static std::shared_ptr<UnpackAssetsData> ToRecord(const ManifestEntry& entry);

 private:
  struct Slot {
    ManifestEntry entry;     // entry.p is the key
    std::uint32_t hash = 0;  // of the key, for growing the index without reading keys
    bool live = false;
  };
  struct Bucket {
    std::uint32_t hash = 0;  // compared before the key
    std::uint32_t slot = 0;  // slot + 1; 0: empty
  };

  // The bucket that holds `p`, or the empty one where it would go.
  std::size_t Probe(std::string_view p, std::uint32_t hash) const;
  // Room for `more` slots beyond the present ones, the index at most half full.
  void MakeRoom(std::size_t more);
  void Rehash(std::size_t buckets);
  void SetHashed(const ManifestEntry& entry, std::uint32_t hash);

  std::vector<Slot> slots_;
  std::vector<Bucket> buckets_;  // a power of two in size, or none
  std::vector<std::shared_ptr<const void>> kept_;
  std::size_t live_ = 0;
};

}  // namespace VardelEngine
