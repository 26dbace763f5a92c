// The engine's record serializer: records to and from JSON text, for stored
// data assets and anything else saved as records.
//
//   struct Row {
//     int id = 0;
//     std::string name;
//     template <class V> void VisitFields(V& v) { v("id", id); v("name", name); }
//   };
//   std::string text = platform::RecordSerializer::ToJson(row);   // {"id":1,"name":"a"}
//   Row back;
//   platform::RecordSerializer::FromJsonOverwrite(text, back);
//
// Supported field types: bool, integers, floats (NaN and infinities are
// written as NaN/Infinity), std::string, std::vector of a supported type,
// records (VisitFields), maps with string keys (std::map, tsl::ordered_map:
// JSON objects) and SerializableDictionary<K, V> (stored as
// {"keys":[...],"values":[...]}, any supported key type).
//
// Reading: fields missing from the text, or of another JSON kind, or out of
// range keep the value they had; unknown members are ignored. Text that is
// not JSON, nests or runs past the record bounds (platform/bounded_json.h),
// or whose top level is not an object, throws RecordSerializer::Error
// (nothing is changed then).
//
// Thread-safety: reentrant; a record is read or written by one thread at a time.
#pragma once

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <tsl/ordered_map.h>

#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/system/export.h"

namespace platform {

// A map whose entries the serializer stores and restores, in insertion order.
template <class K, class V>
class VARDEL_API SerializableDictionary {
 public:
  using key_type = K;
  using mapped_type = V;
  using Map = tsl::ordered_map<K, V>;

  bool ContainsKey(const K& key) const { return map_.find(key) != map_.end(); }
  // Null when absent.
  const V* TryGetValue(const K& key) const {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it->second;
  }
  V* TryGetValue(const K& key) {
    auto it = map_.find(key);
    return it == map_.end() ? nullptr : &it.value();
  }
  // False (and no change) when the key is present already.
  bool Add(const K& key, V value) { return map_.emplace(key, std::move(value)).second; }
  bool Remove(const K& key) { return map_.erase(key) > 0; }
  V& operator[](const K& key) { return map_[key]; }
  void Clear() { map_.clear(); }
  std::size_t Count() const { return map_.size(); }
  auto begin() const { return map_.begin(); }
  auto end() const { return map_.end(); }

