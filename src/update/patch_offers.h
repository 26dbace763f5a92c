// The patches an update list offers: a record's optional "patches" member,
// an array of {"b": fingerprint of the base, "p": path of the patch on the
// content server, "s": its size, "m": its MD5}. The manifest reader skips
// the member; this reader takes only that member, and only offers whose path
// passes the record-path rule, whose size a record may have and whose MD5
// and base are 32 hex digits, so a patch can always be checked.
//
//   PatchOffers offers = ReadPatchOffers(listText);
//   for (const PatchOffer& offer : offers.For("ab/a.bin")) ...
//
// Thread-safety: a plain value; ReadPatchOffers is reentrant.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace VardelEngine {

struct PatchOffer {
  std::string base;
  std::string path;
  std::int64_t size = 0;
  std::string md5;
};

class PatchOffers {
 public:
  const std::vector<PatchOffer>& For(const std::string& p) const;
  bool Empty() const { return byPath_.empty(); }
  void Add(std::string p, PatchOffer offer) { byPath_[std::move(p)].push_back(std::move(offer)); }

 private:
  std::unordered_map<std::string, std::vector<PatchOffer>> byPath_;
};

// A list without the member, or one that does not parse, offers nothing.
PatchOffers ReadPatchOffers(std::string_view listText);

// 32 hex digits, either case.
bool IsMd5Text(std::string_view text);
// Two MD5 texts name the same digest, whatever their case.
bool SameMd5(std::string_view a, std::string_view b);

}  // namespace VardelEngine
