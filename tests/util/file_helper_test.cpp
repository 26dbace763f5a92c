#include "util/file_helper.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/logger_helper.h"
#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using VardelEngine::FileHelper;
namespace fs = std::filesystem;

class FileHelperTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& relative) const { return folder_.path() + "/" + relative; }
  // A file that cannot be opened gives an empty string, so this alone cannot tell a missing file
  // from an empty one.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static void Put(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
  }

  test_support::TempFolder folder_;
  test_support::ScopedLogCapture capture_;
};

TEST_F(FileHelperTest, WriteBytesCreatesTheFolderChainAndReplacesTheFile) {
  const std::string target = Path("a/b/c/version.txt");
  FileHelper::WriteBytes(target, std::string_view("first version"));
  FileHelper::WriteBytes(target, std::string_view("v2"));
  EXPECT_EQ(Slurp(target), "v2");
  // Nothing but the target is left in the folder: the temporary file was renamed.
  EXPECT_EQ(std::distance(fs::directory_iterator(Path("a/b/c")), fs::directory_iterator()), 1);
  EXPECT_FALSE(capture_.Contains("WriteBytes--->>"));
}

// A failed write is logged, keeps the old file and leaves nothing beside it.
// Resource limits stand in for a folder that takes no new file and for a
// disk that fills part-way; unlike folder permissions they bind root too.
TEST_F(FileHelperTest, FailedWriteIsLoggedAndKeepsTheOldFile) {
  struct Case {
    const char* name;
    const char* folder;
    int resource;
    rlim_t limit;
  };
  const Case cases[] = {
      {"no new file can be opened", "refused", RLIMIT_NOFILE, 0},
      {"the disk fills part-way", "full", RLIMIT_FSIZE, 1024},
  };
  // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring it turns
  // the event into an ordinary write error that the helper can handle.
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = Path(std::string(c.folder) + "/manifest.json");
    // The old file has to be written before the limit drops, because this call also needs to open
    // a new file.
    FileHelper::WriteBytes(target, std::string_view("old"));
    test_support::ScopedLogCapture capture;
    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(c.resource, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. An unprivileged process cannot raise a hard limit again, so
    // lowering that one would make the restore fail.
    limited.rlim_cur = c.limit;
    ASSERT_EQ(::setrlimit(c.resource, &limited), 0);
    // These 65536 bytes exceed the 1024-byte file limit, so in that case the write starts and then
    // fails; in the other case the open already fails.
    FileHelper::WriteBytes(target, std::string(64 * 1024, 'n'));
    ::setrlimit(c.resource, &saved);
    // The limit must be restored by now: with no descriptors available, Slurp could not open the
    // file and would return an empty string, and the folder could not be listed.
    EXPECT_EQ(Slurp(target), "old");
    EXPECT_EQ(capture.Count("WriteBytes--->>"), 1u);
    EXPECT_EQ(std::distance(fs::directory_iterator(Path(c.folder)), fs::directory_iterator()), 1);
  }
  std::signal(SIGXFSZ, previousHandler);
}

TEST_F(FileHelperTest, WriteBytesWithoutAFolderWritesNothing) {
  FileHelper::WriteBytes("no-slash.txt", std::string_view("x"));
  EXPECT_FALSE(fs::exists("no-slash.txt"));
  EXPECT_EQ(capture_.Count("WriteBytes--->>"), 1u);
}

TEST_F(FileHelperTest, ReadBytesReturnsAllBytesOrNullWithALogLine) {
  // The pattern runs through all 256 byte values about 19 times, so a read that stopped at a zero
  // byte or translated line ends would be noticed.
  std::string big(5000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 256);
  Put(Path("big.bin"), big);
  Put(Path("empty.bin"), "");
  const auto read = FileHelper::ReadBytes(Path("big.bin"));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(std::string(read->begin(), read->end()), big);
  const auto empty = FileHelper::ReadBytes(Path("empty.bin"));
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->empty());
  EXPECT_FALSE(FileHelper::ReadBytes(Path("missing.bin")).has_value());
  EXPECT_FALSE(FileHelper::ReadBytes(folder_.path()).has_value());
  // The missing file and the folder passed as a file account for the two lines; the empty file
  // counts as a success and adds none.
  EXPECT_EQ(capture_.Count("ReadBytes--->>"), 2u);
}

