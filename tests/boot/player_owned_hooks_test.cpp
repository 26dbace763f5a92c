// What the boot lends the lower layers and what the launcher caches belong
// to the running player: a second player (a second run of the application in
// the same process, as tests make) starts with none of the first's.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "boot/load_dll.h"
#include "bridge/game_sdk_manager.h"
#include "core/event_system.h"
#include "loader/asset_path_resolver.h"
#include "loader/launcher_data.h"
#include "loader/loader.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "support/quiet_test_log.h"
#include "ui/launcher_hooks.h"
#include "ui/main_tip_manager.h"
#include "update/download_package_manager.h"
#include "update/game_http_manager.h"

namespace {

using VardelEngine::LauncherData;
using VardelEngine::LauncherHooks;

class FixedResolver : public VardelEngine::AssetPathResolver {
 public:
  Resolution CheckAssetUrl(const std::string& /*path*/) override { return {}; }
  std::string ForceParsePathIngoreServer(const std::string& path) override { return path; }
  void SetLocalUnpackAssetsData(const std::shared_ptr<VardelEngine::UnpackAssetsData>& /*record*/) override {}
};

std::shared_ptr<platform::Template> SomeTemplate(const std::string& name) {
  std::string error;
  return platform::Template::Parse(name, R"({"name": ")" + name + "\"}", nullptr, &error);
}

// Each thing a run leaves behind, and how to see it.
struct Trace {
  const char* name;
  std::function<bool()> seen;
};

const Trace kTraces[] = {
    {"open-loading-panel hook", [] { return bool(GameSdkManager::Hooks()->openLoadingPanel); }},
    {"update finish hook", [] { return bool(VardelEngine::GameHttpManager::Hooks()->updateFinish); }},
    {"demonstration switch hook", [] { return bool(VardelEngine::GameHttpManager::Hooks()->setDemoBuild); }},
    {"launcher canvas hook", [] { return bool(LauncherHooks::Of()->launcherCanvas); }},
    {"loading picture hook", [] { return bool(LauncherHooks::Of()->loadingPictureUrl); }},
    {"built-in texts warning", [] { return LauncherHooks::Of()->fallbackWarned; }},
    {"event failure logger", [] { return bool(VardelEngine::EventSystem<std::string>::logger()->write); }},
    {"carrier network probe", [] { return VardelEngine::Loader::Probe()->isCarrierDataNetwork(); }},
    {"asset path resolver", [] { return VardelEngine::AssetPathResolver::Current() != nullptr; }},
    {"tip dialog template", [] { return bool(VardelEngine::MainTipManager::GetInstance()->tippanelTemplate); }},
    {"package panel template",
     [] { return bool(VardelEngine::DownloadPackageManager::GetInstance()->DownloadPackagePanel); }},
    {"preload texts", [] { return !LauncherData::Current()->texts.empty(); }},
    {"progress switch", [] { return LauncherData::Current()->progressAllowed; }},
};

class PlayerOwnedHooksTest : public ::testing::Test {
 protected:
  // Everything a booted run sets, as the boot, the update service and the
  // game logic would.
  static void LeaveTraces() {
    platform::GameObject::New("Boot")->AddComponent<LoadDll>();
    LauncherHooks::Of()->loadingPictureUrl = [] { return std::string("file:///nowhere/update.jpg"); };
    (void)LauncherHooks::Text("No_Such_Key");
    VardelEngine::EventSystem<std::string>::logger()->write = [](const std::string&) {};
    VardelEngine::Loader::Probe()->isCarrierDataNetwork = [] { return true; };
    VardelEngine::AssetPathResolver::Register(std::make_shared<FixedResolver>());
    VardelEngine::MainTipManager::GetInstance()->tippanelTemplate = SomeTemplate("tippanel");
    VardelEngine::DownloadPackageManager::GetInstance()->DownloadPackagePanel = SomeTemplate("DownloadPackagePanel");
    LauncherData::Current()->texts["Title_Tip"] = "公告";
    LauncherData::Current()->progressAllowed = true;
  }

  test_support::QuietTestLog quiet_;
  platform::ManualClock clock_;
};

TEST_F(PlayerOwnedHooksTest, ASecondPlayerSharesNothingWithTheFirst) {
  {
    platform::Player first(&clock_);
    LeaveTraces();
    for (const Trace& trace : kTraces) EXPECT_TRUE(trace.seen()) << trace.name << " was not set by the first run";
  }
  platform::Player second(&clock_);
  for (const Trace& trace : kTraces) EXPECT_FALSE(trace.seen()) << trace.name << " came over from the first run";
  EXPECT_EQ(LauncherHooks::Text("Title_Tip"), "提示") << "the built-in text, not the first run's";
}

// The boot's own hooks go with the boot component, while the player runs on.
TEST_F(PlayerOwnedHooksTest, TheBootsHooksGoWithTheBoot) {
  platform::Player player(&clock_);
  platform::GameObject* boot = platform::GameObject::New("Boot");
  boot->AddComponent<LoadDll>();
  ASSERT_TRUE(GameSdkManager::Hooks()->openLoadingPanel);
  platform::DestroyImmediate(boot);
  EXPECT_FALSE(GameSdkManager::Hooks()->openLoadingPanel);
  EXPECT_FALSE(VardelEngine::GameHttpManager::Hooks()->updateFinish);
  EXPECT_FALSE(VardelEngine::GameHttpManager::Hooks()->setDemoBuild);
  EXPECT_FALSE(LauncherHooks::Of()->launcherCanvas);
}

}  // namespace
