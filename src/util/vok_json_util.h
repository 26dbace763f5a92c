// VokJsonUtil and JsonCastHelper: getters on JSON document nodes (RapidJSON
// values) and on plain string maps that never fail. A node is passed as a
// pointer; null stands for an absent node.
//
//   auto doc = VokJsonUtil::Parse(replyText);          // nullopt + log line if malformed, too deep or too long
//   int code = VokJsonUtil::GetInt(doc ? &*doc : nullptr, "code", -1);
//
// The text form of a value is the string itself, a number's decimal text
// (always with a point), "True"/"False", "" for null, or the JSON text of an
// object or array. Numbers inside texts are parsed with VokToInt and
// siblings. A missing node or key gives the default silently; a value of
// another kind than a JsonCastHelper getter asks for, or a non-object node
// where a map is needed, gives the default and an error line.
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <rapidjson/document.h>
#include <tsl/ordered_map.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files/document_limits.h"
#include "platform/system/export.h"

namespace VardelEngine {

using JsonNode = rapidjson::Value;
using StringMap = tsl::ordered_map<std::string, std::string>;

class VARDEL_API VokJsonUtil {
 public:
  // A parsed document of any JSON kind, or nullopt with an error line; the
  // bounds are those of the document kind.
  static std::optional<rapidjson::Document> Parse(std::string_view json,
                                                  platform::DocumentKind kind = platform::DocumentKind::Record);
  // The text form of a node (see above); objects and arrays are written
  // without recursion.
  static std::string TextOf(const JsonNode& value);

  static std::string GetStringSafe(const JsonNode* jd, std::string_view key, std::string_view optResult);
  static std::string GetString(const JsonNode* jd, std::string_view key);
  static std::int32_t GetInt(const JsonNode* jd, std::string_view key, std::int32_t optResult);
  static float GetFloat(const JsonNode* jd, std::string_view key);
  static std::int64_t GetLong(const JsonNode* jd, std::string_view key);

  static std::string GetStringSafe(const StringMap& jd, std::string_view key, std::string_view optResult);
  static std::string GetString(const StringMap& jd, std::string_view key);
  static std::int32_t GetIntSafe(const StringMap& jd, std::string_view key);
  static std::int32_t GetInt(const StringMap& jd, std::string_view key);
  static std::int64_t GetLong(const StringMap& jd, std::string_view key);
  static float GetFloat(const StringMap& jd, std::string_view key);
};

class VARDEL_API JsonCastHelper {
 public:
  static bool JsonDataContainsKey(const JsonNode* data, std::string_view key);
  static const JsonNode* JsonDataGetData(const JsonNode* data, std::string_view key);
  static std::string JsonDataGetString(const JsonNode* data, std::string_view key);
  static std::int32_t JsonDataGetInt(const JsonNode* data, std::string_view key);
  static bool JsonDataGetBool(const JsonNode* data, std::string_view key);
};

}  // namespace VardelEngine
