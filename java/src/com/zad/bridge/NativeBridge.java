package com.zad.bridge;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;

/** Method look-up for the native bridge, which knows argument types but not result types. */
public final class NativeBridge {
    private NativeBridge() {}

    /**
     * The JNI signature of the public method {@code name} of {@code type} whose parameters have
     * exactly the descriptors {@code parameters} (for example "Ljava/lang/String;D").
     */
    public static String signature(Class<?> type, String name, String parameters, boolean isStatic)
            throws NoSuchMethodException {
        for (Method method : type.getMethods()) {
            if (!method.getName().equals(name) || Modifier.isStatic(method.getModifiers()) != isStatic) continue;
            StringBuilder descriptors = new StringBuilder();
            for (Class<?> parameter : method.getParameterTypes()) descriptors.append(descriptor(parameter));
            if (descriptors.toString().equals(parameters)) {
                return "(" + parameters + ")" + descriptor(method.getReturnType());
            }
        }
        throw new NoSuchMethodException((isStatic ? "static " : "") + type.getName() + "." + name + "(" + parameters + ")");
    }

    static String descriptor(Class<?> type) {
        if (type == void.class) return "V";
        if (type == boolean.class) return "Z";
        if (type == byte.class) return "B";
        if (type == char.class) return "C";
        if (type == short.class) return "S";
        if (type == int.class) return "I";
        if (type == long.class) return "J";
        if (type == float.class) return "F";
        if (type == double.class) return "D";
        if (type.isArray()) return type.getName().replace('.', '/');
        return "L" + type.getName().replace('.', '/') + ";";
    }
}
