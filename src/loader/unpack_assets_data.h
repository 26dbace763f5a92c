// UnpackAssetsData: one manifest record of a content file. The update
// service reads and writes the manifests; the typed loader passes records
// between the path resolver and the cache manifest.
//
// Thread-safety: a plain record.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/export.h"

namespace VardelEngine {

struct VARDEL_API UnpackAssetsData {
  std::string n;       // display name
  std::string m;       // content fingerprint
  std::string p;       // logical path, the key of every manifest map
  std::string a;       // file name inside the package, when not p
  std::int32_t f = 0;  // 1: must be current before the game starts
  std::int32_t s = 0;  // size in bytes
  // Texts that were JSON null or absent where the record was read, so a
  // manifest written from it says null again (empty texts only; the p key
  // is never null).
  std::uint8_t nullTexts = 0;
  static constexpr std::uint8_t kNullN = 1;
  static constexpr std::uint8_t kNullM = 2;
  static constexpr std::uint8_t kNullA = 4;

  // Member order of the manifest format: n, m, p, a, f, s.
  template <class V>
  void VisitFields(V& v) {
    v("n", n);
    v("m", m);
    v("p", p);
    v("a", a);
    v("f", f);
    v("s", s);
  }
};

}  // namespace VardelEngine
