// JsonHelper: arrays to and from JSON through the engine's record serializer,
// wrapped as {"Items":[...]}; JsonParse: records to and from JSON text
// through the same mapper (member names match field names).
//
//   std::vector<Row> rows = JsonHelper::FromJson<Row>(text);
//   std::string text = JsonHelper::ToJson(rows);   // {"Items":[...]}
//
// Malformed text, or text nested deeper or longer than the record bounds of
// the document limits, throws platform::RecordSerializer::Error to the
// caller; fields that are missing or of another kind keep their defaults.
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/files/record_serializer.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API JsonHelper {
 public:
  template <class T>
  struct Wrapper {
    std::vector<T> Items;
    template <class V>
    void VisitFields(V& v) {
      v("Items", Items);
    }
  };

  static constexpr std::string_view DEFAULT_VALUE = "{\"Items\":[]}";

  // The items; empty when the text has no "Items" member.
  template <class T>
  static std::vector<T> FromJson(std::string_view json) {
    return platform::RecordSerializer::FromJson<Wrapper<T>>(json).Items;
  }
  template <class T>
  static std::string ToJson(const std::vector<T>& array) {
    return platform::RecordSerializer::ToJson(Wrapper<T>{array});
  }
};

class VARDEL_API JsonParse {
 public:
  template <class T>
  T Parse(std::string_view json) const {
    return platform::RecordSerializer::FromJson<T>(json);
  }
  template <class T>
  std::string toJson(const T& menu) const {
    return platform::RecordSerializer::ToJson(menu);
  }
};

}  // namespace VardelEngine
