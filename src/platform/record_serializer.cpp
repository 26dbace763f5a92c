/*
 * Parses the JSON text behind record reading and turns parse failures into exceptions before any
 * record is touched.
 */
#include "platform/record_serializer.h"

namespace platform {

rapidjson::Document RecordSerializer::ParseObject(std::string_view json) {
  rapidjson::Document document;
  // Iterative parsing: deeply nested input cannot exhaust the stack.
  document.Parse<rapidjson::kParseNanAndInfFlag | rapidjson::kParseIterativeFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    throw Error(std::string("JSON parse error at offset ") + std::to_string(document.GetErrorOffset()) + ": " +
                rapidjson::GetParseError_En(document.GetParseError()));
  }
  // Valid JSON such as [1] or 3 is rejected here, so callers may look up members directly.
  if (!document.IsObject()) throw Error("JSON text is not an object");
  return document;
}

}  // namespace platform
