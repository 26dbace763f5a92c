// ClassObjectPool<T>: reusable objects with a reset hook (run on each take)
// and a one-time hook (run once on each new object). The most recently
// returned object is handed out first.
//
//   ClassObjectPool<Msg> pool(16, [](Msg& m) { m.Clear(); }, nullptr);
//   auto msg = pool.New();
//   pool.Recycle(std::move(msg));
//
// Objects are held as std::unique_ptr<T>; Pop() on an empty pool throws
// std::out_of_range.
//
// Thread-safety: none; one pool belongs to one thread.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "platform/system/export.h"

namespace VardelEngine {

template <class T>
class VARDEL_API ClassObjectPool {
 public:
  using Hook = std::function<void(T&)>;

  ClassObjectPool(int initialBufferSize, Hook ResetAction, Hook OnetimeInitAction)
      : m_resetAction(std::move(ResetAction)), m_onetimeInitAction(std::move(OnetimeInitAction)) {
    if (initialBufferSize > 0) m_objectStack.reserve(static_cast<std::size_t>(initialBufferSize));
  }

  // A new object, not put into the pool.
  std::unique_ptr<T> Create() {
    auto object = std::make_unique<T>();
    if (m_onetimeInitAction) m_onetimeInitAction(*object);
    return object;
  }
  std::unique_ptr<T> Pop() {
    if (m_objectStack.empty()) throw std::out_of_range("ClassObjectPool.Pop: the pool is empty");
    auto object = std::move(m_objectStack.back());
    m_objectStack.pop_back();
    if (m_resetAction) m_resetAction(*object);
    return object;
  }
  std::unique_ptr<T> New() { return m_objectStack.empty() ? Create() : Pop(); }
  void PreCreate(int number) {
    for (int i = 0; i < number; ++i) m_objectStack.push_back(Create());
  }
  // No reset runs here; a null object is ignored.
  void Recycle(std::unique_ptr<T> obj) {
    if (obj) m_objectStack.push_back(std::move(obj));
  }
  void ReleaseAll() { m_objectStack.clear(); }
  int Count() const { return static_cast<int>(m_objectStack.size()); }

 private:
  std::vector<std::unique_ptr<T>> m_objectStack;
  Hook m_resetAction;
  Hook m_onetimeInitAction;
};

}  // namespace VardelEngine
