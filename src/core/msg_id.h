// MsgId: the id of a message, a dynamically typed value holding a signed
// 32-bit integer, a signed 64-bit integer or a text. Two ids are equal when
// they hold the same type and the same value, so 100238 as int32 and as int64
// are different ids unless normalised (MsgDispatch does that).
//
// Thread-safety: a value type.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "platform/system/export.h"

namespace VardelEngine {

using MsgId = std::variant<std::int32_t, std::int64_t, std::string>;

// The id with a 64-bit integer replaced by the 32-bit integer of the same
// value; throws std::overflow_error when the value does not fit 32 bits.
VARDEL_API MsgId NormalizeMsgId(const MsgId& id);

}  // namespace VardelEngine
