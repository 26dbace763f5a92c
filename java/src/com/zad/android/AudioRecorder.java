package com.zad.android;

import com.zad.bridge.CallLog;

/** Desktop recording: no sound is taken; stop names a recording only after a start. */
public final class AudioRecorder {
    private static final String NAME = "com.zad.android.AudioRecorder";
    private static boolean recording;
    private static int count;

    private AudioRecorder() {}

    public static synchronized boolean start() {
        CallLog.record(NAME, "start");
        recording = true;
        return true;
    }

    /** The recording's file, or null when nothing was being recorded. */
    public static synchronized String stop() {
        CallLog.record(NAME, "stop");
        if (!recording) return null;
        recording = false;
        return "desktop-recording-" + (++count) + ".amr";
    }
}
