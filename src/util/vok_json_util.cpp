#include "util/vok_json_util.h"

#include <fmt/format.h>

#include "core/logger_helper.h"
#include "core/number_text.h"
#include "platform/files/bounded_json.h"
#include "util/string_expand.h"

namespace VardelEngine {
namespace {

// The result points into the caller's document, so it must not be used after that document is
// changed or destroyed. A key holding JSON null still gives a non-null pointer; null means no
// node, not an object, or no such key.
const JsonNode* Member(const JsonNode* jd, std::string_view key) {
  if (!jd || !jd->IsObject()) return nullptr;
  // Indexing instead of iterator comparisons, which clang flags in C++20 for this library.
  const rapidjson::Value name(rapidjson::StringRef(key.data(), key.size()));
  // RapidJSON's operator[] asserts on a missing name, so HasMember has to come first.
  return jd->HasMember(name) ? &(*jd)[name] : nullptr;
}

// RapidJSON has separate types for true and false, so both cases share one word.
const char* KindName(const JsonNode& value) {
  switch (value.GetType()) {
    case rapidjson::kNullType:
      return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
      return "boolean";
    case rapidjson::kObjectType:
      return "object";
    case rapidjson::kArrayType:
      return "array";
    case rapidjson::kStringType:
      return "string";
    case rapidjson::kNumberType:
      return "number";
  }
  return "value";
}

// For {"code": "5"}, JsonDataGetInt logs: JsonDataGetInt--->>key "code" holds a string, not a
// 32-bit integer.
void LogWrongKind(const char* getter, std::string_view key, const JsonNode& value, const char* wanted) {
  LoggerHelper::Error(fmt::format("{}--->>key \"{}\" holds a {}, not a {}", getter, key, KindName(value), wanted));
}

}  // namespace

std::optional<rapidjson::Document> VokJsonUtil::Parse(std::string_view json, platform::DocumentKind kind) {
  rapidjson::Document document;
  if (const auto refusal = platform::ParseJson(json, kind, &document)) {
    LoggerHelper::Error(fmt::format("JsonParse--->>{} refused: {}", platform::DocumentKindName(kind), *refusal));
    return std::nullopt;
  }
  return document;
}

std::string VokJsonUtil::TextOf(const JsonNode& value) {
  if (value.IsString()) return std::string(value.GetString(), value.GetStringLength());
  if (value.IsBool()) return value.GetBool() ? "True" : "False";
  if (value.IsInt64()) return fmt::format("{}", value.GetInt64());
  if (value.IsUint64()) return fmt::format("{}", value.GetUint64());
  if (value.IsNumber()) return NumberText::Format(value.GetDouble());
  if (value.IsNull()) return {};
  return platform::JsonText(value);
}

// The default covers a missing key only: {"a": null} read with default "x" gives "", not "x".
std::string VokJsonUtil::GetStringSafe(const JsonNode* jd, std::string_view key, std::string_view optResult) {
  const JsonNode* value = Member(jd, key);
  return value ? TextOf(*value) : std::string(optResult);
}

std::string VokJsonUtil::GetString(const JsonNode* jd, std::string_view key) { return GetStringSafe(jd, key, ""); }

// A missing key, a null and an empty string all reach VokToInt as the same empty text, with
// optResult as its fallback.
std::int32_t VokJsonUtil::GetInt(const JsonNode* jd, std::string_view key, std::int32_t optResult) {
  return VokUtil::StringExpand::VokToInt(GetString(jd, key), optResult);
}

float VokJsonUtil::GetFloat(const JsonNode* jd, std::string_view key) {
  return VokUtil::StringExpand::VokToFloat(GetString(jd, key), 0);
}

std::int64_t VokJsonUtil::GetLong(const JsonNode* jd, std::string_view key) {
  // Read through the map view, which needs an object node.
  if (jd && !jd->IsObject()) {
    // A null node skips this branch, so KindName can dereference jd.
    LoggerHelper::Error(fmt::format("GetLong--->>node is a {}, not an object", KindName(*jd)));
    return 0;
  }
  return VokUtil::StringExpand::VokToInt64(GetString(jd, key), 0);
}

std::string VokJsonUtil::GetStringSafe(const StringMap& jd, std::string_view key, std::string_view optResult) {
  // The map is keyed by std::string without transparent lookup, so the view is copied into a
  // temporary key.
  auto it = jd.find(std::string(key));
  return it == jd.end() ? std::string(optResult) : it->second;
}

std::string VokJsonUtil::GetString(const StringMap& jd, std::string_view key) { return GetStringSafe(jd, key, ""); }

std::int32_t VokJsonUtil::GetIntSafe(const StringMap& jd, std::string_view key) {
  return VokUtil::StringExpand::VokToInt(GetStringSafe(jd, key, "0"), 0);
}

std::int32_t VokJsonUtil::GetInt(const StringMap& jd, std::string_view key) { return GetIntSafe(jd, key); }

std::int64_t VokJsonUtil::GetLong(const StringMap& jd, std::string_view key) {
  return VokUtil::StringExpand::VokToInt64(GetString(jd, key), 0);
}

float VokJsonUtil::GetFloat(const StringMap& jd, std::string_view key) {
  return VokUtil::StringExpand::VokToFloat(GetString(jd, key), 0);
}

bool JsonCastHelper::JsonDataContainsKey(const JsonNode* data, std::string_view key) {
  return Member(data, key) != nullptr;
}

const JsonNode* JsonCastHelper::JsonDataGetData(const JsonNode* data, std::string_view key) {
  return Member(data, key);
}

std::string JsonCastHelper::JsonDataGetString(const JsonNode* data, std::string_view key) {
  const JsonNode* value = Member(data, key);
  return value ? VokJsonUtil::TextOf(*value) : std::string();
}

std::int32_t JsonCastHelper::JsonDataGetInt(const JsonNode* data, std::string_view key) {
  const JsonNode* value = Member(data, key);
  if (!value) return 0;
  // No conversion is tried: "5", 5.0 and 3000000000 are all refused, the last for exceeding 32
  // bits.
  if (!value->IsInt()) {
    LogWrongKind("JsonDataGetInt", key, *value, "32-bit integer");
    return 0;
  }
  return value->GetInt();
}

bool JsonCastHelper::JsonDataGetBool(const JsonNode* data, std::string_view key) {
  const JsonNode* value = Member(data, key);
  if (!value) return false;
  // Neither 1 nor "true" counts as a boolean here.
  if (!value->IsBool()) {
    LogWrongKind("JsonDataGetBool", key, *value, "boolean");
    return false;
  }
  return value->GetBool();
}

}  // namespace VardelEngine
