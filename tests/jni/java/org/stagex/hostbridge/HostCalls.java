package org.stagex.hostbridge;

import java.util.ArrayList;
import java.util.List;

/** What the test's host activity received: each call as "method(arg, ...)" with the thread it came on. */
public final class HostCalls {
    /** One call to a host method. */
    public static final class Call {
        public final String text;
        public final Thread thread;

        Call(String text, Thread thread) {
            this.text = text;
            this.thread = thread;
        }
    }

    private static final List<Call> calls = new ArrayList<>();
    private static Runnable duringNextCall;

    private HostCalls() {}

    /** Records a call; the host activity's static methods call this. */
    public static void record(String method, Object... args) {
        StringBuilder text = new StringBuilder(method).append('(');
        for (int i = 0; i < args.length; ++i) text.append(i == 0 ? "" : ", ").append(args[i]);
        Runnable hook;
        synchronized (HostCalls.class) {
            calls.add(new Call(text.append(')').toString(), Thread.currentThread()));
            hook = duringNextCall;
            duringNextCall = null;
        }
        if (hook != null) hook.run();  // inside the host method, as a host that calls back would
    }

    /** Runs the task inside the next host method, on whatever thread calls it. */
    public static synchronized void duringNextCall(Runnable task) { duringNextCall = task; }

    /** The calls since the last take, in order; the record starts empty again. */
    public static synchronized List<Call> take() {
        List<Call> taken = new ArrayList<>(calls);
        calls.clear();
        return taken;
    }
}
