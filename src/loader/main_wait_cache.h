// Shared wait objects for the durations routines use most, so waiting
// allocates nothing. Yield one directly (`co_yield MainWaitCache::Wait_3;`);
// every routine's wait is measured separately.
#pragma once

#include "platform/objects/routine.h"

namespace VardelEngine {

struct MainWaitCache {
  using Wait = const platform::WaitForSeconds;
  static inline Wait Wait_001{0.01f};
  static inline Wait Wait_005{0.05f};
  static inline Wait Wait_01{0.1f};
  static inline Wait Wait_015{0.15f};
  static inline Wait Wait_018{0.18f};
  static inline Wait Wait_02{0.2f};
  static inline Wait Wait_03{0.3f};
  static inline Wait Wait_04{0.4f};
  static inline Wait Wait_05{0.5f};
  static inline Wait Wait_08{0.8f};
  static inline Wait Wait_1{1.0f};
  static inline Wait Wait_1_5{1.5f};
  static inline Wait Wait_2{2.0f};
  static inline Wait Wait_3{3.0f};
  static inline Wait Wait_4{4.0f};
  static inline Wait Wait_4_1{4.1f};
  static inline Wait Wait_5{5.0f};
  static inline Wait Wait_6{6.0f};
  static inline Wait Wait_7{7.0f};
  static inline Wait Wait_8{8.0f};
  static inline Wait Wait_9{9.0f};
  static inline Wait Wait_10{10.0f};
  static inline Wait Wait_30{30.0f};
  static inline Wait Wait_60{60.0f};
  static inline Wait Wait_180{180.0f};
};

}  // namespace VardelEngine
