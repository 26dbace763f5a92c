/*
 * Collects the usable patches of an update list, grouped by record path. A record or offer that
 * breaks a rule is skipped by itself and the rest still count. The MD5 helpers also serve callers
 * that compare digests.
 */
#include "update/patch_offers.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>

#include "platform/files/bounded_json.h"
#include "update/record_path.h"

namespace VardelEngine {
namespace {

// A missing or non-string member gives an empty view, which the later path and MD5 checks refuse.
// The view points into the parsed document, so it is copied before that goes away.
std::string_view Text(const rapidjson::Value& object, const char* name) {
  const auto it = object.FindMember(name);
  if (it == object.MemberEnd() || !it->value.IsString()) return {};
  return {it->value.GetString(), it->value.GetStringLength()};
}

}  // namespace

bool IsMd5Text(std::string_view text) {
  // The cast matters: isxdigit is undefined for negative char values.
  return text.size() == 32 && std::all_of(text.begin(), text.end(),
                                          [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

bool SameMd5(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

const std::vector<PatchOffer>& PatchOffers::For(const std::string& p) const {
  // Static, so the reference returned for an unknown path stays valid.
  static const std::vector<PatchOffer> kNone;
  const auto it = byPath_.find(p);
  return it == byPath_.end() ? kNone : it->second;
}

PatchOffers ReadPatchOffers(std::string_view listText) {
  PatchOffers offers;
  // Most lists offer none: they are not parsed a second time.
  if (listText.find("\"patches\"") == std::string_view::npos) return offers;
  rapidjson::Document document;
  // A result from ParseJson means failure, hence no negation.
  if (platform::ParseJson(listText, platform::DocumentKind::UpdateList, &document) || !document.IsArray()) {
    return offers;
  }
  for (const rapidjson::Value& record : document.GetArray()) {
    if (!record.IsObject()) continue;
    const auto patches = record.FindMember("patches");
    const std::string_view p = Text(record, "p");
    // The end check comes first because `patches` cannot be dereferenced there. A record without
    // "p" falls out as an empty path.
    if (patches == record.MemberEnd() || !patches->value.IsArray() || UnsafeRecordPathReason(p)) continue;
    for (const rapidjson::Value& item : patches->value.GetArray()) {
      if (!item.IsObject()) continue;
      PatchOffer offer{std::string(Text(item, "b")), std::string(Text(item, "p")), 0, std::string(Text(item, "m"))};
      const auto size = item.FindMember("s");
      if (size == item.MemberEnd() || !size->value.IsInt64()) continue;
      offer.size = size->value.GetInt64();
      // Zero is tested here because the record size rule accepts it, and a patch of no bytes is no
      // use.
      if (offer.size <= 0 || UnsafeRecordSizeReason(offer.size) || UnsafeRecordPathReason(offer.path) ||
          !IsMd5Text(offer.base) || !IsMd5Text(offer.md5)) {
        continue;
      }
      // Records that repeat a path add to the same list, in list order.
      offers.Add(std::string(p), std::move(offer));
    }
  }
  return offers;
}

}  // namespace VardelEngine
