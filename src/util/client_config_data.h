// ClientConfigData: the client's configuration tables as a stored data asset:
// table name -> row key -> field name (or field number) -> value text.
// Stored through platform::RecordSerializer; the maps are serializable
// dictionaries. Converting values to numbers is the reader's task.
//
// Thread-safety: a value type; one thread at a time.
#pragma once

#include <cstdint>
#include <string>

#include "platform/files/record_serializer.h"
#include "platform/system/export.h"

namespace VardelEngine {

class DetailDictSerializableDictionary : public platform::SerializableDictionary<std::string, std::string> {};
class VARDEL_API ItemDictSerializableDictionary
    : public platform::SerializableDictionary<std::string, DetailDictSerializableDictionary> {};
class VARDEL_API ClientConfigDictSerializableDictionary
    : public platform::SerializableDictionary<std::string, ItemDictSerializableDictionary> {};

class DetailDBDictSerializableDictionary : public platform::SerializableDictionary<std::int32_t, std::string> {};
class VARDEL_API ItemDBDictSerializableDictionary
    : public platform::SerializableDictionary<std::string, DetailDBDictSerializableDictionary> {};
class VARDEL_API ClientConfigDBDictSerializableDictionary
    : public platform::SerializableDictionary<std::string, ItemDBDictSerializableDictionary> {};

struct VARDEL_API ClientConfigData {
  ClientConfigDictSerializableDictionary data;

  template <class V>
  void VisitFields(V& v) {
    v("data", data);
  }
};

}  // namespace VardelEngine
