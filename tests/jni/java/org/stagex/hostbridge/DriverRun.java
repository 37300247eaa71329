package org.stagex.hostbridge;

import java.nio.charset.StandardCharsets;
import java.util.HashMap;
import java.util.Map;
import java.util.function.Supplier;

/**
 * What every driver's run has: its arguments (--root=DIR, --frame=WxH with 750x1334 by default, and
 * --NAME=VALUE options of its own), its checks, each printed as "ok: ..." or "FAILED: ..." and the failures
 * counted, the engine's log read through the driver's capturedLog(), the frame's pixels of canvas points
 * and notifications from a host thread.
 */
final class DriverRun {
    final String root;
    final int width;
    final int height;
    private final Map<String, String> options = new HashMap<>();
    private final Supplier<byte[]> capturedLog;
    private int failures;
    private int logMark;

    DriverRun(String[] args, Supplier<byte[]> capturedLog) {
        for (String arg : args) {
            int equals = arg.indexOf('=');
            if (arg.startsWith("--") && equals > 2) options.put(arg.substring(2, equals), arg.substring(equals + 1));
        }
        String[] size = options.getOrDefault("frame", "750x1334").split("x");
        this.root = options.get("root");
        this.width = Integer.parseInt(size[0]);
        this.height = Integer.parseInt(size[1]);
        this.capturedLog = capturedLog;
    }

    /** The value of --NAME=VALUE, or null when it was not given. */
    String option(String name) { return options.get(name); }

    boolean check(boolean ok, String what) {
        System.out.println((ok ? "ok: " : "FAILED: ") + what);
        if (!ok) ++failures;
        return ok;
    }

    /** The log since the last look contains the text. */
    void checkLogged(String text) {
        byte[] log = capturedLog.get();
        String since = new String(log, logMark, log.length - logMark, StandardCharsets.UTF_8);
        logMark = log.length;
        check(since.contains(text), "logged \"" + text + "\"");
    }

    /** The whole log so far. */
    String logText() { return new String(capturedLog.get(), StandardCharsets.UTF_8); }

    /** Canvas points (750 x 1334) to frame pixels: the canvas is stretched over the frame. */
    float px(int x) { return Math.round(x * (float) width / 750f); }

    float py(int y) { return Math.round(y * (float) height / 1334f); }

    /** Runs a notification on a host thread of its own, and waits for it. */
    static void fromHostThread(Runnable notification) throws InterruptedException {
        Thread host = new Thread(notification, "host");
        host.start();
        host.join();
    }

    /** Prints the outcome; the number of checks that failed. */
    int finish() {
        System.out.println(failures == 0 ? "all checks passed" : failures + " check(s) failed");
        return failures;
    }
}
