/*
 * Sets up a launcher for each test and moves it by hand. The constructor puts cache and saved data
 * in a temporary folder, fills in the package's texts and the hooks, and builds the canvas under
 * which later templates are made. Tests then advance a simulated clock frame by frame, or run
 * frames until some condition holds, and look at the result through the draw list or a label's
 * path.
 */
#include "ui/support/launcher_fixture.h"

#include <chrono>

#include "content_pipeline/content_pipeline.h"
#include "loader/launcher_data.h"
#include "loader/loader.h"
#include "platform/bundle/resources.h"
#include "platform/http/http_client.h"
#include "platform/objects/game_object.h"
#include "platform/objects/template.h"
#include "platform/ui/screen.h"
#include "platform/ui/text.h"
#include "ui/launcher_hooks.h"
#include "ui/launcher_resources.h"

namespace ui_test {

// The package's texts, as the content pipeline writes them.
const std::map<std::string, std::string> kTexts(content_pipeline::PreloadTexts().begin(),
                                                content_pipeline::PreloadTexts().end());

// at() throws for an unknown key, so a misspelt one cannot pass as an empty text.
std::string T(const std::string& key) { return kTexts.at(key); }

LauncherFixture::LauncherFixture() {
  VardelEngine::Loader::Instance().Init(temp_.path() + "/cache", false);
  platform::ApplicationConfig config = saved_;
  config.dataPath = VARDEL_RESOURCES_DIR;
  config.persistentDataPath = temp_.path();
  platform::Application::Configure(config);
  platform::Screen::SetResolution(1280, 720);
  for (const auto& [key, text] : kTexts) VardelEngine::LauncherData::Current()->texts[key] = text;
  allowProgress_ = true;
  VardelEngine::LauncherHooks* hooks = VardelEngine::LauncherHooks::Of();
  hooks->loadingPictureUrl = [this] { return "file://" + temp_.path() + "/no-update.jpg"; };
  // canvas_ is still null during this call, so the first template gets no parent; those made later
  // go under it.
  canvas_ = Instantiate("LauncherUI");
  hooks->launcherCanvas = [this] { return canvas_->transform(); };
}

LauncherFixture::~LauncherFixture() {
  platform::Resources::UnloadAll();
  platform::Application::Configure(saved_);
  platform::Screen::SetResolution(1280, 720);
}

void LauncherFixture::Frame(double seconds) {
  // The clock moves first, so the tick already sees the new time.
  clock_.Advance(seconds);
  player_.Tick();
}

void LauncherFixture::Frames(int count, double seconds) {
  for (int i = 0; i < count; ++i) Frame(seconds);
}

bool LauncherFixture::RunUntil(const std::function<bool()>& done, double seconds) {
  // The limit is 10 s of real time, as transfers do not follow the simulated clock.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    Frame(seconds);
    if (auto* client = platform::HttpClient::Current(); client && client->HasPendingWork()) client->WaitForWork(0.002);
  }
  return true;
}

platform::GameObject* LauncherFixture::Instantiate(const std::string& templateName) {
  auto found = VardelEngine::LauncherResources::LoadTemplate(templateName);
  EXPECT_TRUE(found) << templateName;
  if (!found) return nullptr;
  return found->Instantiate(canvas_ ? canvas_->transform() : nullptr);
}

platform::DrawList LauncherFixture::Draw() { return platform::BuildDrawList(player_.scene()); }

// Null when the path leads nowhere or the object there has no Text.
platform::Text* LauncherFixture::Label(platform::GameObject* root, const std::string& path) {
  platform::Transform* found = root->transform()->Find(path);
  return found ? found->gameObject()->GetComponent<platform::Text>() : nullptr;
}

}  // namespace ui_test
