package com.zad.android;

import com.zad.bridge.CallLog;

/** Desktop notifications: scheduled and cancelled only in the record. */
public final class LocalNotification {
    private static final String NAME = "com.zad.android.LocalNotification";

    private LocalNotification() {}

    public static void SetNotification(int id, long triggerAtMillis, String title, String message, String ticker) {
        CallLog.record(NAME, "SetNotification", id, triggerAtMillis, title, message, ticker);
    }

    public static void SetRepeatingNotification(int id, long triggerAtMillis, long intervalMillis, String title,
            String message, String ticker) {
        CallLog.record(NAME, "SetRepeatingNotification", id, triggerAtMillis, intervalMillis, title, message, ticker);
    }

    public static void CancelNotification(int id) {
        CallLog.record(NAME, "CancelNotification", id);
    }

    public static void CancelAllNotifications(int maxID) {
        CallLog.record(NAME, "CancelAllNotifications", maxID);
    }
}
