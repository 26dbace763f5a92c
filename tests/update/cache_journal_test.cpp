// The cache manifest's crash safety: a kill between any two steps of a file
// replacement, saves before the manifest was read, failed writes, stale
// temporaries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/files/atomic_file.h"
#include "platform/files/atomic_file_fault.h"
#include "platform/files/record_serializer.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "update/manifest_format.h"
#include "update/support/update_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;
using VardelEngine::UnpackAssetsData;

// These tests lay out files, a manifest and a journal under data_, run the local phase that reads
// them, then compare the records in memory with the bytes on disk. Where a test ends a run with
// KillPlayer, the next StartPlayer and RunLocalPhase see just what had reached data_, so a record
// that comes back was stored and not merely remembered. The layout has to be written before
// RunLocalPhase, because that is when the manifest and journal are read and old temporaries are
// swept.
class CacheJournalTest : public UpdateFixture {
 protected:
  std::string CacheFile(const std::string& p) { return data_ + "cache/" + p; }
  // The MD5 and size come from the bytes passed in, not from the disk, so a test can describe a
  // file before it is written or one that never exists.
  static std::shared_ptr<UnpackAssetsData> Record(const std::string& p, const std::string& bytes) {
    return std::make_shared<UnpackAssetsData>(
        UnpackAssetsData{p, FileHelper::GetMD5HashHex(bytes), p, "", 1, static_cast<std::int32_t>(bytes.size())});
  }
  // Every cache record names a file whose bytes it describes.
  void ExpectRecordsTrue() {
    // A failed ASSERT leaves just this lambda, so the walk goes on and each untrue record is
    // reported. An empty map passes, which is why the callers also check a count or look up a
    // record.
    assets().LocalUnpackAssetsDataDic.ForEach([this](const VardelEngine::ManifestEntry& e) {
      const std::string path = CacheFile(std::string(e.p));
      ASSERT_TRUE(Exists(path)) << e.p;
      EXPECT_EQ(FileHelper::GetMD5HashHex(Read(path)), e.m) << e.p;
    });
  }
};

