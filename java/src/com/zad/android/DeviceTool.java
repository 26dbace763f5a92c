package com.zad.android;

import com.zad.bridge.CallLog;
import java.net.InetAddress;
import java.nio.charset.StandardCharsets;
import java.util.UUID;

/**
 * Desktop device facts: the id from "vardel.device.id" or derived from the host and user names,
 * the version from "vardel.version". finish and installApk are only recorded.
 */
public final class DeviceTool {
    private static final String NAME = "com.zad.android.DeviceTool";
    private static volatile float brightness = 1.0f;

    private DeviceTool() {}

    public static String getDeviceID() {
        CallLog.record(NAME, "getDeviceID");
        String configured = System.getProperty("vardel.device.id");
        if (configured != null && !configured.isEmpty()) return configured;
        String host;
        try {
            host = InetAddress.getLocalHost().getHostName();
        } catch (Exception e) {
            host = "localhost";
        }
        String seed = host + "/" + System.getProperty("user.name", "");
        return UUID.nameUUIDFromBytes(seed.getBytes(StandardCharsets.UTF_8)).toString().replace("-", "");
    }

    public static String getVersion() {
        CallLog.record(NAME, "getVersion");
        return System.getProperty("vardel.version", "1.0.0");
    }

    public static void finish() {
        CallLog.record(NAME, "finish");
    }

    public static void setScreenBrightness(float value) {
        CallLog.record(NAME, "setScreenBrightness", value);
        brightness = value;
    }

    public static float getScreenBrightness() {
        CallLog.record(NAME, "getScreenBrightness");
        return brightness;
    }

    public static float getUserScreenBrightness() {
        CallLog.record(NAME, "getUserScreenBrightness");
        return 1.0f;
    }

    public static float getNotchScreenHeight() {
        CallLog.record(NAME, "getNotchScreenHeight");
        return 0.0f;
    }

    public static void installApk(String apkFile) {
        CallLog.record(NAME, "installApk", apkFile);
    }
}
