// One start of the client through the update flow, in this process: a
// player on a hand-driven clock with the paths the boot's settings component
// computes for a data folder and a package folder (the content pipeline's
// package tree: version, manifest, channel configuration with the init
// address, launcher texts), the local phase, the launcher canvas for the
// dialogs, and the boot's finish counted. Ending the session is a kill (no
// quit notification); a new session on the same folders is the next start.
//
//   reliability_test::FlowSession session({.data = d, .package = p, .resources = r});
//   session.RunLocalPhase();
//   session.StartUpdate();
//   session.RunUntil([&] { return session.finishes() > 0 || !session.Dialogs().empty(); });
//
// One session at a time per process; main thread only.
#pragma once

#include <functional>
#include <string>

#include "update/support/launcher_flow.h"

namespace reliability_test {

struct FlowSessionOptions {
  std::string data;       // the data folder
  std::string package;    // the streaming-assets folder
  std::string resources;  // the launcher's built-in resources (resources.vbundle)
  // Where launch reports go. The default refuses at once: the built-in
  // address names a host whose lookup would hold an aborted request (and the
  // frame that aborts it) until the resolver gives up.
  std::string reportUrl = "http://127.0.0.1:1/report.php";
};

class FlowSession : public update_test::LauncherPlayer {
 public:
  explicit FlowSession(FlowSessionOptions options);

  // Runs the local phase to its callback, then puts up the launcher canvas;
  // false when the callback never came.
  bool RunLocalPhase();
  // Sends the init query, as the boot does once the channel SDK is up.
  void StartUpdate();
  // Ticks frames until `done` holds or `seconds` of real time pass. A frame
  // after one in which no transfer moved first moves the player's clock by
  // `advance` seconds, so the stall and speed rules see time pass while
  // the network is silent and none while bytes flow. With `silent`, a
  // transfer's wait counts as silence only while it holds: a server that is
  // merely slow to answer (a busy machine) moves no time.
  bool RunUntil(const std::function<bool()>& done, double seconds = 20, double advance = 0,
                const std::function<bool()>& silent = nullptr);

 private:
  std::string reportUrl_;
};

}  // namespace reliability_test
