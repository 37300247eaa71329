package org.stagex.test;

import java.lang.ref.WeakReference;

/** Stands in for the host activity: records the static calls native code makes, for the test to read back. */
public final class Recorder {
    private static String lastCall = "";
    private static String[] lastStrings = new String[0];
    private static Thread lastThread;
    private static WeakReference<String> lastArgument = new WeakReference<>(null);

    private Recorder() {}

    private static void recorded(String call, String... strings) {
        lastCall = call;
        lastStrings = new String[strings.length];
        for (int i = 0; i < strings.length; ++i) {
            // Copies, so that the argument objects themselves are kept only by the caller.
            lastStrings[i] = strings[i] == null ? null : new String(strings[i].toCharArray());
        }
        lastThread = Thread.currentThread();
    }

    public static synchronized void none() { recorded("none()"); }

    public static synchronized void flag(boolean value) { recorded("flag(" + value + ")"); }

    public static synchronized void text(String value) {
        recorded("text", value);
        lastArgument = new WeakReference<>(value);
    }

    public static synchronized void three(String scene, String id, String url) {
        recorded("three", scene, id, url);
    }

    public static synchronized void mixed(boolean flag, String text, int number, float real) {
        recorded("mixed(" + flag + ", " + number + ", " + real + ")", text);
    }

    public static void refuse(String why) { throw new IllegalStateException(why); }

    public static synchronized void reset() { recorded(""); }

    public static synchronized String lastCall() { return lastCall; }

    public static synchronized int lastStringCount() { return lastStrings.length; }

    public static synchronized String lastString(int index) { return lastStrings[index]; }

    /** Whether the thread of the last call still runs (a native thread that was attached and not detached does). */
    public static synchronized boolean lastThreadAlive() { return lastThread != null && lastThread.isAlive(); }

    /** Whether the last call's thread is the one calling this. */
    public static synchronized boolean lastThreadIsCurrent() { return lastThread == Thread.currentThread(); }

    /** Whether the string object passed to text() is gone after a collection (nobody holds a reference). */
    public static boolean lastArgumentCollected() {
        for (int i = 0; i < 5 && lastArgument.get() != null; ++i) System.gc();
        return lastArgument.get() == null;
    }
}
