// MsgDispatch: the static entry point to the one shared MsgModule, which lives
// on the framework host object "VardelEngine" (Engine).
//
//   MsgDispatch::AddListener(MsgId{100238}, MsgAction(panel, &Panel::OnTip));
//   MsgDispatch::SendMsg(MsgId{std::int64_t{100238}}, std::string("checking"));  // reaches it
//
// instance() creates the running player's module on first use (initialising
// Engine when needed) and again after the module was destroyed; when the host
// object is gone, or no player runs, every operation does nothing. The id-taking operations turn a 64-bit id
// into the 32-bit id of the same value and throw std::overflow_error for one
// outside the 32-bit range (nothing is then registered, sent or removed).
//
// Thread-safety: instance() creates a component and belongs to the main
// thread; once the module exists, queued SendMsg and InsertMsg may be called
// from any thread (before that, a worker's call logs a warning and does
// nothing). Everything else is main thread only.
#pragma once

#include <any>

#include "core/msg_module.h"
#include "platform/system/export.h"

namespace VardelEngine {

class VARDEL_API MsgDispatch {
 public:
  static MsgModule* instance();
  static void Init();

  static void AddListener(const MsgId& id, MsgAction action);
  static void RemoveListener(const MsgId& id, MsgAction action);
  static void SendMsg(const MsgId& id, std::any param, bool executeRightNow = false);
  static void InsertMsg(const MsgId& id, std::any param);
  static void Clear();
};

}  // namespace VardelEngine
