#include "platform/media/audio_clip.h"

namespace platform {

AudioClip::AudioClip(std::string name, std::string encoding, std::vector<std::uint8_t> data)
    : Object(std::move(name)), encoding_(std::move(encoding)), data_(std::move(data)) {}

}  // namespace platform
