// A signing key makes the update list's signed statement binding: the list
// is read only when "<list>.sig" signs its exact bytes and a version the
// device may take.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "content_pipeline/module_signing.h"
#include "loader/config.h"
#include "loader/content_signature.h"
#include "support/log_capture.h"
#include "ui/main_comm_tip_data.h"
#include "update/support/flow_fixture.h"
#include "util/file_helper.h"

namespace update_test {
namespace {

using VardelEngine::FileHelper;
namespace ContentSignature = VardelEngine::ContentSignature;

// Its 12 bytes are the "s":12 in List(), so a change to one needs a change to the other.
constexpr const char* kA = "content of a";

// Builds the same text on each call, so the list that is signed and the list that is published
// match byte for byte.
std::string List() {
  return R"([{"n":"a","m":")" + FileHelper::GetMD5HashHex(kA) + R"(","p":"ab/a.bin","a":"","f":1,"s":12}])";
}

// The public part is what the functions in the case table use. They are not members, so they can
// reach Content, Signature and the keys only if these are public.
class ListSignatureTest : public FlowFixture {
 public:
  using FlowFixture::Content;
  // The ".sig" of `list` signed for `statement` with `key`.
  std::string Signature(const ContentSignature::Statement& statement, const std::string& list,
                        const std::string& key) const {
    // The check below is an EXPECT because ASSERT returns without a value and does not compile in
    // a function that returns one.
    std::string file;
    std::string error;
    EXPECT_TRUE(content_pipeline::SignWithVersion(list, statement, key, &file, &error)) << error;
    return file;
  }
  std::string Signature(const ContentSignature::Statement& statement) const {
    return Signature(statement, List(), key_);
  }

  std::string key_ = temp_.path() + "/signing.pem";
  std::string otherKey_ = temp_.path() + "/other.pem";

 protected:
  // The public half of key_ goes straight into the global ContentSignature::publicKeyHex, which
  // turns the signature check on. The public half of the other key is not installed, so what
  // otherKey_ signs does not match.
  ListSignatureTest() {
    std::string error;
    EXPECT_TRUE(content_pipeline::WriteSigningKey(key_, &ContentSignature::publicKeyHex, &error)) << error;
    std::string otherPublic;
    EXPECT_TRUE(content_pipeline::WriteSigningKey(otherKey_, &otherPublic, &error)) << error;
  }
  // Clears the global key, so that tests running later in the same process read lists without one.
  ~ListSignatureTest() override { ContentSignature::publicKeyHex.clear(); }

  // The server offers version `offered` with List(); the device holds `held`.
  void Publish(const std::string& offered, const std::string& held) {
    // Serves no ".sig"; each case adds its own afterwards.
    Content("ab/a.bin", kA);
    Content("unpackServer.json", List());
    server_->SetInitReply(R"({"param_list":{"update_url":"${CONTENT_URL}","switch_list":{"update_assets":true}},)"
                          R"("version_info":{"assets_info":{"version":")" +
                          offered + R"("}}})");
    config::assetsVersion = held;
  }
  int SignatureHits() const { return server_->content().Hits("/unpackServer.json.sig"); }
};

struct Case {
  const char* name;
  std::string held;
  std::string offered;
  // The ".sig" served; nullopt: none.
  std::function<std::optional<std::string>(ListSignatureTest&)> signature;
  // Empty: the update proceeds; otherwise why it is refused.
  std::string refusal;
};

// GoogleTest calls this to print a parameter; without it a failure would show the struct's raw
// bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ListSignatureCaseTest : public ListSignatureTest, public ::testing::WithParamInterface<Case> {};

