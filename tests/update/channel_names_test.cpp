// The channel's file names cost a bridge call each (a JNI call on a phone):
// they are asked once per cache folder, and recording nothing asks nothing.
#include <gtest/gtest.h>

#include <string>

#include "platform/java/desktop_java_backend.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

class ChannelNamesTest : public UpdateFixture {
 protected:
  ChannelNamesTest() {
    EXPECT_TRUE(RunLocalPhase());  // the bridge's own answers are in place after its first use
    earlier_ = platform::DesktopJavaBackend::SetAnswer(kAgent, "getSdkInfo", [this](const platform::JavaCall& call) {
      ++asked_;
      return earlier_ ? earlier_(call) : platform::JavaValue{};
    });
  }
  ~ChannelNamesTest() override { platform::DesktopJavaBackend::SetAnswer(kAgent, "getSdkInfo", earlier_); }

  static constexpr const char* kAgent = "com.zad.channel.ChannelAgent";
  platform::DesktopJavaBackend::Answer earlier_;
  int asked_ = 0;
};

TEST_F(ChannelNamesTest, TheJournalPathIsResolvedOncePerCacheFolder) {
  const std::string first = assets().CacheJournalPath();
  for (int frame = 0; frame < 100; ++frame) {
    assets().SetLocalUnpackAssetsData(std::vector<std::shared_ptr<VardelEngine::UnpackAssetsData>>{});
    EXPECT_EQ(assets().CacheJournalPath(), first);
  }
  EXPECT_EQ(asked_, 0) << "the local phase had asked already";

  VardelEngine::AssetsManager::SetAssetsCacheDir("1.0.0.20261207");
  assets().SetLocalUnpackAssetsData(std::vector<std::shared_ptr<VardelEngine::UnpackAssetsData>>{});
  EXPECT_EQ(asked_, 0) << "nothing to record";
  for (int frame = 0; frame < 100; ++frame) EXPECT_EQ(assets().CacheJournalPath(), first);
  EXPECT_EQ(asked_, 1);
}

}  // namespace
}  // namespace update_test
