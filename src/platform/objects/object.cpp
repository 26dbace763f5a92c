/*
 * Numbers objects as they are constructed, from one process-wide atomic counter that starts at 1.
 */
#include "platform/objects/object.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<std::uint64_t> nextInstanceId{1};
}

Object::Object(std::string name) : name_(std::move(name)), id_(nextInstanceId++) {}

}  // namespace platform
