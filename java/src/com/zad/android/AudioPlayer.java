package com.zad.android;

import com.zad.bridge.CallLog;

/** Desktop playback: nothing is heard; each sound ends at once, on a thread of its own. */
public final class AudioPlayer {
    private static final String NAME = "com.zad.android.AudioPlayer";
    private static volatile AudioPlayerListener listener;

    private AudioPlayer() {}

    public static void setListener(AudioPlayerListener value) {
        CallLog.record(NAME, "setListener", value);
        listener = value;
    }

    public static void play(String uri) {
        CallLog.record(NAME, "play", uri);
        AudioPlayerListener target = listener;
        if (target == null) return;
        Thread thread = new Thread(target::onComplete, "audio");
        thread.setDaemon(true);
        thread.start();
    }

    public static void stop() {
        CallLog.record(NAME, "stop");
    }
}
