#include "update/manifest_format.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>
#include <simdjson.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <system_error>
#include <utility>

#include "core/logger_helper.h"
#include "platform/files/data_file.h"
#include "platform/files/document_limits.h"
#include "update/record_path.h"
#include "util/file_helper.h"

namespace VardelEngine {
namespace {

namespace od = simdjson::ondemand;

// Reads the text of a string member: a view into the document when it has no
// escapes, else a decoded copy kept by `map`. Null and other kinds leave the
// view without data: a null text, written back as null.
simdjson::error_code ReadText(od::value value, ManifestMap* map, std::string_view* out) {
  std::string_view raw = value.raw_json_token();
  // Success with `out` untouched: a null or a number in a text member leaves the field empty and
  // does not fail the manifest.
  if (raw.empty() || raw.front() != '"') return simdjson::SUCCESS;
  while (!raw.empty() && raw.back() != '"') raw.remove_suffix(1);  // spaces up to the next token
  // Without a backslash the bytes between the quotes are already the text: the token "ab" has four
  // characters, and substr(1, 2) takes the inner two.
  if (raw.size() >= 2 && raw.find('\\') == std::string_view::npos) {
    *out = raw.substr(1, raw.size() - 2);
    return simdjson::SUCCESS;
  }
  // The decoded text lies in the parser's own buffer, which the next document overwrites, so it is
  // copied into memory the map keeps.
  std::string_view decoded;
  if (auto error = value.get_string().get(decoded)) return error;
  auto copy = std::make_shared<std::string>(decoded);
  *out = *copy;
  // Moving the shared pointer does not move the string, so the view stays valid. It has to be set
  // before this line, as `copy` is null afterwards.
  map->Keep(std::move(copy));
  return simdjson::SUCCESS;
}

void ReadInt(od::value value, std::int32_t* out) {
  // Another kind, a fraction or a value out of range keeps the 0.
  std::int64_t number = 0;
  // The error is dropped on purpose of the format rule: a bad number costs one field, not the
  // whole manifest.
  if (value.get_int64().get(number) != simdjson::SUCCESS) return;
  if (number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max()) {
    *out = static_cast<std::int32_t>(number);
  }
}

// A size is refused when it is negative or does not fit a record; another
// kind or a fraction keeps the 0.
std::optional<std::string> ReadSize(od::value value, std::int32_t* out) {
  std::int64_t number = 0;
  if (value.get_int64().get(number) != simdjson::SUCCESS) {
    // Past 64 bits, or a fraction: only one out of range is refused.
    double real = 0;
    if (value.get_double().get(real) != simdjson::SUCCESS) return std::nullopt;
    if (real < 0 || real > std::numeric_limits<std::int32_t>::max()) return "size out of range";
    return std::nullopt;
  }
  if (auto reason = UnsafeRecordSizeReason(number)) return reason;
  *out = static_cast<std::int32_t>(number);
  return std::nullopt;
}

simdjson::error_code ReadRecord(od::object object, ManifestMap* map, ManifestEntry* entry,
                                std::optional<std::string>* sizeFault) {
  for (auto field : object) {
    od::raw_json_string rawKey;
    if (auto error = field.key().get(rawKey)) return error;
    // The members are one plain letter; a key with an escape is decoded first.
    const char* key = rawKey.raw();
    char name = key[0] != '\\' && key[0] != '"' && key[1] == '"' ? key[0] : '\0';
    if (key[0] == '\\') {
      std::string_view decoded;
      if (auto error = field.unescaped_key().get(decoded)) return error;
      if (decoded.size() == 1) name = decoded[0];
    }
    od::value value;
    if (auto error = field.value().get(value)) return error;
    simdjson::error_code error = simdjson::SUCCESS;
    switch (name) {
      case 'n':
        error = ReadText(value, map, &entry->n);
        break;
      case 'm':
        error = ReadText(value, map, &entry->m);
        break;
      case 'p':
        error = ReadText(value, map, &entry->p);
        break;
      case 'a':
        error = ReadText(value, map, &entry->a);
        break;
      case 'f':
        ReadInt(value, &entry->f);
        break;
      case 's':
        *sizeFault = ReadSize(value, &entry->s);
        break;
      default:
        break;
    }
    if (error) return error;
  }
  return simdjson::SUCCESS;
}

simdjson::error_code ReadAll(od::parser& parser, const std::string& text, std::string_view who, ManifestMap* map) {
  od::document document;
  if (auto error = parser.iterate(text.data(), text.size(), text.capacity()).get(document)) return error;
  od::array array;
  if (auto error = document.get_array().get(array)) return error;
  // A record with a name, a path and a 32-digit fingerprint takes about 128
  // bytes; a list of shorter ones grows the map once or twice.
  map->Reserve(text.size() / 128);
  // Entries go in a batch at a time, which overlaps the index's memory waits.
  ManifestEntry batch[ManifestMap::kBatch];
  std::size_t batched = 0;
  for (auto element : array) {
    od::object object;
    if (auto error = element.get_object().get(object)) return error;
    ManifestEntry entry;
    std::optional<std::string> sizeFault;
    if (auto error = ReadRecord(object, map, &entry, &sizeFault)) return error;
    if (const auto reason = sizeFault ? sizeFault : UnsafeRecordPathReason(entry.p)) {
      LoggerHelper::Error(std::string(who) + "--->>record skipped, " + *reason + ": " + PrintablePath(entry.p));
      continue;
    }
    batch[batched++] = entry;
    if (batched == ManifestMap::kBatch) {
      map->SetKeptBatch(batch, batched);
      batched = 0;
    }
  }
  map->SetKeptBatch(batch, batched);
  // Past the last token the location is out of bounds; anything else trails.
  if (document.current_location().error() == simdjson::SUCCESS) return simdjson::TRAILING_CONTENT;
  return simdjson::SUCCESS;
}

}  // namespace

std::string ReadStateFileText(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (const std::size_t limit = platform::DocumentLimits::Current().MaxBytes(platform::DocumentKind::Manifest);
      !ec && size > limit) {
    LoggerHelper::Error("ReadStateFileText--->>" + path + " holds " + std::to_string(size) +
                        " bytes, more than the limit of " + std::to_string(limit) + "; read as missing");
    return {};
  }
  std::string text = platform::ReadDataFile(path, simdjson::SIMDJSON_PADDING).value_or(std::string());
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) return FileHelper::GetFileText(path);
  if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
    return FileHelper::GetFileText(path);
  }
  return text;
}

