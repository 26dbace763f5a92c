// Facts about a downloaded package file: its length and MD5.
//
// Thread-safety: pure functions over the file system.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace VardelEngine::PackageFile {

// The file's length; 0 when it does not exist.
std::uint64_t Length(const std::string& path);
// 32 lowercase hex digits of the file's MD5; none when it cannot be read.
std::optional<std::string> Md5Hex(const std::string& path);
// True for a non-empty text of ASCII digits only.
bool IsDigits(const std::string& text);

}  // namespace VardelEngine::PackageFile
