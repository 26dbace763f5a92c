package com.zad.bridge;

import java.lang.ref.Cleaner;
import java.lang.reflect.InvocationHandler;
import java.lang.reflect.Method;
import java.lang.reflect.Proxy;

/**
 * A Java object implementing an interface whose calls go to a native object. The native side
 * keeps its object alive until the proxy is collected, then releases it.
 */
public final class NativeProxy implements InvocationHandler {
    private static final Cleaner cleaner = Cleaner.create();

    private final long handle;
    private final String interfaceName;

    private NativeProxy(long handle, String interfaceName) {
        this.handle = handle;
        this.interfaceName = interfaceName;
    }

    public static Object create(String interfaceName, long handle) throws ClassNotFoundException {
        Object proxy;
        try {
            Class<?> type = Class.forName(interfaceName, true, NativeProxy.class.getClassLoader());
            proxy = Proxy.newProxyInstance(type.getClassLoader(), new Class<?>[] {type},
                    new NativeProxy(handle, interfaceName));
        } catch (ClassNotFoundException | RuntimeException e) {
            release(handle);
            throw e;
        }
        cleaner.register(proxy, new Release(handle));
        return proxy;
    }

    @Override
    public Object invoke(Object proxy, Method method, Object[] args) {
        if (method.getDeclaringClass() == Object.class) {
            switch (method.getName()) {
                case "equals": return proxy == args[0];
                case "hashCode": return System.identityHashCode(proxy);
                default: return "NativeProxy(" + interfaceName + ")";
            }
        }
        invokeNative(handle, method.getName(), args == null ? new Object[0] : args);
        return null;
    }

    private static native void invokeNative(long handle, String method, Object[] args);

    private static native void release(long handle);

    private static final class Release implements Runnable {
        private final long handle;

        Release(long handle) {
            this.handle = handle;
        }

        @Override
        public void run() {
            release(handle);
        }
    }
}