struct ManifestReader::Parser {
  od::parser parser;
};

ManifestReader::ManifestReader() : parser_(std::make_unique<Parser>()) {}
// Defined here because destroying the unique_ptr needs the complete Parser type, which the header
// only declares.
ManifestReader::~ManifestReader() = default;

bool ManifestReader::Read(std::string text, std::string_view who, ManifestMap* out, std::string* error) {
  out->Clear();
  const platform::DocumentLimits limits = platform::DocumentLimits::Current();
  const std::size_t maxBytes = limits.MaxBytes(platform::DocumentKind::Manifest);
  if (text.size() > maxBytes) {
    if (error) *error = std::to_string(text.size()) + " bytes, longer than the limit of " + std::to_string(maxBytes);
    return false;
  }
  const auto depth = static_cast<std::size_t>(std::max(limits.maxDepth, 1));
  if (parser_->parser.max_depth() != depth) {
    if (const auto code = parser_->parser.allocate(std::max<std::size_t>(text.size(), 1), depth)) {
      if (error) *error = simdjson::error_message(code);
      return false;
    }
  }
  text.reserve(text.size() + simdjson::SIMDJSON_PADDING);
  auto kept = std::make_shared<const std::string>(std::move(text));
  out->Keep(kept);
  if (const auto code = ReadAll(parser_->parser, *kept, who, out)) {
    out->Clear();
    if (error) *error = simdjson::error_message(code);
    return false;
  }
  return true;
}

bool ReadManifest(std::string text, std::string_view who, ManifestMap* out, std::string* error) {
  ManifestReader reader;
  return reader.Read(std::move(text), who, out, error);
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
    if (value.data() == nullptr) {
      writer.Null();
    } else {
      writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
    }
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
