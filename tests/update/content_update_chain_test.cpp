// The content update chain's places and retry rules, without a disk: every
// step keeps each file in exactly one place, a file fails five times
// before the player is asked, a failed write asks at once and is no
// attempt, and its Retry starts every file again from its first attempt.
#include "update/content_update_chain.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace {

using VardelEngine::ContentUpdateChain;
using State = ContentUpdateChain::State;
using After = ContentUpdateChain::AfterFailure;

std::shared_ptr<VardelEngine::UnpackAssetsData> File(const std::string& p, std::int32_t s = 10) {
  return std::make_shared<VardelEngine::UnpackAssetsData>(VardelEngine::UnpackAssetsData{p, "m", p, "", 1, s});
}

class ContentUpdateChainTest : public ::testing::Test {
 protected:
  ContentUpdateChainTest() : a_(File("ab/a")), b_(File("ab/b")), c_(File("ab/c")) {
    chain_.Begin({a_, b_, c_}, 4, false);
  }
  // What a caller sees after each step.
  void ExpectPlaces(std::size_t queued, std::size_t inFlight, std::size_t held) const {
    EXPECT_TRUE(chain_.CountsAddUp());
    EXPECT_EQ(chain_.queue().size(), queued);
    EXPECT_EQ(chain_.inFlight().size(), inFlight);
    EXPECT_EQ(chain_.held(), held);
  }

  ContentUpdateChain chain_;
  std::shared_ptr<VardelEngine::UnpackAssetsData> a_, b_, c_;
};

TEST_F(ContentUpdateChainTest, AFileFailsFiveTimesAlternatingServersBeforeThePlayerIsAsked) {
  std::vector<std::int32_t> attempts;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(chain_.TakeNext(), a_) << "attempt " << i;
    attempts.push_back(chain_.AttemptsOf("ab/a"));
    EXPECT_EQ(chain_.TakeNext(), nullptr) << "a second file in flight";
    const After after = chain_.FetchFailed(a_);
    EXPECT_EQ(after, i < 4 ? After::RetryNow : After::AskPlayer);
    ExpectPlaces(i < 4 ? 3 : 2, 0, i < 4 ? 0 : 1);
  }
  // Odd counts go to the second server: the second and fourth attempts.
  EXPECT_EQ(attempts, (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(chain_.state(), State::AskingRetry);
  EXPECT_EQ(chain_.TakeNext(), nullptr) << "a download while the dialog is open";

  chain_.Resume();
  EXPECT_EQ(chain_.state(), State::Running);
  ASSERT_EQ(chain_.TakeNext(), a_);
  EXPECT_EQ(chain_.AttemptsOf("ab/a"), 0) << "the retry starts from the first server";
  ExpectPlaces(2, 1, 0);
}

TEST_F(ContentUpdateChainTest, AFailedWriteIsNoAttemptAndAsksAtOnce) {
  ASSERT_EQ(chain_.TakeNext(), a_);
  EXPECT_TRUE(chain_.StoreFailed(a_, "/cache/ab/a", nullptr, "cannot write: No space left on device"));
  EXPECT_EQ(chain_.state(), State::AskingStorage);
  EXPECT_EQ(chain_.storageError(), "cannot write: No space left on device");
  EXPECT_EQ(chain_.AttemptsOf("ab/a"), 0);
  ExpectPlaces(2, 0, 1);
  chain_.Resume();
  // Without its bytes the file is fetched again, first.
  EXPECT_EQ(chain_.TakeNext(), a_);
  ExpectPlaces(2, 1, 0);
}

TEST_F(ContentUpdateChainTest, AFileTakenOutOfTurnWaitsLikeAnyOther) {
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(chain_.TakeNext(), a_);
    chain_.FetchFailed(a_);
  }
  ASSERT_EQ(chain_.state(), State::AskingRetry);
  EXPECT_FALSE(chain_.Take(b_)) << "a download while the dialog is open";
  chain_.Resume();
  ASSERT_TRUE(chain_.Take(c_));
  EXPECT_FALSE(chain_.Take(b_)) << "a second file in flight";
  EXPECT_FALSE(chain_.Take(c_)) << "a file that is not queued";
  EXPECT_EQ(chain_.queue(), (std::deque<std::shared_ptr<VardelEngine::UnpackAssetsData>>{a_, b_}));
  ExpectPlaces(2, 1, 0);
}

TEST_F(ContentUpdateChainTest, ACompletionOfAFileNotInFlightChangesNothing) {
  ASSERT_EQ(chain_.TakeNext(), a_);
  const auto stranger = File("ab/a");  // same path, another record
  EXPECT_FALSE(chain_.Fetched(stranger, "/cache/ab/a", nullptr));
  EXPECT_FALSE(chain_.Placed(b_, "/cache/ab/b"));
  EXPECT_EQ(chain_.FetchFailed(c_), After::JoinDialog);
  EXPECT_FALSE(chain_.StoreFailed(c_, "/cache/ab/c", nullptr, "error"));
  EXPECT_EQ(chain_.AttemptsOf("ab/c"), 0);
  EXPECT_EQ(chain_.state(), State::Running);
  ExpectPlaces(2, 1, 0);
}

// Several in flight: each failure is that file's own attempt, goes back to
// the front and may start again at once; the others fly on meanwhile.
TEST_F(ContentUpdateChainTest, WithRoomForTwoEachFileCountsItsOwnAttempts) {
  ContentUpdateChain chain;
  const auto x = File("ab/x"), y = File("ab/y"), z = File("ab/z");
  chain.Begin({x, y, z}, 4, false, 2);
  ASSERT_EQ(chain.TakeNext(), x);
  ASSERT_EQ(chain.TakeNext(), y);
  EXPECT_EQ(chain.TakeNext(), nullptr) << "a third file in flight";
  EXPECT_EQ(chain.FetchFailed(y), After::RetryNow);
  EXPECT_EQ(chain.AttemptsOf("ab/y"), 1);
  EXPECT_EQ(chain.AttemptsOf("ab/x"), 0);
  EXPECT_EQ(chain.queue().front(), y) << "the failed file goes first";
  ASSERT_TRUE(chain.Take(y));
  EXPECT_FALSE(chain.Take(z)) << "a third file in flight";
  EXPECT_EQ(chain.FetchFailed(x), After::RetryNow);
  ASSERT_EQ(chain.TakeNext(), x);
  EXPECT_EQ(chain.AttemptsOf("ab/x"), 1);
  EXPECT_EQ(chain.AttemptsOf("ab/y"), 1);
  EXPECT_EQ(chain.inFlight(), (std::vector<std::shared_ptr<VardelEngine::UnpackAssetsData>>{y, x}));
  EXPECT_EQ(chain.queue(), (std::deque<std::shared_ptr<VardelEngine::UnpackAssetsData>>{z}));
  EXPECT_TRUE(chain.CountsAddUp());
  chain.Reset("test over");
}

TEST_F(ContentUpdateChainTest, NothingStartsBeforeThePlayerConfirms) {
  ContentUpdateChain chain;
  chain.Begin({File("ab/x", 3), File("ab/y", 4)}, 4, true);
  EXPECT_EQ(chain.state(), State::Confirming);
  EXPECT_EQ(chain.TakeNext(), nullptr);
  EXPECT_EQ(chain.bytesLeft(), 7);
  chain.Confirm();
  EXPECT_NE(chain.TakeNext(), nullptr);
  chain.Reset("test over");
  EXPECT_EQ(chain.state(), State::Idle);
  EXPECT_EQ(chain.total(), 0u);
  EXPECT_TRUE(chain.CountsAddUp());
}

}  // namespace
