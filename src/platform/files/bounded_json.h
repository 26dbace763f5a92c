// JSON with bounds: every document the player reads is parsed without
// recursion, refused past the nesting depth of the document limits and past
// the size limit of its kind; JsonText() writes a value without recursion.
//
//   rapidjson::Document doc;
//   if (const auto refusal = platform::ParseJson(text, platform::DocumentKind::InitReply, &doc)) {
//     LoggerHelper::Error("init reply refused: " + *refusal);
//   }
//   std::string again = platform::JsonText(doc);
//
// Thread-safety: reentrant; reads the limits of the current player.
#pragma once

#include <rapidjson/document.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/files/document_limits.h"
#include "platform/system/export.h"

namespace platform {

struct VARDEL_API JsonParseOptions {
  bool allowNanAndInf = false;  // NaN and Infinity as numbers (the record serializer writes them)
  bool stopWhenDone = false;    // text after the first value is not an error
};

// Nullopt when `text` parsed into `document`; otherwise why it was refused
// (too long, too deep, or the offset and reason of a syntax error), and
// `document` holds null.
std::optional<std::string> ParseJson(std::string_view text, DocumentKind kind, rapidjson::Document* document,
                                     JsonParseOptions options = {});

// The compact JSON text of `value`, written from an explicit stack.
VARDEL_API std::string JsonText(const rapidjson::Value& value);

}  // namespace platform