// Steps of one replacement: drop the old record (journal), delete the old
// file, write the new bytes (temporary file, then rename), record the new
// bytes (journal), save the manifest, truncate the journal.
TEST_F(CacheJournalTest, AKillBetweenAnyTwoStepsLeavesEveryRecordTrue) {
  const std::string oldBytes = "old hero", newBytes = "new hero bytes";
  // How many entries of `steps` run before the kill. At 0 the old record is the expected one, so
  // the flag beside it is not read.
  struct Cut {
    int steps;
    bool recordExpected;  // whether the new record survives
  };
  for (const Cut cut : {Cut{0, false}, Cut{1, false}, Cut{2, false}, Cut{3, false}, Cut{4, false}, Cut{5, false},
                        Cut{6, true}, Cut{7, true}, Cut{8, true}}) {
    SCOPED_TRACE(cut.steps);
    // The journal and manifest of the previous cut would otherwise be replayed into this one.
    std::filesystem::remove_all(data_);
    Write(CacheFile("ab/hero.assetbundle"), oldBytes);
    Write(CacheFile("ab/other.assetbundle"), "other");
    Write(data_ + "unpackCache.json", VardelEngine::WriteManifest([&] {
            VardelEngine::ManifestMap map;
            map.Set(*Record("ab/hero.assetbundle", oldBytes));
            map.Set(*Record("ab/other.assetbundle", "other"));
            return map;
          }()));
    StartPlayer();
    ASSERT_TRUE(RunLocalPhase());
    const std::string target = CacheFile("ab/hero.assetbundle");
    const std::string temp = CacheFile("ab/.vardel-tmp-0000000a-00000001");  // another run's token
    // The record goes before the file is touched and comes back only after the rename, so at each
    // cut the hero has either no record or one that matches its bytes. The reverse order would
    // leave an old MD5 beside new bytes.
    const std::vector<std::function<void()>> steps = {
        [&] { ASSERT_TRUE(assets().DropLocalUnpackAssetsData("ab/hero.assetbundle")); },
        [&] { std::filesystem::remove(target); },
        [&] { Write(temp, newBytes.substr(0, 5)); },  // killed while the temporary file fills
        [&] { Write(temp, newBytes); },
        [&] { std::filesystem::rename(temp, target); },
        [&] { assets().SetLocalUnpackAssetsData(Record("ab/hero.assetbundle", newBytes)); },
        [&] { ASSERT_TRUE(assets().Save_Local_Assets_Unpack()); },
    };
    // Cut 3 runs the drop, the delete and the five-byte write "new h". The second bound makes cut
    // 8 run the same seven steps as cut 7.
    for (int i = 0; i < cut.steps && i < static_cast<int>(steps.size()); ++i) steps[i]();
    KillPlayer();

    StartPlayer();
    ASSERT_TRUE(RunLocalPhase());
    ExpectRecordsTrue();
    // Guards against a recovery that keeps the records true by throwing them all away.
    EXPECT_NE(assets().LocalUnpackAssetsDataDic.Find("ab/other.assetbundle"), nullptr);
    const auto* hero = assets().LocalUnpackAssetsDataDic.Find("ab/hero.assetbundle");
    if (cut.steps == 0) {
      EXPECT_NE(hero, nullptr);  // nothing happened yet: the old record is true
    } else {
      // After five steps the new bytes are under their final name but unrecorded, so no record is
      // expected. After six the stored manifest still has the old MD5, and the journal alone
      // brings the new record back.
      EXPECT_EQ(hero != nullptr, cut.recordExpected);
    }
    // Cuts 3 and 4 are the ones that leave this file behind; from cut 5 on the rename has already
    // taken it away.
    EXPECT_FALSE(Exists(temp));  // swept at the start of the local phase
    // Replaying the journal again changes nothing; a save folds it in.
    const std::string before = VardelEngine::WriteManifest(assets().LocalUnpackAssetsDataDic);
    assets().ReadCacheManifest();
    // Comparing the written text covers each stored field and the order of the records, not just
    // their number.
    EXPECT_EQ(VardelEngine::WriteManifest(assets().LocalUnpackAssetsDataDic), before);
    ASSERT_TRUE(assets().Save_Local_Assets_Unpack());
    EXPECT_EQ(Read(assets().CacheJournalPath()), "");
    EXPECT_EQ(Read(data_ + "unpackCache.json"), before);
  }
}

TEST_F(CacheJournalTest, DeletedFilesLoseTheirRecordsEvenWithoutASave) {
  Write(CacheFile("gone"), "gone");
  Write(CacheFile("kept"), "kept");
  VardelEngine::ManifestMap stored;
  stored.Set(*Record("gone", "gone"));
  stored.Set(*Record("kept", "kept"));
  stored.Set(*Record("missing", "x"));
  Write(data_ + "unpackCache.json", VardelEngine::WriteManifest(stored));
  ASSERT_TRUE(RunLocalPhase());
  // Three cases: a record with its file, a record whose file is already missing, and a path that
  // climbs out of the cache folder and has no record.
  assets().DeleteUnnecessaryAssets({*Record("gone", "gone"), *Record("missing", "x"), *Record("../x", "x")});
  EXPECT_FALSE(Exists(CacheFile("gone")));
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  // unpackCache.json was written with three records and the test calls no save, so a count of one
  // means the removals outlived the kill by themselves.
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 1u);
  ExpectRecordsTrue();
}

// Before a download replaces many files their records go in one synced
// write; a kill right after it leaves only the untouched record.
TEST_F(CacheJournalTest, ManyDropsInOneWriteOutliveAKill) {
  VardelEngine::ManifestMap stored;
  for (const char* p : {"a", "b", "c"}) {
    Write(CacheFile(p), p);
    stored.Set(*Record(p, p));
  }
  Write(data_ + "unpackCache.json", VardelEngine::WriteManifest(stored));
  ASSERT_TRUE(RunLocalPhase());
  // A path without a record does not make the call fail, and it adds no line to the journal.
  ASSERT_TRUE(assets().DropLocalUnpackAssetsData(std::vector<std::string>{"a", "c", "not-recorded"}));
  EXPECT_EQ(Read(assets().CacheJournalPath()), "-\"a\"\n-\"c\"\n");
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 1u);
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  // The files of "a" and "c" are still on disk, so their records are absent because of the journal
  // and not because a file is missing.
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 1u);
  EXPECT_NE(assets().LocalUnpackAssetsDataDic.Find("b"), nullptr);
}

