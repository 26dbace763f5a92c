package com.zad.testing;

/** Loads a native library as an app's own class does, so it binds to this class's loader. */
public final class LibraryLoader {
    private LibraryLoader() {}

    public static void load(String path) {
        System.load(path);
    }
}
