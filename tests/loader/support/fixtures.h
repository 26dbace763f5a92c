// Payloads for loader tests, made with the content pipeline's own code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace loader_test {

// A bundle named `name` holding text assets (name, text) in order.
std::vector<std::uint8_t> TextBundle(const std::string& name,
                                     const std::vector<std::pair<std::string, std::string>>& assets);
// The same scrambled with `amount` (content_crypt::Scramble).
std::vector<std::uint8_t> Scrambled(std::vector<std::uint8_t> payload, std::uint8_t amount = 37);
// A PNG image of the given size.
std::vector<std::uint8_t> Png(int width, int height);
std::string AsString(const std::vector<std::uint8_t>& bytes);
// The file's bytes; empty when it cannot be read.
std::vector<std::uint8_t> FileBytes(const std::string& path);

}  // namespace loader_test
