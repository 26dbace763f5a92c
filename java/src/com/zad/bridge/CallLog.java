package com.zad.bridge;

import java.lang.reflect.Proxy;
import java.math.BigDecimal;
import java.util.ArrayList;
import java.util.HashMap;
import java.util.List;
import java.util.Map;

/**
 * What the desktop Java side was asked, one line per call:
 * "com.zad.channel.ChannelAgent.pay(String:{...}, String:o-1, String:p-9, double:9.99)".
 * Arguments are written as the native side writes them, so both records compare as text.
 */
public final class CallLog {
    private static final List<String> lines = new ArrayList<>();
    private static final Map<String, Integer> totals = new HashMap<>();

    private CallLog() {}

    public static synchronized void record(String className, String method, Object... args) {
        StringBuilder line = new StringBuilder(className).append('.').append(method).append('(');
        for (int i = 0; i < args.length; i++) {
            if (i > 0) line.append(", ");
            line.append(format(args[i]));
        }
        lines.add(line.append(')').toString());
        totals.merge(className + "." + method, 1, Integer::sum);
    }

    /** How often "class.method" was called since the VM started. */
    public static synchronized int total(String classAndMethod) {
        return totals.getOrDefault(classAndMethod, 0);
    }

    /** Every line recorded since the last call, joined by '\n'; empty when there is none. */
    public static synchronized String drain() {
        String text = String.join("\n", lines);
        lines.clear();
        return text;
    }

    private static String format(Object value) {
        if (value == null) return "null";
        if (value instanceof String) return "String:" + value;
        if (value instanceof Boolean) return "boolean:" + value;
        if (value instanceof Integer) return "int:" + value;
        if (value instanceof Long) return "long:" + value;
        if (value instanceof Float) return "float:" + plain(Float.toString((Float) value));
        if (value instanceof Double) return "double:" + plain(Double.toString((Double) value));
        if (Proxy.isProxyClass(value.getClass())) {
            return "proxy:" + value.getClass().getInterfaces()[0].getName();
        }
        return "object:" + value.getClass().getName();
    }

    // The shortest decimal text, without a trailing ".0".
    private static String plain(String decimal) {
        return new BigDecimal(decimal).stripTrailingZeros().toPlainString();
    }
}
