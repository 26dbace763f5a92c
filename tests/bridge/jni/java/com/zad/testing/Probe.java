package com.zad.testing;

/** Calls for the bridge tests and benchmark: failures, nulls, round trips and cheap calls. */
public final class Probe {
    private Probe() {}

    public static String echo(String text) {
        return text;
    }

    public static int length(String text) {
        return text.length();
    }

    public static void take(String text) {}

    /** Takes a listener and keeps no reference to it. */
    public static void glance(com.zad.android.DialogListener listener) {}

    public static String nothing() {
        return null;
    }

    public static Object noObject() {
        return null;
    }

    public static String fail(String why) {
        throw new IllegalStateException("probe failure: " + why);
    }

    public static long sum(int a, long b, float c, double d, boolean add) {
        return add ? a + b + (long) c + (long) d : 0;
    }
}
