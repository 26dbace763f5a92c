// Whole files and gzip bodies as strings, for tests that serve or check bytes.
#pragma once

#include <string>

namespace test_support {

std::string ReadFile(const std::string& path);
// Replaces the file's bytes.
void WriteFile(const std::string& path, const std::string& bytes);
// `text` as one gzip member (the Content-Encoding a server may send).
std::string Gzip(const std::string& text);

}  // namespace test_support
