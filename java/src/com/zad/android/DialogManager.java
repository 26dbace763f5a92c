package com.zad.android;

import com.zad.bridge.CallLog;

/**
 * Desktop dialogs: nothing is shown. The buttons of the latest dialog wait for {@link #pick},
 * which presses one from a thread of its own, as a player would on a device.
 */
public final class DialogManager {
    private static final String NAME = "com.zad.android.DialogManager";
    private static DialogListener[] buttons = new DialogListener[0];

    private DialogManager() {}

    public static synchronized void showMessage(String title, String message, String buttonLabel,
            DialogListener buttonListener) {
        CallLog.record(NAME, "showMessage", title, message, buttonLabel, buttonListener);
        buttons = new DialogListener[] {buttonListener};
    }

    public static synchronized void showConfirm(String title, String message, String confirmLabel,
            DialogListener confirmListener, String cancelLabel, DialogListener cancelListener) {
        CallLog.record(NAME, "showConfirm", title, message, confirmLabel, confirmListener, cancelLabel,
                cancelListener);
        buttons = new DialogListener[] {confirmListener, cancelListener};
    }

    /** Presses button {@code index} (0 = confirm or the only button) of the latest dialog. */
    public static synchronized boolean pick(int index) {
        if (index < 0 || index >= buttons.length) return false;
        DialogListener button = buttons[index];
        buttons = new DialogListener[0];
        Thread thread = new Thread(button::onPick, "dialog");
        thread.setDaemon(true);
        thread.start();
        return true;
    }
}
