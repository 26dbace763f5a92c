// LocalNotification: local notifications scheduled by the static methods of
// com.zad.android.LocalNotification. Times are milliseconds since the epoch,
// handed through unchanged; the message is passed twice (text and ticker).
//
//   Zad::LocalNotification::SendRepeatingNotification(3, at, Zad::LocalNotification::CalendarUnit::Day,
//                                                     "Energy", "Your energy is full");
//
// Errors: a failing Java call throws platform::JavaException.
//
// Thread-safety: main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "platform/system/export.h"

namespace Zad {

class VARDEL_API LocalNotification {
 public:
  enum class CalendarUnit {
    Era = 0,
    Year = 1,
    Month = 2,
    Day = 3,
    Hour = 4,
    Minute = 5,
    Second = 6,
    Week = 7,
    Quarter = 8
  };

  // The repeat interval sent for `unit`, in milliseconds; 0 outside the table.
  static std::int64_t IntervalMillis(CalendarUnit unit);

  static void SendNotification(std::int32_t id, std::int64_t triggerAtMillis, const std::string& title,
                               const std::string& message);
  static void SendRepeatingNotification(std::int32_t id, std::int64_t triggerAtMillis, CalendarUnit repeatInterval,
                                        const std::string& title, const std::string& message);
  static void CancelNotification(std::int32_t id);
  static void CancelAllNotifications(std::int32_t maxID);
};

}  // namespace Zad