TEST_F(CacheJournalTest, ACutJournalLineIsIgnoredAndLaterLinesStillCount) {
  Write(CacheFile("a"), "a");
  Write(CacheFile("b"), "b");
  Write(data_ + "unpackCache.json", "[]");
  const std::string a = platform::RecordSerializer::ToJson(*Record("a", "a"));
  // One good line, one that is no entry, one whose path leaves the folder, and a last one cut off
  // without its newline. The file of "b" exists, so only the cut line can explain why "b" is not
  // recorded yet.
  Write(data_ + "unpackCache.json.journal", "+" + a + "\nbogus\n+{\"p\":\"../x\"}\n+{\"p\":\"b\",\"m\":\"trunc");
  ASSERT_TRUE(RunLocalPhase());
  EXPECT_NE(assets().LocalUnpackAssetsDataDic.Find("a"), nullptr);
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 1u);
  // The cut line is gone, so the next line starts clean.
  assets().SetLocalUnpackAssetsData(Record("b", "b"));
  KillPlayer();
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  // Had the new line been appended to the cut tail, both would form one bad line and the count
  // would stay at 1.
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 2u);
  ExpectRecordsTrue();
}

TEST_F(CacheJournalTest, HostileJournalLinesAreSkippedAndTheOthersStillCount) {
  Write(CacheFile("a"), "a");
  Write(CacheFile("b"), "b");
  Write(data_ + "unpackCache.json", "[]");
  const std::string a = platform::RecordSerializer::ToJson(*Record("a", "a"));
  const std::string b = platform::RecordSerializer::ToJson(*Record("b", "b"));
  const std::string deep = std::string(300000, '[') + "\"a\"" + std::string(300000, ']');
  // Each of these names "a", which already has a good record, so a line wrongly accepted could
  // remove or overwrite it.
  const std::vector<std::string> hostile = {
      "-" + deep,                                                  // a drop nested 300,000 deep
      "+{\"p\":\"a\",\"x\":" + deep + "}",                         // a record with a member that deep
      "+{\"p\":\"a\",\"s\":-2147483648}",                          // a negative size
      "+{\"p\":\"a\",\"n\":\"" + std::string(70000, 'n') + "\"}",  // past the length of a line
  };
  // The good lines stand on both sides of the bad ones: "a" shows that they do no damage, "b" that
  // reading goes on after them.
  std::string journal = "+" + a + "\n";
  for (const std::string& line : hostile) journal += line + "\n";
  journal += "+" + b + "\n";
  Write(data_ + "unpackCache.json.journal", journal);
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(RunLocalPhase());
  EXPECT_EQ(log.Count("CacheJournal--->>bad line skipped: "), hostile.size());
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Count(), 2u);
  ASSERT_NE(assets().LocalUnpackAssetsDataDic.Find("a"), nullptr);
  // The size of the one-byte file; the third bad line would have made it negative.
  EXPECT_EQ(assets().LocalUnpackAssetsDataDic.Find("a")->s, 1);
  ExpectRecordsTrue();
}

TEST_F(CacheJournalTest, APauseOrQuitBeforeTheManifestWasReadKeepsTheStoredFile) {
  const std::string stored = R"([{"n":"a","m":"1","p":"a","a":"","f":1,"s":1}])";
  Write(data_ + "unpackCache.json", stored);
  // The map is still empty here, so a save at this point would replace the stored record with an
  // empty list.
  player_->Pause(true);
  player_->NotifyQuit();
  EXPECT_EQ(Read(data_ + "unpackCache.json"), stored);
  EXPECT_FALSE(assets().Save_Local_Assets_Unpack());

  // Once read (or found missing), saves go through.
  std::filesystem::remove(data_ + "unpackCache.json");
  StartPlayer();
  ASSERT_TRUE(RunLocalPhase());
  test_support::ScopedLogCapture capture;
  player_->Pause(true);
  EXPECT_EQ(Read(data_ + "unpackCache.json"), "[]");
}