TEST_F(FileHelperTest, TextReadsTolerateMissingFilesAndHonourTheMark) {
  Put(Path("bom.txt"), "\xEF\xBB\xBFhello\r\nworld\rlast\n");
  // The explicit length of 6 keeps the embedded zero bytes. Built from the literal alone, the
  // string would end after the h.
  Put(Path("utf16.txt"), std::string("\xFF\xFEh\0i\0", 6));
  EXPECT_EQ(FileHelper::GetFileText(Path("bom.txt")), "hello\r\nworld\rlast\n");
  EXPECT_EQ(FileHelper::GetFileText(Path("utf16.txt")), "hi");
  EXPECT_EQ(FileHelper::GetFileText(Path("missing.txt")), "");
  // CRLF, a lone CR and LF each end one line, and the final line end does not add an empty fourth
  // entry.
  EXPECT_EQ(FileHelper::GetFileLines(Path("bom.txt")), (std::vector<std::string>{"hello", "world", "last"}));
  EXPECT_TRUE(FileHelper::GetFileLines(Path("missing.txt")).empty());
  // The length counts raw bytes, mark included: 3 for the mark, 7 for hello with CRLF, 6 for world
  // with CR and 5 for last with LF.
  EXPECT_EQ(FileHelper::GetFileLength(Path("bom.txt")), 21);
  EXPECT_EQ(FileHelper::GetFileLength(Path("missing.txt")), 0);
}

TEST_F(FileHelperTest, WriteFileTextOnlyReplacesExistingFiles) {
  const std::string text = "\xE4\xB8\xAD";
  FileHelper::WriteFileText(Path("missing.txt"), &text);
  EXPECT_FALSE(fs::exists(Path("missing.txt")));
  Put(Path("present.txt"), "old content");
  FileHelper::WriteFileText(Path("present.txt"), nullptr);
  EXPECT_EQ(Slurp(Path("present.txt")), "old content");
  FileHelper::WriteFileText(Path("present.txt"), &text);
  EXPECT_EQ(Slurp(Path("present.txt")), text);
}

TEST_F(FileHelperTest, FoldersAndDeletion) {
  FileHelper::CreateDirectory(Path("x/y"));
  EXPECT_TRUE(FileHelper::IsDirectoryExists(Path("x/y")));
  EXPECT_FALSE(FileHelper::IsDirectoryExists(Path("x/z")));
  Put(Path("x/f"), "1");
  FileHelper::DeleteFile(Path("x/f"));
  // Deleting a file that is already gone must pass without an exception.
  FileHelper::DeleteFile(Path("x/f"));
  EXPECT_FALSE(fs::exists(Path("x/f")));
  FileHelper::DeleteFile(Path("x/y"));  // a folder is not a file
  EXPECT_TRUE(FileHelper::IsDirectoryExists(Path("x/y")));
}

TEST_F(FileHelperTest, SaveLogReplacesPlayerLogInTheDataFolder) {
  platform::ApplicationConfig config = platform::Application::config();
  // The configuration is shared by the whole process, so this copy is put back before the
  // temporary folder disappears.
  const platform::ApplicationConfig saved = config;
  config.persistentDataPath = folder_.path();
  platform::Application::Configure(config);
  FileHelper::SaveLog("line one");
  FileHelper::SaveLog("\xE6\x97\xA5\xE5\xBF\x97");
  platform::Application::Configure(saved);
  EXPECT_EQ(Slurp(Path("cache/PlayerLog.txt")), "\xE6\x97\xA5\xE5\xBF\x97");
}

TEST_F(FileHelperTest, SaveStreamToFileWritesFromTheCurrentPosition) {
  std::istringstream stream("skip:payload");
  stream.seekg(5);
  FileHelper::SaveStreamToFile(Path("s.bin"), stream);
  EXPECT_EQ(Slurp(Path("s.bin")), "payload");
  std::istringstream other("x");
  EXPECT_THROW(FileHelper::SaveStreamToFile(Path("no/folder/s.bin"), other), std::runtime_error);

  // A stream without a length cannot be saved; an empty file would pass for success.
  struct NoSeek : std::streambuf {
    // Only the read area is set. The seek functions keep the std::streambuf defaults, which report
    // failure, so the bytes are readable but their count cannot be found by seeking. The buffer
    // points into the caller's string, which must outlive it.
    explicit NoSeek(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
  };
  std::string text = "payload";
  NoSeek buffer(text);
  std::istream unseekable(&buffer);
  EXPECT_THROW(FileHelper::SaveStreamToFile(Path("u.bin"), unseekable), std::runtime_error);
}

TEST(FileHelperTextTest, SizeTextAndDigest) {
  // Both numbers share one unit and lose their fraction: 1536 bytes show as 1 KB and 5000 bytes as
  // 4 KB.
  const struct {
    int current, total;
    const char* text;
  } sizes[] = {{512, 1023, "512 / 1023 B"}, {1536, 2048, "1 / 2 KB"}, {5000, 1024, "4 / 1 KB"}, {0, 0, "0 / 0 B"}};
  for (const auto& s : sizes) EXPECT_EQ(FileHelper::ConvertToFileSizeString(s.current, s.total), s.text);
  EXPECT_EQ(FileHelper::GetMD5HashHex(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(FileHelper::GetMD5HashHex("abc"), "900150983cd24fb0d6963f7d28e17f72");
  // UTF-8 bytes of U+4E2D, not its 16-bit unit.
  EXPECT_EQ(FileHelper::GetMD5HashHex("\xE4\xB8\xAD"), "aed1dfbc31703955e64806b799b67645");
}

}  // namespace
