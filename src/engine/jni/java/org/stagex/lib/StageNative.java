package org.stagex.lib;

/**
 * Drives the engine from a JVM host the way an Android activity does. The thread that calls {@link #start}
 * becomes the engine thread: every later call must come from it (queue work there, as GLSurfaceView.queueEvent
 * does), and a call from any other thread, before start or after stop, is refused with a log line and returns
 * false (or null). Time is the engine's virtual clock: each frame is exactly 1/60 s, whatever the wall clock
 * says, so a run is deterministic. The library (System.loadLibrary) must be loaded first; its load hook makes
 * the application object that start launches.
 */
public final class StageNative {
    /** Touch phases for {@link #touch}. */
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    private StageNative() {}

    /**
     * Makes a headless view of width x height pixels and launches the application on the calling thread.
     * Relative resource search paths are taken from resourceRoot (null: the current directory). False when the
     * engine is already started, there is no application object, or the view or the launch fails.
     */
    public static native boolean start(int width, int height, String resourceRoot);

    /** Runs one frame; false when none ran (paused, the last scene was popped, or the call was refused). */
    public static native boolean frame();

    /** Feeds one touch: a TOUCH_* phase, the pointer id, and its position in frame pixels, y down. */
    public static native boolean touch(int phase, int id, float x, float y);

    /** The activity goes to the background: frames stop until {@link #resume}. */
    public static native boolean pause();

    /** The activity comes back: frames run again. */
    public static native boolean resume();

    /**
     * The last frame, width x height pixels of the frame size given to start, rows top to bottom, each packed
     * as 0xAARRGGBB (the layout of Android's Color and Bitmap.setPixels). Null when refused or when there is no
     * frame to read.
     */
    public static native int[] readFrame();

    /** Tears the engine down (scenes, nodes, view); start may be called again afterwards, from any thread. */
    public static native boolean stop();
}
