#include "platform/bundle/resources.h"

#include "platform/bundle/asset_bundle.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "platform/system/main_thread.h"

namespace platform {
namespace {

struct Builtin {
  std::string path;
  std::shared_ptr<AssetBundle> bundle;
};

Builtin& builtin() {
  static Builtin instance;
  return instance;
}

}  // namespace

std::string Resources::BuiltinBundlePath() {
  VARDEL_MAIN_THREAD_ONLY();
  return Application::dataPath() + "/" + kBuiltinBundleName;
}

std::shared_ptr<Object> Resources::Load(std::string_view name) {
  VARDEL_MAIN_THREAD_ONLY();
  Builtin& state = builtin();
  const std::string path = BuiltinBundlePath();
  if (!state.bundle || state.path != path) {
    state.path = path;
    state.bundle = AssetBundle::LoadFromFile(path);
  }
  if (!state.bundle) return nullptr;
  auto asset = state.bundle->LoadAsset(name);
  if (!asset) Debug::LogError("Resources: no built-in asset named " + std::string(name) + " in " + path);
  return asset;
}

void Resources::UnloadAll() {
  VARDEL_MAIN_THREAD_ONLY();
  Builtin& state = builtin();
  if (state.bundle) state.bundle->Unload(false);
  state = Builtin{};
}

}  // namespace platform
