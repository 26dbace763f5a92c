// BackgroundWriter from several threads at once: every write lands and its
// ticket comes true after a shared sync, a failed write or sync fails exactly
// the tickets it covered, and the owner's destruction never waits for more
// than the job under way.
#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/files/background_writer.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

// Polls Check until the ticket has a verdict, good or bad. The deadline turns a ticket that never
// settles into nullopt, so a test fails instead of hanging.
std::optional<BackgroundWriter::Verdict> Await(const BackgroundWriter& writer, BackgroundWriter::Ticket ticket) {
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (auto verdict = writer.Check(ticket)) return verdict;
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// The bytes are shared and constant, so a queued job can keep them after the caller's string is
// gone.
BackgroundWriter::Bytes Bytes(const std::string& text) {
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

class BackgroundWriterThreadsTest : public ::testing::Test {
 protected:
  // The hook is process-wide and captures locals of the test body by reference, so it must not
  // stay set for the next test.
  void TearDown() override { SetAtomicFileFault(nullptr); }
  test_support::TempFolder folder_;
};

TEST_F(BackgroundWriterThreadsTest, WritesFromManyThreadsAllLandAndShareFewSyncs) {
  std::atomic<int> syncs{0};  // files and folders
  // The hook returns 0 to let a step go ahead or an errno value to make it fail. This one only
  // counts.
  SetAtomicFileFault([&](AtomicFileStep step) {
    if (step == AtomicFileStep::BatchSync) ++syncs;
    return 0;
  });
  {
    BackgroundWriter writer;
    std::vector<std::thread> threads;
    std::vector<std::vector<BackgroundWriter::Ticket>> tickets(4);
    for (int t = 0; t < 4; ++t) {
      // The outer vector has its four entries before the threads start and never grows, so each
      // thread can append to its own entry without a lock.
      threads.emplace_back([&, t] {
        for (int i = 0; i < 100; ++i) {
          const std::string name = std::to_string(t) + "-" + std::to_string(i);
          // Odd ones: a file written here, then handed over for its sync.
          const std::string path = folder_.path() + "/" + name;
          if (i % 2) test_support::WriteFile(path, name);
          tickets[t].push_back(i % 2 ? writer.Sync(path) : writer.Write(path, Bytes(name)));
        }
      });
    }
    for (auto& thread : threads) thread.join();
    for (const auto& own : tickets) {
      // Tickets handed to one thread rise strictly in the order it asked for them, whatever the
      // other threads queue in between.
      for (std::size_t i = 1; i < own.size(); ++i) EXPECT_LT(own[i - 1], own[i]);
      for (const auto ticket : own) {
        const auto verdict = Await(writer, ticket);
        ASSERT_TRUE(verdict);
        EXPECT_TRUE(verdict->ok) << verdict->error;
      }
    }
    EXPECT_EQ(writer.queuedBytes(), 0u);
  }
  for (int t = 0; t < 4; ++t) {
    for (int i = 0; i < 100; ++i) {
      const std::string name = std::to_string(t) + "-" + std::to_string(i);
      EXPECT_EQ(test_support::ReadFile(folder_.path() + "/" + name), name);
    }
  }
  // Each file once, and its folder once per batch rather than per file.
  EXPECT_GE(syncs.load(), 400 + 4);
  // A folder sync for each file would make 400 + 400 = 800, so a lower count shows that files
  // shared them.
  EXPECT_LT(syncs.load(), 800);
}

TEST_F(BackgroundWriterThreadsTest, AFailedWriteOrSyncFailsOnlyItsTicketsAndLaterOnesRecover) {
  test_support::WriteFile(folder_.path() + "/file", "x");
  std::atomic<bool> syncFails{false};
  // The flag is flipped while the writer is alive, so it is atomic. Writes still succeed when it
  // is set, as only the BatchSync step fails.
  SetAtomicFileFault([&](AtomicFileStep step) { return step == AtomicFileStep::BatchSync && syncFails ? EIO : 0; });
  BackgroundWriter writer;
  const auto blocked = writer.Write(folder_.path() + "/file/below", Bytes("x"));  // a file where a folder must be
  const auto fine = writer.Write(folder_.path() + "/fine", Bytes("fine"));
  // Only the later ticket is awaited. The checks below read both verdicts without testing for
  // nullopt, so they rely on the earlier job having settled by then.
  ASSERT_TRUE(Await(writer, fine));
  EXPECT_FALSE(writer.Check(blocked)->ok);
  EXPECT_TRUE(writer.Check(fine)->ok);

  syncFails = true;
  const auto unsynced = writer.Sync(folder_.path() + "/fine");
  const auto failed = Await(writer, unsynced);
  ASSERT_TRUE(failed);
  EXPECT_FALSE(failed->ok);
  EXPECT_EQ(failed->error, "cannot sync " + folder_.path() + "/fine: Input/output error");
  syncFails = false;
  const auto recovered = Await(writer, writer.Sync(folder_.path() + "/fine"));
  ASSERT_TRUE(recovered);
  EXPECT_TRUE(recovered->ok);
  // A verdict is final: the later successful sync of the same path does not turn the failed ticket
  // good.
  EXPECT_FALSE(writer.Check(unsynced)->ok);
}

TEST_F(BackgroundWriterThreadsTest, DestructionWithJobsQueuedDropsThemAndLeavesNoTemporaryFile) {
  for (int round = 0; round < 20; ++round) {
    // A new writer each round, destroyed at the end of the loop body with whatever is still
    // queued. The producer uses it by reference and so must be joined first. Dropped jobs may
    // leave their targets unwritten, which is why only temporary names are checked.
    BackgroundWriter writer;
    std::thread producer([&] {
      for (int i = 0; i < 50; ++i)
        writer.Write(folder_.path() + "/r" + std::to_string(i), Bytes(std::string(4096, 'r')));
    });
    producer.join();
  }
  for (const auto& entry : std::filesystem::directory_iterator(folder_.path())) {
    EXPECT_FALSE(IsAtomicTempName(entry.path().filename().string())) << entry.path();
  }
}

// A missing path still settles its ticket, with a failure, rather than leaving it pending.
TEST_F(BackgroundWriterThreadsTest, AFileThatIsNotThereFailsItsSync) {
  BackgroundWriter writer;
  const auto verdict = Await(writer, writer.Sync(folder_.path() + "/none"));
  ASSERT_TRUE(verdict);
  EXPECT_FALSE(verdict->ok);
}

}  // namespace
}  // namespace platform
