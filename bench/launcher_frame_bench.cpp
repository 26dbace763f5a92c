// One frame of the loading screen (background, bar with its glow, status
// text) through each front end: the terminal front end drawing an 80 x 24
// screen to /dev/null (target <= 1 ms) and the window front end drawing and
// presenting 1280 x 720 (target <= 4 ms; needs an X display, such as Xvfb).
// The player's own frame (the bar's tween, the dots) runs outside the timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/msg_dispatch.h"
#include "loader/launcher_data.h"
#include "loader/loader.h"
#include "platform/frontend/terminal_front_end.h"
#include "platform/objects/application.h"
#include "platform/objects/game_object.h"
#include "platform/objects/player.h"
#include "platform/objects/template.h"
#include "platform/ui/screen.h"
#include "support/temp_folder.h"
#include "ui/launcher_resources.h"
#include "util/main_local_msg_type.h"
#if VARDEL_WITH_WINDOW
#include "platform/frontend/window_front_end.h"
#endif

namespace {

// The loading screen on a running player, the way the launcher shows it.
class LoadingScreen {
 public:
  LoadingScreen() : player_(&clock_) {
    VardelEngine::Loader::Instance().Init(cache_.path(), false);
    platform::ApplicationConfig config = platform::Application::config();
    // The built-in resources sit beside the player, in build/<preset>/app.
    config.dataPath = (std::filesystem::canonical("/proc/self/exe").parent_path() / "app").string();
    platform::Application::Configure(config);
    platform::Screen::SetResolution(1280, 720);
    VardelEngine::LauncherData* launcher = VardelEngine::LauncherData::Current();
    launcher->progressAllowed = true;
    launcher->texts["Get_Version_Info"] = "正在获取版本信息.";
    auto ui = VardelEngine::LauncherResources::LoadTemplate("LauncherUI");
    auto panel = VardelEngine::LauncherResources::LoadTemplate("UpdateLoadingPanel");
    ok_ = ui && panel;
    if (!ok_) return;
    platform::GameObject* canvas = ui->Instantiate();
    panel->Instantiate(canvas->transform())->SetActive(true);
    VardelEngine::MsgDispatch::SendMsg(VardelEngine::MsgId{VardelEngine::MainLocalMsgType::UPDATE_LOADING_TIP},
                                       std::string("正在下载资源 1.2MB/3.5MB"));
    Frame();
  }
  bool ok() const { return ok_; }
  platform::Player& player() { return player_; }
  void Frame() {
    clock_.Advance(1.0 / 60);
    player_.Tick();
  }

 private:
  test_support::TempFolder cache_{"frame-bench"};
  platform::ManualClock clock_;
  platform::Player player_;
  bool ok_ = false;
};

void BM_TerminalFrame(benchmark::State& state) {
  LoadingScreen screen;
  if (!screen.ok()) {
    state.SkipWithError("no built-in resources");
    return;
  }
  const int devNull = ::open("/dev/null", O_WRONLY);
  platform::TerminalFrontEnd::Options options;
  options.inputFd = -1;
  options.outputFd = devNull;
  options.answers = "";
  options.columns = 80;
  options.rows = 24;
  platform::TerminalFrontEnd front(screen.player(), options, platform::AnswerRules());
  for (auto _ : state) {
    state.PauseTiming();
    screen.Frame();
    state.ResumeTiming();
    front.Step();
  }
  ::close(devNull);
}
BENCHMARK(BM_TerminalFrame)->Unit(benchmark::kMicrosecond);

#if VARDEL_WITH_WINDOW
void BM_WindowFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  LoadingScreen screen;
  std::string error;
  auto* front = screen.ok() ? platform::WindowFrontEnd::Install(screen.player(), {}, &error) : nullptr;
  if (!front) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  screen.player().RemoveFrameSystem(front);  // stepped here only
  screen.Frame();
  for (auto _ : state) {
    state.PauseTiming();
    screen.Frame();
    state.ResumeTiming();
    front->Step();
  }
}
BENCHMARK(BM_WindowFrame)->Unit(benchmark::kMicrosecond);

// The floor under the window frame: clearing and presenting an empty
// 1280 x 720 window (the X server's part of every frame).
void BM_WindowEmptyFrame(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no X display");
    return;
  }
  platform::ManualClock clock;
  platform::Player player(&clock);
  std::string error;
  auto* front = platform::WindowFrontEnd::Install(player, {}, &error);
  if (!front) {
    state.SkipWithError(("no window: " + error).c_str());
    return;
  }
  player.RemoveFrameSystem(front);
  for (auto _ : state) front->Step();
}
BENCHMARK(BM_WindowEmptyFrame)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace

BENCHMARK_MAIN();
