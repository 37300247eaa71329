package org.stagex.hostbridge;

import java.util.ArrayDeque;
import java.util.concurrent.Callable;
import java.util.concurrent.FutureTask;
import java.util.function.BooleanSupplier;

import org.stagex.lib.StageNative;

/**
 * The host's engine thread, run the way GLSurfaceView runs its render thread when it renders on request:
 * queued events run on it between frames, and it runs exactly the frames it is asked for, so the test decides
 * how much virtual time passes.
 */
final class EngineThread extends Thread {
    private final ArrayDeque<Runnable> events = new ArrayDeque<>();
    private int framesWanted;
    private int framesRun;
    private boolean quit;
    private final BooleanSupplier frame;
    private final BooleanSupplier undrawnFrame;

    /**
     * A thread whose frames are StageNative.frame (a headless engine); with lastDrawn, each call of frames()
     * draws only its last frame and runs the others with StageNative.frameUndrawn (what is read back is the
     * same, and far less is drawn).
     */
    EngineThread(boolean lastDrawn) { this(StageNative::frame, lastDrawn ? StageNative::frameUndrawn : null); }

    /** A thread whose frames are `frame`; true when one ran (a host surface's drawFrame and swap). */
    EngineThread(BooleanSupplier frame) { this(frame, null); }

    private EngineThread(BooleanSupplier frame, BooleanSupplier undrawnFrame) {
        super("engine");
        this.frame = frame;
        this.undrawnFrame = undrawnFrame;
    }

    /** Runs the event on the engine thread before the next frame. */
    synchronized void queueEvent(Runnable event) {
        events.add(event);
        notifyAll();
    }

    /** Runs the task on the engine thread and waits for its result. */
    <T> T call(Callable<T> task) throws Exception {
        FutureTask<T> future = new FutureTask<>(task);
        queueEvent(future);
        return future.get();
    }

    /** Runs n frames after the events queued so far and waits for them; returns how many really ran. */
    synchronized int frames(int n) throws InterruptedException {
        int before = framesRun;
        framesWanted += n;
        notifyAll();
        while (framesWanted > 0 && isAlive()) wait(100);
        return framesRun - before;
    }

    /** Frames for this much virtual time (60 a second). */
    int seconds(double seconds) throws InterruptedException { return frames((int) Math.round(seconds * 60)); }

    /** Ends the thread once the queued events have run. */
    synchronized void quit() {
        quit = true;
        notifyAll();
    }

    @Override
    public void run() {
        while (true) {
            Runnable event;
            boolean last;
            synchronized (this) {
                while (events.isEmpty() && framesWanted == 0 && !quit) {
                    try {
                        wait();
                    } catch (InterruptedException e) {
                        return;
                    }
                }
                event = events.poll();
                if (event == null && framesWanted == 0) return;
                last = framesWanted == 1;
            }
            if (event != null) {
                event.run();
                continue;
            }
            boolean ran = ((undrawnFrame == null || last) ? frame : undrawnFrame).getAsBoolean();
            synchronized (this) {
                --framesWanted;
                if (ran) ++framesRun;
                notifyAll();
            }
        }
    }
}
