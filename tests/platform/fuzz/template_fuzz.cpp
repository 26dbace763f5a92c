// Fuzzes template parsing and instantiation through a content bundle, the
// way templates arrive: the input is up to four templates t0..t3 separated
// by NUL bytes, packed with a texture "bg" into one bundle; t0 is loaded
// (parsing the templates its {"$asset": ...} fields name) and instantiated.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "bundle/bundle_writer.h"
#include "platform/bundle/asset_bundle.h"
#include "platform/media/texture2d.h"
#include "platform/objects/component.h"
#include "platform/objects/component_registry.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/objects/template_fields.h"
#include "platform/objects/time.h"
#include "platform/system/console_log.h"

namespace {

// Reads every field in every way a component may, and instantiates the
// templates it is given, as a panel with sub-panels would.
class FuzzPanel : public platform::Component, public platform::TemplateFieldReceiver {
 public:
  void ApplyTemplateFields(const platform::TemplateFields& fields) override {
    for (const std::string& key : fields.Keys()) {
      fields.GetString(key);
      fields.GetNumber(key);
      fields.GetInt(key);
      fields.GetBool(key);
      fields.GetJson(key);
      fields.GetGameObject(key);
      fields.GetGameObjects(key);
      fields.GetComponents<FuzzPanel>(key);
      fields.GetAsset<platform::Texture2D>(key);
      if (auto nested = fields.GetAsset<platform::Template>(key)) nested_.push_back(nested);
    }
  }
  void Awake() override {
    for (const auto& nested : nested_) nested->Instantiate(transform());
  }

 private:
  std::vector<std::shared_ptr<platform::Template>> nested_;
};

VARDEL_REGISTER_COMPONENT(FuzzPanel);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (platform::Debug::SetQuiet(true), true);
  (void)quiet;
  platform::ManualClock clock;
  platform::Player player(&clock);
  bundle::BundleWriter writer("fuzz");
  static const std::vector<std::uint8_t> png = platform::Texture2D(1, 1).EncodeToPNG();
  writer.AddAsset(platform::AssetKind::Texture, "bg", png);
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (int i = 0; i < 4 && (i == 0 || !rest.empty()); ++i) {
    const std::size_t end = rest.find('\0');
    writer.AddAsset(platform::AssetKind::Template, "t" + std::to_string(i), rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  auto bundle = platform::AssetBundle::LoadFromMemory(writer.Build());
  if (!bundle) return 0;
  if (auto root = bundle->LoadAsset<platform::Template>("t0")) {
    platform::GameObject* first = root->Instantiate();
    platform::GameObject* second = platform::Instantiate(root, first ? first->transform() : nullptr);
    if (second) platform::DestroyImmediate(second);
    if (first) platform::DestroyImmediate(first);
  }
  bundle->Unload(true);
  return 0;
}
