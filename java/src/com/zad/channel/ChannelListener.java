package com.zad.channel;

/** Notifications of the channel SDK; called on any thread. */
public interface ChannelListener {
    void onInitialized(boolean success);

    void onLogin(String json);

    void onLogout();

    void onExit();

    void onCommonSToU(String key, String value);
}
