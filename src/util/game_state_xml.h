// GameStateXML: UTF-8 conversions and whole-text files in the per-application
// data folder. Object-to-XML mapping is not offered: SerializeObject gives ""
// and DeserializeObject nothing.
//
// CreateXML replaces its file atomically; it and LoadXML let file-system
// errors (std::runtime_error) reach the caller.
//
// Thread-safety: stateless; reentrant.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API GameStateXML {
 public:
  static std::string UTF8ByteArrayToString(std::span<const std::uint8_t> characters);
  static std::vector<std::uint8_t> StringToUTF8ByteArray(std::string_view pXmlString);
  static std::string SerializeObject(const void* pObject, std::string_view typeName);
  static std::optional<std::string> DeserializeObject(std::string_view pXmlizedString, std::string_view myType);
  // Writes `_data` to data folder + "/" + `_FileName`.
  // NOLINTNEXTLINE(bugprone-reserved-identifier): the parameter names callers know
  static void CreateXML(std::string_view _FileName, std::string_view _data);
  // NOLINTNEXTLINE(bugprone-reserved-identifier): the parameter names callers know
  static std::string LoadXML(std::string_view _FileName);
};

}  // namespace VardelEngine
