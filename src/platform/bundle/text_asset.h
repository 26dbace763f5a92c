// A text or raw-bytes asset of a content bundle: the stored bytes, readable as
// UTF-8 text.
//
// Thread-safety: immutable after creation; readable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API TextAsset : public Object {
 public:
  TextAsset(std::string name, std::vector<std::uint8_t> bytes) : Object(std::move(name)), bytes_(std::move(bytes)) {}
  const std::vector<std::uint8_t>& bytes() const { return bytes_; }
  std::string text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace platform
