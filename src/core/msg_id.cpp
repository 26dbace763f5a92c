/*
 * Narrows 64-bit ids to 32 bits after a range check, and returns other ids unchanged.
 */
#include "core/msg_id.h"

#include <limits>
#include <stdexcept>

namespace VardelEngine {

MsgId NormalizeMsgId(const MsgId& id) {
  const auto* wide = std::get_if<std::int64_t>(&id);
  if (!wide) return id;
  // Both limits are accepted: 2147483647 converts, 2147483648 throws.
  if (*wide < std::numeric_limits<std::int32_t>::min() || *wide > std::numeric_limits<std::int32_t>::max()) {
    throw std::overflow_error("Value was either too large or too small for an Int32.");
  }
  return static_cast<std::int32_t>(*wide);
}

}  // namespace VardelEngine