 private:
  Map map_;
};

namespace record_detail {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsStringMap : std::false_type {};
template <class V, class C, class A>
struct IsStringMap<std::map<std::string, V, C, A>> : std::true_type {};
template <class V, class H, class E, class A, class C>
struct IsStringMap<tsl::ordered_map<std::string, V, H, E, A, C>> : std::true_type {};

template <class T>
concept Dictionary = std::is_base_of_v<SerializableDictionary<typename T::key_type, typename T::mapped_type>, T>;

using Writer = rapidjson::Writer<rapidjson::StringBuffer, rapidjson::UTF8<>, rapidjson::UTF8<>, rapidjson::CrtAllocator,
                                 rapidjson::kWriteNanAndInfFlag>;

template <class T>
VARDEL_API void Write(Writer& w, const T& value);

struct VARDEL_API FieldWriter {
  Writer& w;
  template <class T>
  void operator()(const char* name, const T& value) {
    w.Key(name);
    Write(w, value);
  }
};

template <class T>
void Write(Writer& w, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    w.Bool(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    w.Int64(value);
  } else if constexpr (std::is_integral_v<T>) {
    w.Uint64(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    w.Double(static_cast<double>(value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    w.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  } else if constexpr (IsVector<T>::value) {
    w.StartArray();
    for (const auto& item : value) Write(w, item);
    w.EndArray();
  } else if constexpr (IsStringMap<T>::value) {
    w.StartObject();
    for (const auto& [key, item] : value) {
      w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
      Write(w, item);
    }
    w.EndObject();
  } else if constexpr (Dictionary<T>) {
    w.StartObject();
    w.Key("keys");
    w.StartArray();
    for (const auto& entry : value) Write(w, entry.first);
    w.EndArray();
    w.Key("values");
    w.StartArray();
    for (const auto& entry : value) Write(w, entry.second);
    w.EndArray();
    w.EndObject();
  } else {
    // A record: VisitFields only reads the fields when handed a writer.
    w.StartObject();
    FieldWriter fields{w};
    const_cast<T&>(value).VisitFields(fields);
    w.EndObject();
  }
}

template <class T>
VARDEL_API void Read(const rapidjson::Value& json, T& value);

struct VARDEL_API FieldReader {
  const rapidjson::Value& object;
  template <class T>
  void operator()(const char* name, T& value) {
    if (object.HasMember(name)) Read(object[name], value);
  }
};

template <class T>
void Read(const rapidjson::Value& json, T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    if (json.IsBool()) value = json.GetBool();
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    if (json.IsInt64() && json.GetInt64() >= std::numeric_limits<T>::min() &&
        json.GetInt64() <= std::numeric_limits<T>::max()) {
      value = static_cast<T>(json.GetInt64());
    }
  } else if constexpr (std::is_integral_v<T>) {
    if (json.IsUint64() && json.GetUint64() <= std::numeric_limits<T>::max()) value = static_cast<T>(json.GetUint64());
  } else if constexpr (std::is_floating_point_v<T>) {
    if (json.IsNumber()) value = static_cast<T>(json.GetDouble());
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (json.IsString()) value.assign(json.GetString(), json.GetStringLength());
  } else if constexpr (IsVector<T>::value) {
    if (!json.IsArray()) return;
    T items;
    items.reserve(json.Size());
    for (rapidjson::SizeType i = 0; i < json.Size(); ++i) {
      typename T::value_type item{};
      Read(json[i], item);
      items.push_back(std::move(item));
    }
    value = std::move(items);
  } else if constexpr (IsStringMap<T>::value) {
    if (!json.IsObject()) return;
    T items;
    // Indexing instead of iterator comparisons, which clang flags in C++20 for this library.
    for (rapidjson::SizeType i = 0; i < json.MemberCount(); ++i) {
      const auto& member = *(json.MemberBegin() + i);
      typename T::mapped_type item{};
      Read(member.value, item);
      items[std::string(member.name.GetString(), member.name.GetStringLength())] = std::move(item);
    }
    value = std::move(items);
  } else if constexpr (Dictionary<T>) {
    if (!json.IsObject()) return;
    if (!json.HasMember("keys") || !json.HasMember("values")) return;
    const rapidjson::Value& keys = json["keys"];
    const rapidjson::Value& values = json["values"];
    if (!keys.IsArray() || !values.IsArray()) return;
    T items;
    const auto count = std::min(keys.Size(), values.Size());
    for (rapidjson::SizeType i = 0; i < count; ++i) {
      typename T::key_type key{};
      typename T::mapped_type item{};
      Read(keys[i], key);
      Read(values[i], item);
      items.Add(key, std::move(item));  // a repeated key keeps its first value
    }
    value = std::move(items);
  } else {
    if (!json.IsObject()) return;
    FieldReader fields{json};
    value.VisitFields(fields);
  }
}

}  // namespace record_detail

class VARDEL_API RecordSerializer {
 public:
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  template <class T>
  static std::string ToJson(const T& record) {
    rapidjson::StringBuffer buffer;
    record_detail::Writer writer(buffer);
    record_detail::Write(writer, record);
    return std::string(buffer.GetString(), buffer.GetSize());
  }

  // Fills `record` from `json`; see the header comment for what is kept.
  template <class T>
  static void FromJsonOverwrite(std::string_view json, T& record) {
    const rapidjson::Document document = ParseObject(json);
    record_detail::Read(document, record);
  }

  template <class T>
  static T FromJson(std::string_view json) {
    T record{};
    FromJsonOverwrite(json, record);
    return record;
  }

  // A parsed document whose top level is an object; throws Error otherwise.
  static rapidjson::Document ParseObject(std::string_view json);
};

}  // namespace platform
