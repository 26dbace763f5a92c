#include "interrupt_watch.h"

#include <signal.h>

#include <memory>

#include "platform/objects/player.h"
#include "platform/system/console_log.h"

namespace vardel::player {
namespace {

volatile sig_atomic_t interrupted = 0;
struct sigaction previousInt {};
struct sigaction previousTerm {};

void OnSignal(int signal) {
  if (!interrupted) {
    interrupted = signal;
    return;
  }
  // Asked twice: the frame that would end the run is not coming.
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
  ::raise(signal);
}

}  // namespace

InterruptWatch* InterruptWatch::Install(platform::Player& player, std::function<std::string()> progress) {
  std::unique_ptr<InterruptWatch> watch(new InterruptWatch(player, std::move(progress)));
  interrupted = 0;
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait in progress returns, so the frame comes soon.
  action.sa_flags = 0;
  ::sigaction(SIGINT, &action, &previousInt);
  ::sigaction(SIGTERM, &action, &previousTerm);
  return static_cast<InterruptWatch*>(player.AdoptFrameSystem(std::move(watch)));
}

InterruptWatch::InterruptWatch(platform::Player& player, std::function<std::string()> progress)
    : player_(player), progress_(std::move(progress)) {}

InterruptWatch::~InterruptWatch() {
  ::sigaction(SIGINT, &previousInt, nullptr);
  ::sigaction(SIGTERM, &previousTerm, nullptr);
}

void InterruptWatch::Step() {
  if (!interrupted || line_) return;
  line_ = std::string(interrupted == SIGTERM ? "terminated" : "interrupted") + ": " +
          (progress_ ? progress_() : std::string("no update in progress"));
  platform::Debug::LogWarning(*line_);
  player_.RequestQuit(kExitCode);
}

}  // namespace vardel::player
