// UnpackAssetsData: one manifest record of a content file. The update
// service reads and writes the manifests; the typed loader passes records
// between the path resolver and the cache manifest.
//
// Thread-safety: a plain record.
#pragma once

#include <cstdint>
#include <string>

namespace VardelEngine {

struct UnpackAssetsData {
  std::string n;       // display name
  std::string m;       // content fingerprint
  std::string p;       // logical path, the key of every manifest map
  std::string a;       // file name inside the package, when not p
  std::int32_t f = 0;  // 1: must be current before the game starts
  std::int32_t s = 0;  // size in bytes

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