// A target that cannot be replaced (a folder in its place, which also stops
// root) makes each writer report the failure and leave the old entry.
TEST_F(CacheJournalTest, FailedWritesKeepTheOldEntryAndReportNoSuccess) {
  // A save is refused until the manifest was read, so without this phase the last writer would
  // return false for another reason than the fault. The "old" contents are written afterwards so
  // that the phase does not read them as a manifest.
  ASSERT_TRUE(RunLocalPhase());
  for (const char* name : {"version.txt", "unpackServer.json", "unpackCache.json"}) Write(data_ + name, "old");
  VardelEngine::GameHttpManager::SetDemoBuild(true);
  config::assetsVersion = "2.0";
  test_support::ScopedLogCapture capture;
  // Only the rename step gets an error, so the writers fail at the moment the target would be
  // replaced.
  platform::SetAtomicFileFault(
      [](platform::AtomicFileStep step) { return step == platform::AtomicFileStep::Rename ? ENOSPC : 0; });
  EXPECT_FALSE(assets().Save_Local_Version());
  EXPECT_FALSE(assets().Save_Server_Assets_Unpack("[{\"p\":\"x\"}]"));
  EXPECT_FALSE(assets().Save_Local_Assets_Unpack());
  // Cleared at once so that no later write meets the fault.
  platform::SetAtomicFileFault(nullptr);
  for (const char* name : {"version.txt", "unpackServer.json", "unpackCache.json"}) {
    EXPECT_EQ(Read(data_ + name), "old") << name;
  }
  EXPECT_TRUE(capture.Contains("Save_Local_Version(失败)----->>>>"));
  EXPECT_TRUE(capture.Contains("Save_Server_Assets_Unpack(失败)----->>>>"));
  EXPECT_TRUE(capture.Contains("Save_Local_Assets(失败)----->>>>"));
  EXPECT_FALSE(capture.Contains("(成功)"));
}

TEST_F(CacheJournalTest, StaleTemporariesAreSweptAndLookAlikesStay) {
  const std::vector<std::string> stale = {data_ + ".vardel-tmp-0000000a-00000000",
                                          data_ + "cache/ab/.vardel-tmp-0000000b-0000002a"};
  // Near misses: two lack the prefix, and the third has it in the middle of the name with shorter
  // number groups.
  const std::vector<std::string> kept = {data_ + "notes.tmp", data_ + "cache/a.json.tmp12_0",
                                         data_ + "cache/x.vardel-tmp-0a-01"};
  for (const auto& paths : {stale, kept}) {
    for (const std::string& path : paths) Write(path, "x");
  }
  ASSERT_TRUE(RunLocalPhase());
  for (const std::string& path : stale) EXPECT_FALSE(Exists(path)) << path;
  for (const std::string& path : kept) EXPECT_TRUE(Exists(path)) << path;
}

TEST_F(CacheJournalTest, SetAssetsCacheDirFollowsTheVersionDigits) {
  struct Case {
    std::string version;
    std::string folder;
    bool warned;
  };
  // Characters 12 and 13, counted from 0, pick the folder: "07" gives cache7/, while "00" and the
  // non-digits "xy" give the plain cache/. A ninth date digit is ignored, so "202612123" gives
  // cache12/. Only the 13-character version is warned about; an empty one is accepted silently.
  for (const Case& c : {Case{"", "cache/", false}, Case{"1.0.0.2026120", "cache/", true},
                        Case{"1.0.0.20261200", "cache/", false}, Case{"1.0.0.20261207", "cache7/", false},
                        Case{"1.0.0.202612123", "cache12/", false}, Case{"1.0.0.202612xy", "cache/", false}}) {
    SCOPED_TRACE(c.version);
    VardelEngine::GameHttpManager::SetDemoBuild(true);
    // A fresh capture for each row, so the warning of the short version cannot count for the rows
    // after it.
    test_support::ScopedLogCapture capture;
    VardelEngine::AssetsManager::SetAssetsCacheDir(c.version);
    EXPECT_EQ(GameSettings::ASSET_CACHE_NAME_D, c.folder);
    EXPECT_EQ(capture.Contains("版本号位数不对，使用默认cache/目录！"), c.warned);
  }
}

}  // namespace
}  // namespace update_test
