// The start-up per path, in-process against the development server: the real
// boot scene updates the sample game's content, hands over and the sample
// game runs; the failing paths end in their dialogs, whose buttons go on.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "boot/desktop_channel.h"
#include "e2e/support/boot_flow.h"
#include "platform/game_object.h"
#include "platform/transform.h"
#include "platform/ui/text.h"
#include "ui/main_comm_tip_data.h"
#include "ui/main_download_package_panel_view.h"
#include "util/file_helper.h"

namespace e2e_test {
namespace {

using VardelEngine::MainCommTipData;

bool AnyReportStartsWith(const std::vector<std::string>& records, const std::string& id) {
  for (const auto& record : records) {
    if (record.rfind(id + "\t", 0) == 0) return true;
  }
  return false;
}

TEST_F(BootFlowTest, AFreshInstallUpdatesHandsOverAndRunsTheGame) {
  StartBoot();
  ASSERT_TRUE(RunUntilGameDone()) << "the sample game did not run to its end";
  EXPECT_TRUE(Logged("SampleGame: texture 1x1"));
  EXPECT_TRUE(Logged("SampleGame: text 你好，世界"));
  EXPECT_TRUE(Logged("SampleGame: path found"));
  EXPECT_TRUE(Logged("HideLoadingpanel-------------------------"));
  EXPECT_FALSE(Logged("load unverified"));
  EXPECT_GT(ContentFilesServed(), 0);
  EXPECT_EQ(server().InitQueries().size(), 1u);
  EXPECT_EQ(std::filesystem::exists(data_ + "/cache1/ab/basegamell.assetbundle"), true);
  // The launch milestones: start, init query sent and answered, update check.
  const auto reports = server().Reports();
  for (const char* id : {"10000", "10010", "10020", "10030"}) {
    EXPECT_TRUE(AnyReportStartsWith(reports, id)) << "no report " << id;
  }
  EXPECT_FALSE(Dialog());
}

TEST_F(BootFlowTest, TheSecondStartFindsTheContentCurrentAndDownloadsNothing) {
  StartBoot();
  ASSERT_TRUE(RunUntilGameDone());
  const int first = ContentFilesServed();
  ASSERT_GT(first, 0);
  StopPlayer();
  ResetLog();

  StartBoot();
  ASSERT_TRUE(RunUntilGameDone()) << "the second start did not reach the game";
  EXPECT_EQ(ContentFilesServed(), first) << "the second start downloaded content";
  EXPECT_EQ(server().InitQueries().size(), 2u);
}

}  // namespace
}  // namespace e2e_test
