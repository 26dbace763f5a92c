/*
 * Parses record text within the record bounds and throws before any field of a record is touched.
 */
#include "platform/files/record_serializer.h"

#include "platform/files/bounded_json.h"

namespace platform {

rapidjson::Document RecordSerializer::ParseObject(std::string_view json) {
  rapidjson::Document document;
  // NaN and infinities are allowed because the record writer emits them.
  if (const auto refusal = ParseJson(json, DocumentKind::Record, &document, {.allowNanAndInf = true})) {
    throw Error("JSON text refused: " + *refusal);
  }
  if (!document.IsObject()) throw Error("JSON text is not an object");
  return document;
}

}  // namespace platform
