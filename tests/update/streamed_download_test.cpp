// A streamed content file's kept temporary file against the loopback
// content server: what the next download of it asks for and keeps.
#include "update/streamed_download.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/files/md5.h"
#include "support/content_server.h"
#include "support/quiet_test_log.h"
#include "update/support/update_fixture.h"

namespace update_test {
namespace {

using VardelEngine::StreamedDownload;

std::string Body() {
  std::string bytes(50000, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + i / 251);
  return bytes;
}

struct KeptCase {
  const char* name;
  std::optional<std::size_t> kept;  // bytes of the body left under the kept name; none: no file
  bool otherFingerprint;            // they were left under the name of another fingerprint
  bool corrupt;                     // they are not the body's bytes
  dev_server::Fault fault;
  std::string range;          // the Range the server sees ("" none; "-" no request at all)
  std::uint64_t resumedFrom;  // what the download goes on from
  bool md5Holds;
};

class StreamedDownloadResumeTest : public UpdateFixture, public ::testing::WithParamInterface<KeptCase> {
 protected:
  const StreamedDownload::ResumeKey key_{"ab/big.bin", platform::Md5::Hex(Body())};
  std::string Target() const { return data_ + "cache/ab/big.bin"; }
  std::string KeptPath(const StreamedDownload::ResumeKey& key) const {
    return data_ + "cache/ab/" + StreamedDownload::KeptName(key);
  }
};

TEST_P(StreamedDownloadResumeTest, TheNextDownloadGoesOnFromKeptBytesOfItsOwnFingerprintOnly) {
  const KeptCase& c = GetParam();
  test_support::QuietTestLog quiet;
  test_support::ContentServer server;
  server.Put("/and/ab/big.bin", {.body = Body(), .fault = c.fault});
  const StreamedDownload::ResumeKey older{key_.p, "0123456789abcdef0123456789abcdef"};
  if (c.kept) {
    std::string bytes = Body().substr(0, *c.kept);
    if (c.corrupt && !bytes.empty()) bytes[bytes.size() / 2] ^= 0x5a;
    Write(KeptPath(c.otherFingerprint ? older : key_), bytes);
  }
  auto download = StreamedDownload::Start(server.Url("/and/ab/big.bin"), Target(), 50000, key_);
  ASSERT_TRUE(RunUntil([&] { return download->isDone(); }));
  download->Finish();
  EXPECT_EQ(download->error(), std::nullopt);
  EXPECT_EQ(download->resumedFrom(), c.resumedFrom);
  EXPECT_EQ(download->length(), 50000u);
  EXPECT_EQ(download->md5() == key_.m, c.md5Holds);
  if (c.range == "-") {
    EXPECT_EQ(server.Hits("/and/ab/big.bin"), 0);
  } else if (c.fault == dev_server::Fault::None) {
    EXPECT_EQ(server.Ranges("/and/ab/big.bin"), std::vector<std::string>{c.range});
  }
  EXPECT_FALSE(std::filesystem::exists(KeptPath(older))) << "another version's bytes stay behind";
  if (c.md5Holds) {
    std::string error;
    const auto file = download->TakeFile();
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->Commit(&error)) << error;
    EXPECT_EQ(Read(Target()), Body());
    EXPECT_FALSE(std::filesystem::exists(KeptPath(key_)));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamedDownloadResumeTest,
    ::testing::Values(
        KeptCase{"NothingKept", std::nullopt, false, false, dev_server::Fault::None, "", 0, true},
        KeptCase{"EmptyKept", 0, false, false, dev_server::Fault::None, "", 0, true},
        KeptCase{"KeptPart", 20000, false, false, dev_server::Fault::None, "bytes=20000-", 20000, true},
        KeptCase{"KeptWhole", 50000, false, false, dev_server::Fault::None, "-", 50000, true},
        KeptCase{"AnotherFingerprintsPart", 20000, true, false, dev_server::Fault::None, "", 0, true},
        KeptCase{"WholeAnswerToTheRange", 20000, false, false, dev_server::Fault::IgnoreRange, "", 20000, true},
        // Corrupt kept bytes pass the range checks: only the whole file's MD5 finds them.
        KeptCase{"CorruptPart", 20000, false, true, dev_server::Fault::None, "bytes=20000-", 20000, false}),
    [](const ::testing::TestParamInfo<KeptCase>& info) { return std::string(info.param.name); });

// A transfer cut off leaves what arrived under the kept name, also when the
// download goes away mid-transfer; Discard and a download that never got a
// byte leave nothing.
TEST_F(UpdateFixture, ACutTransferKeepsItsBytesForTheNextAndDiscardRemovesThem) {
  test_support::QuietTestLog quiet;
  test_support::ContentServer server;
  const std::string body = Body();
  const StreamedDownload::ResumeKey key{"ab/big.bin", platform::Md5::Hex(body)};
  const std::string kept = data_ + "cache/ab/" + StreamedDownload::KeptName(key);
  server.Put("/and/ab/big.bin", {.body = body.substr(0, 30000), .fault = dev_server::Fault::Short, .declared = 50000});
  auto download = StreamedDownload::Start(server.Url("/and/ab/big.bin"), data_ + "cache/ab/big.bin", 50000, key);
  ASSERT_TRUE(RunUntil([&] { return download->isDone(); }));
  download->Finish();
  EXPECT_NE(download->error(), std::nullopt);
  EXPECT_TRUE(download->Resumable());
  download.reset();
  EXPECT_EQ(Read(kept), body.substr(0, 30000));

  server.Hold("/and/ab/big.bin");
  download = StreamedDownload::Start(server.Url("/and/ab/big.bin"), data_ + "cache/ab/big.bin", 50000, key);
  ASSERT_TRUE(RunUntil([&] { return server.Hits("/and/ab/big.bin") == 2; }));
  download.reset();  // the flow goes away while the answer is held
  server.Release("/and/ab/big.bin");
  EXPECT_EQ(Read(kept), body.substr(0, 30000));
  EXPECT_EQ(server.Ranges("/and/ab/big.bin"), (std::vector<std::string>{"", "bytes=30000-"}));

  server.Put("/and/ab/big.bin", std::string(), 404);
  download = StreamedDownload::Start(server.Url("/and/ab/big.bin"), data_ + "cache/ab/big.bin", 50000, key);
  ASSERT_TRUE(RunUntil([&] { return download->isDone(); }));
  download->Finish();
  EXPECT_FALSE(download->Resumable()) << "an error answer is no cut transfer";
  download->Discard();
  download.reset();
  EXPECT_FALSE(std::filesystem::exists(kept));

  download = StreamedDownload::Start(server.Url("/and/ab/big.bin"), data_ + "cache/ab/big.bin", 50000, key);
  ASSERT_TRUE(RunUntil([&] { return download->isDone(); }));
  download.reset();
  EXPECT_FALSE(std::filesystem::exists(kept)) << "an empty kept file";
}

}  // namespace
}  // namespace update_test
