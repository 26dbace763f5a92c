package com.zad.android;

import com.zad.bridge.CallLog;

/** Desktop web view: the address is recorded, no page is shown. */
public final class GameWebView {
    private GameWebView() {}

    public static void open(String url) {
        CallLog.record("com.zad.android.GameWebView", "open", url);
    }
}
