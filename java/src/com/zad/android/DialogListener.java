package com.zad.android;

/** The action of one dialog button. */
public interface DialogListener {
    void onPick();
}
