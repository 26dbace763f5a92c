/*
 * Keeps text files in the persistent data folder and converts between strings and UTF-8 bytes.
 * CreateXML and LoadXML both build their path with DataPath, so one name reaches the same file in
 * either direction. The content is handled as plain text: no XML is parsed or checked on the way.
 */
#include "util/game_state_xml.h"

#include <optional>
#include <stdexcept>

#include "core/logger_helper.h"
#include "platform/files/atomic_file.h"
#include "platform/files/data_file.h"
#include "platform/objects/application.h"
#include "util/text_encoding.h"

namespace VardelEngine {
namespace {

std::string DataPath(std::string_view fileName) {
  return platform::Application::persistentDataPath() + "/" + std::string(fileName);
}

}  // namespace

std::string GameStateXML::UTF8ByteArrayToString(std::span<const std::uint8_t> characters) {
  return TextEncoding::DecodeUtf8(characters);
}

std::vector<std::uint8_t> GameStateXML::StringToUTF8ByteArray(std::string_view pXmlString) {
  return TextEncoding::Encode(pXmlString, "utf-8");
}

std::string GameStateXML::SerializeObject(const void*, std::string_view) { return {}; }

std::optional<std::string> GameStateXML::DeserializeObject(std::string_view, std::string_view) { return std::nullopt; }

// NOLINTNEXTLINE(bugprone-reserved-identifier): the parameter names callers know
void GameStateXML::CreateXML(std::string_view _FileName, std::string_view _data) {
  const std::string path = DataPath(_FileName);
  LoggerHelper::Debug("CreateXML--->>" + path);
  std::string error;
  // The atomic write reports failure through its result and `error`; the exception carries that
  // reason on to the caller.
  if (!platform::AtomicWriteFile(path, _data, &error)) throw std::runtime_error(error);
}

// NOLINTNEXTLINE(bugprone-reserved-identifier): the parameter names callers know
std::string GameStateXML::LoadXML(std::string_view _FileName) {
  const std::string path = DataPath(_FileName);
  const std::optional<std::string> bytes = platform::ReadDataFile(path);
  // A file that cannot be read, a missing one included, throws here, so callers must be ready for
  // that on a first run.
  if (!bytes) throw std::runtime_error("cannot open " + path);
  // A byte-order mark in the file selects the decoding, whereas CreateXML passes its bytes on as
  // given and adds no mark.
  return TextEncoding::DecodeWithBom({reinterpret_cast<const std::uint8_t*>(bytes->data()), bytes->size()});
}

}  // namespace VardelEngine
