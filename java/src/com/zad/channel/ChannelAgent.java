package com.zad.channel;

import com.zad.bridge.CallLog;
import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.Paths;

/**
 * The desktop channel agent: no SDK behind it. Settings come from system properties
 * ("vardel.channel.id", "vardel.channel.initUrl", "vardel.sdk.<key>", "vardel.obb",
 * "vardel.obb.path", "vardel.package.dir"); results arrive on threads of its own, as on a device.
 */
public final class ChannelAgent {
    private static final String NAME = "com.zad.channel.ChannelAgent";
    static ChannelAgent instance;

    volatile ChannelListener listener;

    private ChannelAgent() {}

    public static synchronized ChannelAgent getInstance() {
        CallLog.record(NAME, "getInstance");
        if (instance == null) instance = new ChannelAgent();
        return instance;
    }

    public void setEventListener(ChannelListener listener) {
        CallLog.record(NAME, "setEventListener", listener);
        this.listener = listener;
    }

    public String getChannelID() {
        CallLog.record(NAME, "getChannelID");
        return System.getProperty("vardel.channel.id", "");
    }

    public String getAgentID() {
        CallLog.record(NAME, "getAgentID");
        return System.getProperty("vardel.channel.agent", "");
    }

    public String getInitUrl() {
        CallLog.record(NAME, "getInitUrl");
        return System.getProperty("vardel.channel.initUrl", "");
    }

    public void initialize() {
        CallLog.record(NAME, "initialize");
        notify(l -> l.onInitialized(true));
    }

    public void login(String json) {
        CallLog.record(NAME, "login", json);
        String user = System.getProperty("vardel.channel.user", "desktop");
        notify(l -> l.onLogin("{\"code\":0,\"userId\":\"" + user + "\"}"));
    }

    public void logout(String json) {
        CallLog.record(NAME, "logout", json);
        notify(ChannelListener::onLogout);
    }

    public void pay(String json, String orderID, String productID, double amount) {
        CallLog.record(NAME, "pay", json, orderID, productID, amount);
    }

    public void extrascallback(String json, String extrasParams) {
        CallLog.record(NAME, "extrascallback", json, extrasParams);
    }

    public void reportEnterZone(String json) {
        CallLog.record(NAME, "reportEnterZone", json);
    }

    public void reportCreateRole(String json) {
        CallLog.record(NAME, "reportCreateRole", json);
    }

    public void reportLoginRole(String json) {
        CallLog.record(NAME, "reportLoginRole", json);
    }

    public void reportLogoutRole(String json) {
        CallLog.record(NAME, "reportLogoutRole", json);
    }

    public void reportLevelUp(String json) {
        CallLog.record(NAME, "reportLevelUp", json);
    }

    public void facebookActive(String type) {
        CallLog.record(NAME, "facebookActive", type);
    }

    public void commonUToS(String json, String key, String value) {
        CallLog.record(NAME, "commonUToS", json, key, value);
    }

    public String getObbDecoPath() {
        CallLog.record(NAME, "getObbDecoPath");
        return System.getProperty("vardel.obb.path", "");
    }

    public boolean checkUseObb() {
        CallLog.record(NAME, "checkUseObb");
        return Boolean.getBoolean("vardel.obb");
    }

    /** A text file of the package folder; null when it is missing or would lie outside it. */
    public String loadFileForPackage(String filePath) {
        CallLog.record(NAME, "loadFileForPackage", filePath);
        String dir = System.getProperty("vardel.package.dir");
        if (dir == null) return null;
        Path root = Paths.get(dir).toAbsolutePath().normalize();
        Path file = root.resolve(filePath).normalize();
        if (!file.startsWith(root)) return null;
        try {
            return new String(Files.readAllBytes(file), StandardCharsets.UTF_8);
        } catch (IOException e) {
            return null;
        }
    }

    /** The channel's value for key, or null when the channel has none. */
    public String getSdkInfo(String key) {
        CallLog.record(NAME, "getSdkInfo", key);
        return System.getProperty("vardel.sdk." + key);
    }

    private interface Notification {
        void send(ChannelListener listener);
    }

    private void notify(Notification notification) {
        ChannelListener target = listener;
        if (target == null) return;
        Thread thread = new Thread(() -> notification.send(target), "channel-sdk");
        thread.setDaemon(true);
        thread.start();
    }
}
