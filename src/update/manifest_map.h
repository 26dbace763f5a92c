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
// Thread-safety: main thread only.
#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "loader/unpack_assets_data.h"

namespace VardelEngine {

struct ManifestEntry {
  std::string_view n;
  std::string_view m;
  std::string_view p;
  std::string_view a;
  std::int32_t f = 0;
  std::int32_t s = 0;
};

// Paths are short: eight bytes at a time beats the general string hash.
struct ManifestPathHash {
  std::size_t operator()(std::string_view p) const noexcept;
};

class ManifestMap {
 public:
  // The live entry for `p`, or null.
  const ManifestEntry* Find(std::string_view p) const;
  // The same, with the entry's slot: its place in map order counting dead
  // slots, which stays the same until the map is cleared.
  const ManifestEntry* Find(std::string_view p, std::size_t* slot) const;
  std::size_t SlotCount() const { return map_.size(); }
  // Copies the texts of `record` into the map.
  void Set(const UnpackAssetsData& record);
  // Sets an entry whose views point into storage the map already keeps.
  void SetKept(const ManifestEntry& entry);
  // Keeps `storage` alive as long as the map, for entries that view into it.
  void Keep(std::shared_ptr<const void> storage) { kept_.push_back(std::move(storage)); }
  // What the entries view into; holding it keeps copies of entries valid
  // after the map is cleared or replaced.
  const std::vector<std::shared_ptr<const void>>& Storage() const { return kept_; }
  bool Remove(std::string_view p);
  void Reserve(std::size_t count) { map_.reserve(count); }
  void Clear();
  // Sets every entry of `other` here, in its order (a later duplicate wins).
  void Merge(ManifestMap&& other);

  std::size_t Count() const { return live_; }
  bool Empty() const { return live_ == 0; }
  template <class F>
  void ForEach(F&& visit) const {
    for (const auto& [key, slot] : map_) {
      if (slot.live) visit(slot.entry);
    }
  }
  // Records of the live entries, in map order.
  std::vector<UnpackAssetsData> Records() const;

  static std::shared_ptr<UnpackAssetsData> ToRecord(const ManifestEntry& entry);

 private:
  struct Slot {
    ManifestEntry entry;
    bool live = false;
  };
  // Entries in one vector: map order is memory order, and a slot is an index.
  tsl::ordered_map<std::string_view, Slot, ManifestPathHash> map_;
  std::vector<std::shared_ptr<const void>> kept_;
  std::size_t live_ = 0;
};

}  // namespace VardelEngine
