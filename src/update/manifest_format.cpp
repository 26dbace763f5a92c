#include "update/manifest_format.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <utility>

#include "core/logger_helper.h"
#include "update/record_path.h"
#include "util/file_helper.h"

namespace VardelEngine {
namespace {

namespace od = simdjson::ondemand;

// Reads the text of a string member: a view into the document when it has no
// escapes, else a decoded copy kept by `map`. Null and other kinds read empty.
simdjson::error_code ReadText(od::value value, ManifestMap* map, std::string_view* out) {
  od::json_type type;
  if (auto error = value.type().get(type)) return error;
  if (type != od::json_type::string) return simdjson::SUCCESS;
  std::string_view raw = value.raw_json_token();
  while (!raw.empty() && raw.back() != '"') raw.remove_suffix(1);  // spaces up to the next token
  if (raw.size() >= 2 && raw.find('\\') == std::string_view::npos) {
    *out = raw.substr(1, raw.size() - 2);
    return simdjson::SUCCESS;
  }
  std::string_view decoded;
  if (auto error = value.get_string().get(decoded)) return error;
  auto copy = std::make_shared<std::string>(decoded);
  *out = *copy;
  map->Keep(std::move(copy));
  return simdjson::SUCCESS;
}

simdjson::error_code ReadInt(od::value value, std::int32_t* out) {
  od::json_type type;
  if (auto error = value.type().get(type)) return error;
  if (type != od::json_type::number) return simdjson::SUCCESS;
  std::int64_t number = 0;
  if (value.get_int64().get(number) != simdjson::SUCCESS) return simdjson::SUCCESS;  // a fraction or out of range
  if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
    *out = static_cast<std::int32_t>(number);
  }
  return simdjson::SUCCESS;
}

simdjson::error_code ReadRecord(od::object object, ManifestMap* map, ManifestEntry* entry) {
  for (auto field : object) {
    std::string_view key;
    if (auto error = field.unescaped_key().get(key)) return error;
    od::value value;
    if (auto error = field.value().get(value)) return error;
    simdjson::error_code error = simdjson::SUCCESS;
    if (key.size() != 1) continue;
    switch (key[0]) {
      case 'n': error = ReadText(value, map, &entry->n); break;
      case 'm': error = ReadText(value, map, &entry->m); break;
      case 'p': error = ReadText(value, map, &entry->p); break;
      case 'a': error = ReadText(value, map, &entry->a); break;
      case 'f': error = ReadInt(value, &entry->f); break;
      case 's': error = ReadInt(value, &entry->s); break;
      default: break;
    }
    if (error) return error;
  }
  return simdjson::SUCCESS;
}

simdjson::error_code ReadAll(const std::string& text, std::string_view who, ManifestMap* map) {
  od::parser parser;
  od::document document;
  if (auto error = parser.iterate(text.data(), text.size(), text.capacity()).get(document)) return error;
  od::array array;
  if (auto error = document.get_array().get(array)) return error;
  // Records take 60 bytes and more; growing the index step by step costs more.
  map->Reserve(text.size() / 64);
  for (auto element : array) {
    od::object object;
    if (auto error = element.get_object().get(object)) return error;
    ManifestEntry entry;
    if (auto error = ReadRecord(object, map, &entry)) return error;
    if (const auto reason = UnsafeRecordPathReason(entry.p)) {
      LoggerHelper::Error(std::string(who) + "--->>record skipped, " + *reason + ": " + PrintablePath(entry.p));
      continue;
    }
    map->SetKept(entry);
  }
  // Past the last token the location is out of bounds; anything else trails.
  if (document.current_location().error() == simdjson::SUCCESS) return simdjson::TRAILING_CONTENT;
  return simdjson::SUCCESS;
}

}  // namespace

std::string ReadStateFileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!file || ec) return {};
  std::string text;
  text.reserve(size + simdjson::SIMDJSON_PADDING);
  text.resize(size);
  file.read(text.data(), static_cast<std::streamsize>(size));
  text.resize(static_cast<std::size_t>(file.gcount()));
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return FileHelper::GetFileText(path);
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
    return FileHelper::GetFileText(path);
  }
  return text;
}

bool ReadManifest(std::string text, std::string_view who, ManifestMap* out, std::string* error) {
  out->Clear();
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  auto kept = std::make_shared<const std::string>(std::move(text));
  out->Keep(kept);
  if (const auto code = ReadAll(*kept, who, out)) {
    out->Clear();
    if (error) *error = simdjson::error_message(code);
    return false;
  }
  return true;
}

std::optional<ManifestMap> ParseAssetsUpdateFileJson(std::string text) {
  ManifestMap records;
  std::string error;
  if (!ReadManifest(std::move(text), "ParseAssetsUpdateFileJson", &records, &error)) {
    LoggerHelper::Error("ParseAssetsUpdateFileJson(解析文件失败)--->" + error);
    return std::nullopt;
  }
  return records;
}

std::string WriteManifest(const ManifestMap& map) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  const auto text = [&writer](std::string_view value) {
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  };
  writer.StartArray();
  map.ForEach([&](const ManifestEntry& e) {
    writer.StartObject();
    writer.Key("n");
    text(e.n);
    writer.Key("m");
    text(e.m);
    writer.Key("p");
    text(e.p);
    writer.Key("a");
    text(e.a);
    writer.Key("f");
    writer.Int(e.f);
    writer.Key("s");
    writer.Int(e.s);
    writer.EndObject();
  });
  writer.EndArray();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace VardelEngine
