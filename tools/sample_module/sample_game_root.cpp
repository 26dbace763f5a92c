// The sample game's root component (template "ProjectRoot" names it): it
// shows the services a game module calls on. It loads a texture and a text
// through the typed loader and a navigation map, finds a path on the map,
// then hides the loading panel and asks the player to quit (0 when every
// step worked, 1 otherwise).
//
// Content it reads (logical paths): "data/CommonTex/sample.png.bytes",
// "ab/sampletext.assetbundle" (text asset) and "data/vdm/sample.navmap".
#include <fmt/format.h>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "boot/load_dll.h"
#include "bridge/recast_interface.h"
#include "loader/loaded_value.h"
#include "loader/net_load_data.h"
#include "platform/bundle/text_asset.h"
#include "platform/media/texture2d.h"
#include "platform/module/module_loader.h"
#include "platform/objects/application.h"
#include "platform/objects/component.h"
#include "platform/objects/component_registry.h"
#include "platform/system/console_log.h"

namespace {

using RecastNavMap::RecastInterface;
using VardelEngine::LoadCallback;
using VardelEngine::LoadedValue;

class SampleGameRoot : public platform::Component {
 public:
  void Start() override {
    platform::Debug::Log("SampleGame: the game started");
    auto& loads = InterSource::NetLoadData::_instance();
    loads.LoadTexture("data/CommonTex/sample.png", LoadCallback(this, &SampleGameRoot::TextureDone), {}, std::nullopt);
    loads.LoadGameAsset("sampletext", LoadCallback(this, &SampleGameRoot::TextDone), {}, std::nullopt, false, true, 5);
    loads.LoadMapVdm("sample.navmap", LoadCallback(this, &SampleGameRoot::MapDone), {});
  }

 private:
  void TextureDone(const std::any& value, const std::any&) {
    auto texture = LoadedValue::As<platform::Texture2D>(value);
    if (texture) platform::Debug::Log(fmt::format("SampleGame: texture {}x{}", texture->width(), texture->height()));
    Step(texture != nullptr);
  }
  void TextDone(const std::any& value, const std::any&) {
    auto text = LoadedValue::As<platform::TextAsset>(value);
    if (text) platform::Debug::Log("SampleGame: text " + text->text());
    Step(text != nullptr);
  }
  void MapDone(const std::any& value, const std::any&) {
    auto bytes = LoadedValue::Bytes(value);
    // The navigation library opens maps by file name.
    const std::string path = platform::Application::persistentDataPath() + "/sample.navmap";
    bool found = false;
    if (bytes) {
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
      int count = 0;
      try {
        found = RecastInterface::Init() && RecastInterface::LoadMap(1, path) &&
                RecastInterface::FindPath(1, {3, 0, 10}, {17, 0, 10});
        found = found && RecastInterface::GetPathPoly(1, count) && count > 0;
      } catch (const std::exception& e) {
        platform::Debug::LogError(std::string("SampleGame: navigation failed: ") + e.what());
        found = false;
      }
      platform::Debug::Log(fmt::format("SampleGame: path {} across {} polygons", found ? "found" : "not found", count));
    }
    Step(found);
  }
  void Step(bool ok) {
    failed_ = failed_ || !ok;
    if (++done_ < 3) return;
    if (LoadDll::_instance) LoadDll::_instance->HideLoadingpanel();
    platform::Debug::Log(failed_ ? "SampleGame: a step failed" : "SampleGame: done");
    platform::Application::Quit(failed_ ? 1 : 0);
  }

  int done_ = 0;
  bool failed_ = false;
};

}  // namespace

VARDEL_MODULE_ENTRY { platform::ComponentRegistry::Register<SampleGameRoot>("SampleGameRoot"); }
