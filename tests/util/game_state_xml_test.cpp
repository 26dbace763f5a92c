#include "util/game_state_xml.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/objects/application.h"
#include "platform/system/console_log.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace {

using VardelEngine::GameStateXML;

// Points the data folder at a temporary folder for the test's lifetime.
class GameStateXMLTest : public ::testing::Test {
 protected:
  GameStateXMLTest() : saved_(platform::Application::config()) {
    platform::ApplicationConfig config = saved_;
    config.persistentDataPath = folder_.path();
    platform::Application::Configure(config);
  }
  // The destructor body runs before the members are destroyed, so the configuration stops pointing
  // at the temporary folder while that folder still exists.
  ~GameStateXMLTest() override { platform::Application::Configure(saved_); }

  test_support::TempFolder folder_;
  platform::ApplicationConfig saved_;
  test_support::ScopedLogCapture capture_;
};

TEST_F(GameStateXMLTest, CreateReplacesAndLoadReadsTheDataFolderFile) {
  // This text is longer than the next one, so a write that did not truncate would leave its tail
  // behind.
  GameStateXML::CreateXML("state.xml", "first, longer content");
  GameStateXML::CreateXML("state.xml", "<s>\xE4\xB8\xAD</s>");
  std::ifstream in(folder_.path() + "/state.xml", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
            "<s>\xE4\xB8\xAD</s>");  // no byte-order mark, old content gone
  EXPECT_EQ(GameStateXML::LoadXML("state.xml"), "<s>\xE4\xB8\xAD</s>");

  std::ofstream(folder_.path() + "/bom.xml", std::ios::binary) << "\xEF\xBB\xBFok";
  EXPECT_EQ(GameStateXML::LoadXML("bom.xml"), "ok");
  EXPECT_THROW(GameStateXML::LoadXML("missing.xml"), std::runtime_error);
}

TEST(GameStateXMLConversionTest, Utf8BytesAndTheAbsentXmlMapping) {
  // 0xFF cannot occur in UTF-8 and becomes U+FFFD, the bytes EF BF BD; decoding resumes at the
  // next byte, so the three-byte character survives.
  EXPECT_EQ(GameStateXML::UTF8ByteArrayToString(std::vector<std::uint8_t>{'a', 0xFF, 0xE4, 0xB8, 0xAD}),
            "a\xEF\xBF\xBD\xE4\xB8\xAD");
  EXPECT_EQ(GameStateXML::StringToUTF8ByteArray("\xE4\xB8\xAD"), (std::vector<std::uint8_t>{0xE4, 0xB8, 0xAD}));
  EXPECT_EQ(GameStateXML::SerializeObject(nullptr, "Row"), "");
  EXPECT_FALSE(GameStateXML::DeserializeObject("<Row/>", "Row").has_value());
}

}  // namespace
