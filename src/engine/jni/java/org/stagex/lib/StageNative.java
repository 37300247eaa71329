package org.stagex.lib;

/**
 * Drives the engine from a JVM host the way an Android activity does, in one of two ways.
 *
 * <p>On a surface the host owns (an Android GLSurfaceView): its Renderer calls {@link #surfaceCreated},
 * {@link #surfaceChanged} and {@link #drawFrame} from onSurfaceCreated, onSurfaceChanged and onDrawFrame, on
 * the GL thread with the host's context current. The engine draws into that context and never touches an EGL
 * object. Time is the wall clock: each drawFrame advances the engine by the time since the last frame, clamped
 * after a pause or a stall so that animations do not jump; a host that wants exactly 1/60 s per frame (a
 * test) calls {@link #setVirtualClock} before the first surfaceCreated.
 *
 * <p>Headless (tests and tools): {@link #start} makes an offscreen surface of its own; {@link #frame} runs one
 * frame, always on the virtual clock (exactly 1/60 s, whatever the wall clock says, so a run is
 * deterministic), and {@link #readFrame} copies it out; {@link #frameUndrawn} runs one without drawing it.
 *
 * <p>The thread that calls surfaceCreated or start becomes the engine thread: every later call must come from
 * it (queue work there, as GLSurfaceView.queueEvent does), and a call from any other thread, before the
 * engine is started or after stop, is refused with a log line and returns false (or null). Documents and text
 * changes (the host activity's notifications) may come from any thread. The library (System.loadLibrary) must
 * be loaded first; its load hook makes the application object that is launched.
 */
public final class StageNative {
    /** Touch phases for {@link #touch}. */
    public static final int TOUCH_BEGAN = 0;
    public static final int TOUCH_MOVED = 1;
    public static final int TOUCH_ENDED = 2;
    public static final int TOUCH_CANCELLED = 3;

    private StageNative() {}

    /**
     * The host's GL context is current on this thread (GLSurfaceView.Renderer.onSurfaceCreated). The first
     * call makes this thread the engine thread; relative resource search paths are taken from resourceRoot (a
     * folder, or the APK; null: the current directory). A later call means the host's context was replaced
     * and everything the engine drew with is gone: every GL object is made again, and the scenes, their
     * animations and state go on as they were. False when refused, or when the new context is not usable.
     */
    public static native boolean surfaceCreated(String resourceRoot);

    /**
     * The surface is width x height pixels (GLSurfaceView.Renderer.onSurfaceChanged). The first call launches
     * the application at that frame size; a later one is a rotation or a resize: the screen geometry follows
     * the frame, the content scale chosen at launch stays. False when refused or when the size is not usable.
     */
    public static native boolean surfaceChanged(int width, int height);

    /**
     * Runs one frame into the host's surface (GLSurfaceView.Renderer.onDrawFrame); the host swaps the buffers
     * afterwards. False when none ran (paused, the last scene was popped, or the call was refused).
     */
    public static native boolean drawFrame();

    /**
     * Chooses the clock of a host surface before the engine starts: true for the virtual clock (exactly 1/60 s
     * per drawFrame), false for the wall clock (the default). The choice stays for later starts. False, with a
     * log line, once the engine is started.
     */
    public static native boolean setVirtualClock(boolean on);

    /**
     * Makes a headless view of width x height pixels and launches the application on the calling thread.
     * Relative resource search paths are taken from resourceRoot (null: the current directory). False when the
     * engine is already started, there is no application object, or the view or the launch fails.
     */
    public static native boolean start(int width, int height, String resourceRoot);

    /** Runs one frame of a headless engine; false when none ran (paused, the last scene was popped, or the call was refused). */
    public static native boolean frame();

    /**
     * Runs one frame of a headless engine as {@link #frame} does, but does not draw it: {@link #readFrame}
     * still gives the frame drawn before. For a host that looks at only some frames (a test, a tool) and
     * would otherwise pay for drawing every one. False when none ran, as for frame.
     */
    public static native boolean frameUndrawn();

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

    /**
     * Tears the engine down (scenes, nodes, view; on a host surface the GL objects it made in the current
     * context, and no EGL object); the engine may be started again afterwards, from any thread.
     */
    public static native boolean stop();
}
