// The whole start-up in-process: the sample game built by the content
// pipeline's command line (a package tree one content version behind the
// server tree, module images signed), the development server serving it on
// 127.0.0.1, and a player running the real boot scene with the channel's
// addresses pointed at that server. Each test folder and data folder is new.
//
//   BootFlowTest: server().SetInitError("..."); StartBoot();
//   ASSERT_TRUE(RunUntil([&] { return Dialog() != nullptr; }));
//   Dialog()->MClick();
//   EXPECT_TRUE(RunUntilGameDone());
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dev_server/dev_server.h"
#include "platform/objects/application.h"
#include "platform/objects/player.h"
#include "support/log_capture.h"
#include "support/saved_settings.h"
#include "support/temp_folder.h"

class LoadDll;

namespace VardelEngine {
class MainCommTipData;
}

namespace e2e_test {

// Content versions of the sample game: the package ships the first, the
// server offers the second.
inline constexpr const char* kPackageVersion = "1.0.0.20261101";
inline constexpr const char* kServerVersion = "1.0.0.20261201";

// The init reply the development server gives: content updates on, both
// content servers, the report address; `extraSwitches` and `extraVersionInfo`
// are JSON members added to the switch list and "version_info".
std::string InitReply(const std::string& extraSwitches = "", const std::string& extraVersionInfo = "");

// Runs a command through the shell; its exit status.
int Shell(const std::string& command);

// The pipeline's trees of the sample game, built once per process.
struct SampleTrees {
  std::string root;
  std::string server;       // signed with `publicKey`'s key
  std::string package;      // content version kPackageVersion
  std::string publicKey;    // 64 hex digits
  std::string otherServer;  // the same content, its images signed with another key
  std::string demoPackage;  // the package of a demonstration build (debug lines logged)
};
const SampleTrees& Trees();

class BootFlowTest : public ::testing::Test {
 protected:
  BootFlowTest();
  ~BootFlowTest() override;

  dev_server::DevServer& server() { return *server_; }
  // A new player on the same data folder, running the boot scene.
  void StartBoot();
  // Ends the player as a kill would (no quit notification).
  void StopPlayer();
  bool RunUntil(const std::function<bool()>& done, double seconds = 30);
  // Until the sample game has run to its end and asked to quit.
  bool RunUntilGameDone(double seconds = 60);
  bool Logged(const std::string& fragment) const { return log_->Contains(fragment); }
  std::size_t LoggedCount(const std::string& fragment) const { return log_->Count(fragment); }
  // Forgets the lines logged so far.
  void ResetLog() {
    log_.reset();
    log_ = std::make_unique<test_support::ScopedLogCapture>();
  }

  // The newest open dialog, or null.
  VardelEngine::MainCommTipData* Dialog() const;
  static std::string Title(VardelEngine::MainCommTipData* dialog);
  static std::string Message(VardelEngine::MainCommTipData* dialog);
  // Files the two content servers sent (the update list and version excluded).
  int ContentFilesServed() const;

  test_support::SavedSettings settings_;  // first: restored after everything else
  test_support::TempFolder temp_{"e2e"};
  std::string data_;
  platform::ApplicationConfig saved_;
  std::unique_ptr<dev_server::DevServer> server_;
  std::unique_ptr<platform::Player> player_;
  LoadDll* boot_ = nullptr;
  std::unique_ptr<test_support::ScopedLogCapture> log_ = std::make_unique<test_support::ScopedLogCapture>();
};

}  // namespace e2e_test
