// A named audio clip holding its encoded bytes (MP3, Ogg, WAV as stored in
// the bundle) and the encoding's name. Playback belongs to the device bridge.
//
// Thread-safety: immutable after creation; readable from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/objects/object.h"
#include "platform/system/export.h"

namespace platform {

class VARDEL_API AudioClip : public Object {
 public:
  AudioClip(std::string name, std::string encoding, std::vector<std::uint8_t> data);
  // "mp3", "ogg", "wav", ... as the bundle recorded it; may be empty.
  const std::string& encoding() const { return encoding_; }
  const std::vector<std::uint8_t>& data() const { return data_; }

 private:
  std::string encoding_;
  std::vector<std::uint8_t> data_;
};

}  // namespace platform
