/*
 * Forwards requests to schedule and cancel local notifications to static methods of one Java
 * class, reached through a handle the whole file shares. A repeating request first turns its
 * calendar unit into a number of milliseconds, because the Java method is given a plain interval.
 * Nothing is remembered here: the id passed in is what ties a later cancel to an earlier request.
 */
#include "bridge/local_notification.h"

#include "bridge/java_class_handle.h"
#include "platform/system/main_thread.h"

namespace Zad {

namespace {
JavaClassHandle localNotification("com.zad.android.LocalNotification");
constexpr std::int64_t kDay = 86400000;
}  // namespace

// Units are fixed lengths, not calendar steps: a Month is 30 days, or 2592000000 ms, so repeats
// drift against real month dates. That value no longer fits a signed 32-bit integer; the 64-bit
// kDay makes the products 64-bit too.
std::int64_t LocalNotification::IntervalMillis(CalendarUnit unit) {
  switch (unit) {
    case CalendarUnit::Era:
      return 100 * 365 * kDay;
    case CalendarUnit::Year:
      return 365 * kDay;
    case CalendarUnit::Month:
      return 30 * kDay;
    case CalendarUnit::Day:
      return kDay;
    case CalendarUnit::Hour:
      return 3600000;
    case CalendarUnit::Minute:
      return 60000;
    case CalendarUnit::Second:
      return 1000;
    case CalendarUnit::Week:
      return 7 * kDay;
    // A quarter of an hour, as the Java side expects.
    case CalendarUnit::Quarter:
      return 900000;
  }
  // Reached only by a value cast from outside the enumerators.
  return 0;
}

void LocalNotification::SendNotification(std::int32_t id, std::int64_t triggerAtMillis, const std::string& title,
                                         const std::string& message) {
  VARDEL_MAIN_THREAD_ONLY();
  localNotification.Get().CallStatic("SetNotification", id, triggerAtMillis, title, message, message);
}

void LocalNotification::SendRepeatingNotification(std::int32_t id, std::int64_t triggerAtMillis,
                                                  CalendarUnit repeatInterval, const std::string& title,
                                                  const std::string& message) {
  VARDEL_MAIN_THREAD_ONLY();
  localNotification.Get().CallStatic("SetRepeatingNotification", id, triggerAtMillis, IntervalMillis(repeatInterval),
                                     title, message, message);
}

void LocalNotification::CancelNotification(std::int32_t id) {
  VARDEL_MAIN_THREAD_ONLY();
  localNotification.Get().CallStatic("CancelNotification", id);
}

void LocalNotification::CancelAllNotifications(std::int32_t maxID) {
  VARDEL_MAIN_THREAD_ONLY();
  localNotification.Get().CallStatic("CancelAllNotifications", maxID);
}

}  // namespace Zad