TEST_P(ListSignatureCaseTest, OnlyAListSignedForAVersionTheDeviceMayTakeIsRead) {
  const Case& c = GetParam();
  Publish(c.offered, c.held);
  // Runs after Publish because a case may replace the published list as well as supply the
  // signature.
  if (auto signature = c.signature(*this)) Content("unpackServer.json.sig", *signature);
  test_support::ScopedLogCapture log;
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  if (c.refusal.empty()) {
    EXPECT_TRUE(Dialogs().empty());
    EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), kA);
    EXPECT_EQ(config::assetsVersion, c.offered);
    EXPECT_EQ(SignatureHits(), 1);
    return;
  }
  ASSERT_EQ(Dialogs().size(), 1u);
  EXPECT_EQ(Title(Dialogs().back()), "网络错误");
  EXPECT_EQ(Message(Dialogs().back()), "资源更新失败");
  EXPECT_EQ(log.Count("Http_AssetsUpdateFile_Callback--->>the update list is refused: " + c.refusal), 1u);
  // A refused list must have no effect: its file is not fetched and the held version stays.
  EXPECT_EQ(server_->content().Hits("/ab/a.bin"), 0);
  EXPECT_EQ(config::assetsVersion, c.held);
  // The retry fetches the list and its signature again.
  Content("unpackServer.json", List());
  // Marked as a rollback so that one statement serves all the refused cases, including the one
  // that holds 3 and is offered 2.
  Content("unpackServer.json.sig", Signature({c.offered, true}));
  Dialogs().back()->MClick();
  ASSERT_TRUE(RunUntil([this] { return finishes_ == 1; }));
  EXPECT_EQ(server_->content().Hits("/unpackServer.json"), 2);
  // The request counts even where the first answer was that there is no such file.
  EXPECT_EQ(SignatureHits(), 2);
  EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), kA);
}

std::optional<std::string> Signed(ListSignatureTest& t, const std::string& version, bool rollback = false) {
  return t.Signature({version, rollback});
}

// The last two refusals are about versions, not bytes: a valid signature for 2 is refused when the
// server offers 3, and also when the device holds 3, unless the statement is marked as a rollback.
INSTANTIATE_TEST_SUITE_P(
    Cases, ListSignatureCaseTest,
    ::testing::Values(
        Case{"good", "1", "2", [](ListSignatureTest& t) { return Signed(t, "2"); }, ""},
        Case{"no signature file", "1", "2", [](ListSignatureTest&) { return std::nullopt; }, "no signature file"},
        Case{"a flipped signature byte", "1", "2",
             [](ListSignatureTest& t) {
               std::string s = *Signed(t, "2");
               // Flips the lowest bit of the last byte. The statement stands at the front of the
               // file and stays intact, so only the signature is wrong.
               s.back() = static_cast<char>(s.back() ^ 1);
               return s;
             },
             "the signature does not match the list"},
        Case{"the list changed after signing", "1", "2",
             [](ListSignatureTest& t) {
               const std::optional<std::string> s = Signed(t, "2");
               // One space more: the JSON means the same, but the signature covers the exact
               // bytes.
               t.Content("unpackServer.json", List() + " ");
               return s;
             },
             "the signature does not match the list"},
        Case{"the statement changed after signing", "1", "2",
             [](ListSignatureTest& t) {
               std::string s = *Signed(t, "2");
               // Both texts are 10 characters long, so the rest of the file keeps its place and
               // only the statement differs from what was signed.
               s.replace(s.find("rollback 0"), 10, "rollback 1");
               return s;
             },
             "the signature does not match the list"},
        Case{"another key", "1", "2",
             [](ListSignatureTest& t) {
               return t.Signature({"2", false}, List(), t.otherKey_);
             },
             "the signature does not match the list"},
        Case{"no statement", "1", "2", [](ListSignatureTest&) { return std::string(64, 'x'); },
             "the signature file is too short"},
        Case{
            "a statement without its lines", "1", "2",
            [](ListSignatureTest& t) { return "2\n" + Signed(t, "2")->substr(ContentSignature::Header({"2"}).size()); },
            "the signature file has no version and rollback lines"},
        Case{"an older list under the offered version", "1", "3", [](ListSignatureTest& t) { return Signed(t, "2"); },
             "it is signed for version 2, the server offers 3"},
        Case{"older than the held version", "3", "2", [](ListSignatureTest& t) { return Signed(t, "2"); },
             "its version 2 is older than the held 3 and not marked as a rollback"},
        Case{"older, marked as a rollback", "3", "2", [](ListSignatureTest& t) { return Signed(t, "2", true); }, ""}));

TEST_F(ListSignatureTest, WithoutAKeyTheListIsReadAsItComes) {
  // Takes away the key the constructor has set. No ".sig" is served here, and the hit count at the
  // end shows that none is asked for.
  ContentSignature::publicKeyHex.clear();
  Publish("2", "1");
  ASSERT_TRUE(Handshake([this] { return finishes_ == 1 || !Dialogs().empty(); }));
  EXPECT_TRUE(Dialogs().empty());
  EXPECT_EQ(Read(data_ + "cache/ab/a.bin"), kA);
  EXPECT_EQ(SignatureHits(), 0);
}

}  // namespace
}  // namespace update_test
