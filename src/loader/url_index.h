// UrlIndex: entries by URL for one load queue, each URL kept once (in its
// entry) with its hash. An open-addressing table of (hash, entry) slots with
// linear probing: a lookup hashes the URL once (UrlKey), compares hashes in
// the table and asks the caller's `matches` only for an equal hash, so a
// miss and most hits read one slot and one entry. Removal shifts the slots
// behind back, so no tombstones pile up under a queue that turns over.
//
//   UrlIndex<Entry> index;                      // Entry has `url` and `hash`
//   const UrlKey key(url);
//   Entry* e = index.Find(key, [&](const Entry& e, const void*) { return e.url == key.url; });
//   Entry& made = index.Emplace(key, matches);  // found or new
//   index.Erase(&made);
//
// Entries do not move while they live (the table holds pointers).
//
// Thread-safety: main thread only.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace VardelEngine {

// A URL with its hash, computed once per lookup.
struct UrlKey {
  explicit UrlKey(const std::string& text) : url(text), hash(std::hash<std::string_view>{}(text)) {}
  const std::string& url;
  std::size_t hash;
};

template <class Entry>
class UrlIndex {
 public:
  // `matches(entry, hint)`: whether the entry is the key's; `hint` is what
  // SetHint left in the slot, so the answer can be read beside the entry
  // instead of after it.
  template <class Matches>
  Entry* Find(const UrlKey& key, Matches&& matches) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t i = key.hash & mask(); slots_[i].entry; i = (i + 1) & mask()) {
      if (slots_[i].hash == key.hash && matches(*slots_[i].entry, slots_[i].hint)) return slots_[i].entry.get();
    }
    return nullptr;
  }

  void SetHint(const Entry* entry, const void* hint) {
    if (Slot* slot = SlotOf(entry)) slot->hint = hint;
  }

  template <class Matches>
  Entry& Emplace(const UrlKey& key, Matches&& matches) {
    if (Entry* found = Find(key, matches)) return *found;
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    auto entry = std::make_unique<Entry>();
    entry->url = key.url;
    entry->hash = key.hash;
    Entry& made = *entry;
    Place(key.hash, std::move(entry));
    ++count_;
    return made;
  }

  void Erase(const Entry* entry) {
    Slot* slot = SlotOf(entry);
    if (!slot) return;
    std::size_t i = static_cast<std::size_t>(slot - slots_.data());
    slots_[i] = Slot{};
    --count_;
    // Backward shift: a later slot moves into the hole when its home lies
    // at or before the hole (cyclically), so no probe chain breaks.
    for (std::size_t j = (i + 1) & mask(); slots_[j].entry; j = (j + 1) & mask()) {
      const std::size_t home = slots_[j].hash & mask();
      if (((j - home) & mask()) >= ((j - i) & mask())) {
        slots_[i] = std::move(slots_[j]);
        i = j;
      }
    }
  }

  template <class F>
  void ForEach(F&& visit) {
    for (Slot& slot : slots_) {
      if (slot.entry) visit(*slot.entry);
    }
  }

  std::size_t Count() const { return count_; }

 private:
  struct Slot {
    std::size_t hash = 0;
    const void* hint = nullptr;
    std::unique_ptr<Entry> entry;
  };

  std::size_t mask() const { return slots_.size() - 1; }

  Slot* SlotOf(const Entry* entry) {
    if (!entry || slots_.empty()) return nullptr;
    for (std::size_t i = entry->hash & mask(); slots_[i].entry; i = (i + 1) & mask()) {
      if (slots_[i].entry.get() == entry) return &slots_[i];
    }
    return nullptr;
  }

  void Place(std::size_t hash, std::unique_ptr<Entry> entry, const void* hint = nullptr) {
    std::size_t i = hash & mask();
    while (slots_[i].entry) i = (i + 1) & mask();
    slots_[i] = Slot{hash, hint, std::move(entry)};
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_ = std::vector<Slot>(old.empty() ? 16 : old.size() * 2);
    for (Slot& slot : old) {
      if (slot.entry) Place(slot.hash, std::move(slot.entry), slot.hint);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

}  // namespace VardelEngine
