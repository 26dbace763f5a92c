// The content update chain with its background writer on a real folder: a
// file is recorded once its write and sync are done, a failed write asks
// once however many writes fail while the dialog is open, the dialog's
// Retry writes the kept bytes again, and a write already on its way when
// the player pressed Retry that fails afterwards is part of that retry.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/files/atomic_file_fault.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "update/content_update_chain.h"

namespace {

using VardelEngine::ContentUpdateChain;
using State = ContentUpdateChain::State;

std::shared_ptr<VardelEngine::UnpackAssetsData> File(const std::string& p, std::int32_t s) {
  return std::make_shared<VardelEngine::UnpackAssetsData>(VardelEngine::UnpackAssetsData{p, "m", p, "", 1, s});
}

ContentUpdateChain::Bytes Bytes(const std::string& text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

class ContentUpdateChainThreadsTest : public ::testing::Test {
 protected:
  ~ContentUpdateChainThreadsTest() override {
    if (!releasedOnce_) release_.set_value();
    chain_.Reset("test over");  // the writer stops before the hook goes
    platform::SetAtomicFileFault(nullptr);
  }
  void Release() {
    releasedOnce_ = true;
    release_.set_value();
  }
  std::string Path(const std::string& p) const { return folder_.path() + "/" + p; }

  // Settles until `done` holds (the writer runs on its own thread); every
  // round keeps each file in one place. Returns whether any settle asked
  // for the storage dialog.
  bool SettleUntil(const std::function<bool()>& done) {
    bool asked = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline) {
      const ContentUpdateChain::Settled settled = chain_.Settle();
      asked = asked || settled.askStorage;
      EXPECT_TRUE(chain_.CountsAddUp());
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(done()) << "the writer never answered";
    return asked;
  }

  test_support::TempFolder folder_{"update-chain"};
  // What the fault hooks see, on the writer's thread.
  std::atomic<bool> healed_{false};
  std::atomic<int> writes_{0};
  std::promise<void> release_;
  bool releasedOnce_ = false;
  ContentUpdateChain chain_;
};

TEST_F(ContentUpdateChainThreadsTest, AFileIsRecordedOnceItsBytesAreOnDisk) {
  const auto a = File("a.bin", 3);
  chain_.Begin({a}, 4, false);
  ASSERT_EQ(chain_.TakeNext(), a);
  ASSERT_TRUE(chain_.Fetched(a, Path("a.bin"), Bytes("abc")));
  EXPECT_EQ(chain_.waiting(), 1u);
  EXPECT_FALSE(SettleUntil([this] { return chain_.recorded() == 1; }));
  EXPECT_TRUE(chain_.finished());
  EXPECT_EQ(chain_.recordedBytes(), 3);
  EXPECT_EQ(test_support::ReadFile(Path("a.bin")), "abc");
}

TEST_F(ContentUpdateChainThreadsTest, WritesFailingWhileTheDialogIsOpenAskOnceAndTheRetryWritesThemAgain) {
  platform::SetAtomicFileFault([this](platform::AtomicFileStep step) {
    return step == platform::AtomicFileStep::Write && !healed_ ? ENOSPC : 0;
  });
  const auto a = File("a.bin", 3);
  const auto b = File("b.bin", 4);
  const auto c = File("c.bin", 5);
  chain_.Begin({a, b, c}, 4, false);
  ASSERT_EQ(chain_.TakeNext(), a);
  ASSERT_TRUE(chain_.Fetched(a, Path("a.bin"), Bytes("aaa")));
  ASSERT_EQ(chain_.TakeNext(), b);  // the next download while a goes to disk
  EXPECT_TRUE(SettleUntil([this] { return chain_.held() == 1; }));
  EXPECT_EQ(chain_.state(), State::AskingStorage);
  EXPECT_EQ(chain_.bytesLeft(), 12);
  ASSERT_TRUE(chain_.Fetched(b, Path("b.bin"), Bytes("bbbb")));
  EXPECT_FALSE(SettleUntil([this] { return chain_.held() == 2; })) << "a second dialog for the same disk";
  EXPECT_EQ(chain_.TakeNext(), nullptr);
  EXPECT_EQ(chain_.recorded(), 0u);

  healed_ = true;
  chain_.Resume();
  // Both written again from memory, c fetched as usual.
  ASSERT_EQ(chain_.TakeNext(), c);
  ASSERT_TRUE(chain_.Fetched(c, Path("c.bin"), Bytes("ccccc")));
  EXPECT_FALSE(SettleUntil([this] { return chain_.recorded() == 3; }));
  EXPECT_TRUE(chain_.finished());
  EXPECT_EQ(test_support::ReadFile(Path("a.bin")), "aaa");
  EXPECT_EQ(test_support::ReadFile(Path("b.bin")), "bbbb");
}

TEST_F(ContentUpdateChainThreadsTest, AWriteOnItsWayWhenRetryWasPressedIsPartOfThatRetry) {
  std::shared_future<void> released = release_.get_future().share();
  platform::SetAtomicFileFault([this, released](platform::AtomicFileStep step) {
    if (step != platform::AtomicFileStep::Write || ++writes_ > 1) return 0;
    released.wait();  // the first write hangs until the player has pressed Retry
    return EIO;
  });
  const auto a = File("a.bin", 3);
  const auto b = File("b.bin", 4);
  chain_.Begin({a, b}, 4, false);
  ASSERT_EQ(chain_.TakeNext(), a);
  ASSERT_TRUE(chain_.Fetched(a, Path("a.bin"), Bytes("aaa")));
  // b fails its five downloads meanwhile: the player is asked and retries.
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(chain_.TakeNext(), b);
    chain_.FetchFailed(b);
  }
  ASSERT_EQ(chain_.state(), State::AskingRetry);
  chain_.Resume();
  Release();
  EXPECT_FALSE(SettleUntil([this] { return writes_ >= 2 && chain_.waiting() == 0; })) << "asked again at once";
  EXPECT_EQ(chain_.state(), State::Running);
  EXPECT_EQ(chain_.recorded(), 1u);
  EXPECT_EQ(test_support::ReadFile(Path("a.bin")), "aaa");
}

}  // namespace
