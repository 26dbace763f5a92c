package com.zad.channel;

/** Sends notifications to the agent's listener the ways a channel SDK does. */
public final class Notifier {
    private Notifier() {}

    /**
     * Two threads send count notifications each ("a"/"b", "0".."count-1") while this thread
     * sends one synchronous notification ("sync", "0"); returns when all are sent.
     */
    public static void fromThreads(int count) throws InterruptedException {
        ChannelListener listener = ChannelAgent.instance.listener;
        Thread[] threads = new Thread[2];
        for (int t = 0; t < threads.length; t++) {
            String key = t == 0 ? "a" : "b";
            threads[t] = new Thread(() -> {
                for (int i = 0; i < count; i++) listener.onCommonSToU(key, Integer.toString(i));
            });
            threads[t].start();
        }
        listener.onCommonSToU("sync", "0");
        for (Thread thread : threads) thread.join();
    }

    /** A notification with null texts. */
    public static void nulls() {
        ChannelAgent.instance.listener.onCommonSToU(null, null);
        ChannelAgent.instance.listener.onLogin(null);
    }
}
