// Feeds arbitrary text to the JSON getters, the record serializer and Base64:
// malformed input gives defaults or the documented exceptions, nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/files/record_serializer.h"
#include "platform/system/console_log.h"
#include "util/base64.h"
#include "util/client_config_data.h"
#include "util/json_helper.h"
#include "util/vok_json_util.h"

namespace {
// Gives the serializer an integer, a string and an array to fill from the fuzzed text.
struct Record {
  int id = 0;
  std::string name;
  std::vector<double> values;
  template <class V>
  void VisitFields(V& v) {
    v("id", id);
    v("name", name);
    v("values", values);
  }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A static initialiser runs once per process, so logging is silenced before the first input and
  // the call is not repeated for later ones.
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto doc = VardelEngine::VokJsonUtil::Parse(text)) {
    // The root can be any JSON kind that parses, so the getters must also cope with a root that
    // has no keys.
    const rapidjson::Value* root = &*doc;
    for (const char* key : {"code", "data", "name", "list"}) {
      VardelEngine::VokJsonUtil::GetInt(root, key, -1);
      VardelEngine::VokJsonUtil::GetLong(root, key);
      VardelEngine::VokJsonUtil::GetFloat(root, key);
      VardelEngine::JsonCastHelper::JsonDataGetInt(root, key);
      VardelEngine::JsonCastHelper::JsonDataGetBool(root, key);
      // The inner result is passed on unchecked, so GetString also meets whatever an absent key
      // produces.
      VardelEngine::VokJsonUtil::GetString(VardelEngine::JsonCastHelper::JsonDataGetData(root, key), key);
    }
  }
  try {
    platform::RecordSerializer::FromJson<VardelEngine::ClientConfigData>(text);
    VardelEngine::JsonHelper::FromJson<Record>(text);
  } catch (const platform::RecordSerializer::Error&) {
  }
  // A separate handler lets Base64 run even when the same text was rejected as JSON.
  try {
    VardelEngine::Base64::DecodeBase64(text);
  } catch (const VardelEngine::Base64::FormatError&) {
  }
  return 0;
}
