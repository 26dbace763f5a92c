/*
 * Issues identifiers from a first-in, first-out queue of returned ones, falling back to the
 * counter maxIndex when the queue is empty.
 */
#include "util/game_only_id_object.h"

#include <stdexcept>

namespace VardelEngine {

std::int32_t GameOnlyIDObject::Create() {
  // The limit is tested before adding, so the sum cannot overflow: 2147483645 gives 2147483646,
  // then 0.
  maxIndex = maxIndex >= 2147483646 ? 0 : maxIndex + 1;
  return maxIndex;
}

std::int32_t GameOnlyIDObject::Pop() {
  if (m_objectStack.empty()) throw std::out_of_range("GameOnlyIDObject.Pop: no returned identifier");
  const std::int32_t id = m_objectStack.front();
  m_objectStack.pop_front();
  return id;
}

std::int32_t GameOnlyIDObject::NewIndex() { return m_objectStack.empty() ? Create() : Pop(); }

void GameOnlyIDObject::Recycle(std::int32_t id) { m_objectStack.push_back(id); }

}  // namespace VardelEngine
