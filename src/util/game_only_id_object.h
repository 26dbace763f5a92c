// GameOnlyIDObject: issues non-negative 32-bit identifiers, reusing returned
// ones oldest first. New identifiers count up from 1; after 2147483646 the
// next new one is 0.
//
// Thread-safety: none; one issuer belongs to one thread.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API GameOnlyIDObject {
 public:
  std::int32_t Create();
  // The oldest returned identifier; throws std::out_of_range when none is queued.
  std::int32_t Pop();
  std::int32_t NewIndex();
  void Recycle(std::int32_t id);

  std::int32_t maxIndex = 0;

 private:
  std::deque<std::int32_t> m_objectStack;
};

}  // namespace VardelEngine
