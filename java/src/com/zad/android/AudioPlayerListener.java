package com.zad.android;

/** Told when playback ends. */
public interface AudioPlayerListener {
    void onComplete();
}
