package org.stagex.hostbridge;

/**
 * The test host's own GL context, as a GLSurfaceView owns one: made current on the calling thread (the engine
 * thread), lost and made anew, resized, swapped. Natives of the test-only library test_gl_context, which
 * {@link #load} loads.
 */
final class TestGLContext {
    private TestGLContext() {}

    /** Loads the library from its path. */
    static void load(String path) { System.load(path); }

    /** A width x height surface with RGBA 8888, depth 24, stencil 8 and an OpenGL ES 2 context, current. */
    static native boolean open(int width, int height);

    /** The context is destroyed with everything in it, and a new one is made current. */
    static native boolean replace();

    /** A new surface of width x height, the same context. */
    static native boolean resize(int width, int height);

    /** Shows the frame; false once the display was ended under the host. */
    static native boolean swap();

    /** The display still makes surfaces. */
    static native boolean displayUsable();

    /** Destroys the surface and the context (the display stays). */
    static native void close();

    /** Seeds the C library's rand. */
    static native void seedRandom(int seed);
}
