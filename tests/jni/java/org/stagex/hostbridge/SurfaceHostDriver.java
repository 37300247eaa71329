package org.stagex.hostbridge;

import static org.stagex.hostbridge.DriverRun.fromHostThread;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.HashMap;
import java.util.List;
import java.util.Map;
import java.util.Set;
import java.util.TreeSet;

import org.stagex.cpp.AppActivity;
import org.stagex.lib.StageNative;

/**
 * Drives libfamily_native.so the way an Android GLSurfaceView host does: its GL thread owns an OpenGL ES 2
 * context (made by the test-only TestGLContext) and calls the Renderer below, whose calls are those of the
 * GLSurfaceView host in docs/hosting-android.md; touches and "back" are queued onto that thread. A round trip
 * (fly-in, label, tap, fade, focus scene, back) runs twice on the virtual clock: once as it is, once losing
 * the context twice on the way (after the label changed, and during the fade while the host is paused), and
 * the frames must be the same, every pixel. Run by host_bridge_jvm_launcher (--driver=...), which provides
 * capturedLog(). Arguments: --root=DIR (resource root), --frame=WxH, --gl-helper=PATH (libtest_gl_context.so).
 */
public final class SurfaceHostDriver {
    /** Everything the process has written to stderr so far (the engine's log among it), as UTF-8. */
    private static native byte[] capturedLog();

    private static final String HOME = "FamilyScene";
    // Canvas points (750 x 1334, y down): circle A's seat, where it is tapped.
    private static final int[] SEAT_A = {230, 420};
    private static final int FRAMES = 640;
    private static final int LABEL_AT = 100;
    private static final int TAP_AT = 300;
    private static final int BACK_AT = 520;
    // After the label changed, and during the fade (the tap ends 6 frames after it began).
    private static final int[] LOSSES = {130, 350};

    /** The Renderer of the guide's GLSurfaceView host, with the same calls. */
    static final class HomeRenderer {
        private final String resourceRoot;

        HomeRenderer(String resourceRoot) { this.resourceRoot = resourceRoot; }

        void onSurfaceCreated() { StageNative.surfaceCreated(resourceRoot); }

        void onSurfaceChanged(int width, int height) { StageNative.surfaceChanged(width, height); }

        boolean onDrawFrame() { return StageNative.drawFrame(); }
    }

    private final String root;
    private final int width;
    private final int height;
    private final DriverRun run;

    private SurfaceHostDriver(DriverRun run) {
        this.run = run;
        this.root = run.root;
        this.width = run.width;
        this.height = run.height;
    }

    /** Runs every check; returns the number that failed. */
    public static int run(String[] args) {
        SurfaceHostDriver driver = new SurfaceHostDriver(new DriverRun(args, SurfaceHostDriver::capturedLog));
        String helper = driver.run.option("gl-helper");
        try {
            System.loadLibrary("family_native");
            TestGLContext.load(helper);
            driver.drive();
        } catch (Throwable thrown) {
            thrown.printStackTrace();
            driver.run.check(false, "the run ended with " + thrown);
        }
        // Through the glue's and the helper's locks this also shows a thread sanitizer that the engine
        // threads' work came before the process exits (the Java joins are invisible to it).
        driver.run.check(!StageNative.drawFrame(), "a frame after the engine threads have ended is refused");
        TestGLContext.close();
        return driver.run.finish();
    }

    private void drive() throws Exception {
        Set<Integer> kept = new TreeSet<>();
        for (int loss : LOSSES) kept.addAll(Arrays.asList(loss, loss + 1, loss + 40));
        kept.add(FRAMES - 1);
        Map<Integer, int[]> plain = roundTrip(new int[0], kept);
        Map<Integer, int[]> lost = roundTrip(LOSSES, kept);
        run.check(plain.size() == kept.size() && lost.size() == kept.size(), "every kept frame was read back");
        for (int frame : kept) {
            run.check(Arrays.equals(plain.get(frame), lost.get(frame)),
                      "frame " + frame + " after the lost contexts is the uninterrupted run's");
        }
        run.check(!Arrays.equals(plain.get(LOSSES[1]), plain.get(LOSSES[0])), "the frames show the round trip");
        String log = run.logText();
        run.check(!log.contains("WARNING in native method") && !log.contains("JNI local refs"),
                  "the VM's JNI checks report nothing");
        run.check(!log.contains("cannot be made again"), "every texture is made again");
    }

    // One round trip on a host surface of its own, losing the context before the frames in `losses`; the
    // frames in `kept` read back.
    private Map<Integer, int[]> roundTrip(int[] losses, Set<Integer> kept) throws Exception {
        HomeRenderer renderer = new HomeRenderer(root);
        EngineThread gl = new EngineThread(() -> {
            boolean ran = renderer.onDrawFrame();
            return TestGLContext.swap() && ran;
        });
        Map<Integer, int[]> frames = new HashMap<>();
        // The host's hub keeps the last document and text for the next home scene: both runs start alike.
        fromHostThread(() -> {
            AppActivity.notify_stage_sceneJSONChanged(HOME, homeDocument());
            AppActivity.notify_stage_setTextChanged(HOME, "${savings}", "");
        });
        gl.start();
        try {
            run.check(gl.call(() -> TestGLContext.open(width, height)), "the host's context is made");
            run.check(gl.call(() -> StageNative.setVirtualClock(true)), "the virtual clock is chosen before the start");
            gl.call(() -> {
                renderer.onSurfaceCreated();
                return true;
            });
            run.check(!gl.call(StageNative::drawFrame), "a frame before the surface has a size is refused");
            run.checkLogged("StageNative.drawFrame: refused: the surface has no size yet");
            run.check(!gl.call(() -> StageNative.surfaceChanged(0, height)), "a surface of no width does not launch");
            run.checkLogged("StageNative.surfaceChanged: the engine could not be started (0 x " + height + ")");
            run.check(gl.call(() -> StageNative.surfaceChanged(width, height)), "the next surfaceChanged launches");
            run.check(!StageNative.drawFrame(), "a frame from another thread is refused");
            run.checkLogged("StageNative.drawFrame: refused: called on thread");
            run.check(!StageNative.surfaceChanged(width, height), "a resize from another thread is refused");
            run.check(!gl.call(() -> StageNative.setVirtualClock(false)), "the clock is not changed once started");
            run.checkLogged("StageNative.setVirtualClock: refused: the clock is chosen before the engine starts");
            gl.call(() -> {
                TestGLContext.seedRandom(20);
                return true;
            });
            Set<Integer> losing = new TreeSet<>();
            for (int loss : losses) losing.add(loss);
            int ran = 0;
            for (int i = 0; i < FRAMES; ++i) {
                if (losing.contains(i)) loseContext(gl, renderer, i == losses[losses.length - 1]);
                if (i == LABEL_AT) fromHostThread(() -> AppActivity.notify_stage_setTextChanged(HOME, "${savings}", "你好 😀"));
                if (i == TAP_AT || i == TAP_AT + 6) {
                    int phase = i == TAP_AT ? StageNative.TOUCH_BEGAN : StageNative.TOUCH_ENDED;
                    gl.queueEvent(() -> StageNative.touch(phase, 0, run.px(SEAT_A[0]), run.py(SEAT_A[1])));
                }
                if (i == BACK_AT) gl.queueEvent(AppActivity::notify_stage_backFromFocusScene);
                ran += gl.frames(1);
                if (kept.contains(i)) frames.put(i, gl.call(StageNative::readFrame));
            }
            run.check(ran == FRAMES, ran + " of " + FRAMES + " frames ran");
            List<String> calls = new ArrayList<>();
            for (HostCalls.Call call : HostCalls.take()) calls.add(call.text);
            run.check(calls.contains("insertViewIntoStageView(FocusScene, savings, https://example.org/savings)")
                              && calls.contains("removeViewFromStageView(FocusScene, savings, https://example.org/savings)"),
                      "the tap opened circle A and back closed it: " + calls);
            // A rotation with the same context: the frame follows the surface.
            run.check(gl.call(() -> TestGLContext.resize(height, width)), "the host's surface turns");
            gl.call(() -> {
                renderer.onSurfaceChanged(height, width);
                return true;
            });
            run.check(gl.frames(1) == 1, "a frame runs after the rotation");
            int[] turned = gl.call(StageNative::readFrame);
            int corner = turned == null ? 0 : turned[turned.length - 1];
            run.check(turned != null && turned.length == width * height && (corner >>> 24) == 0xff
                              && ((corner >> 16) & 0xff) > 200 && ((corner >> 8) & 0xff) > 200 && (corner & 0xff) > 200,
                      "the turned frame is " + height + "x" + width + " with the light ground in its far corner: "
                              + Integer.toHexString(corner));
            run.check(gl.call(StageNative::stop), "stop");
            // The engine left every EGL object of the host alone: its display and context still work.
            run.check(gl.call(TestGLContext::swap), "the host still swaps after stop");
            run.check(gl.call(TestGLContext::displayUsable), "the host's display still makes surfaces after stop");
        } finally {
            gl.call(() -> {
                TestGLContext.close();
                return true;
            });
            gl.quit();
            gl.join();
        }
        return frames;
    }

    // The platform destroys the context (here while the host is paused, when `paused`) and, with a new one
    // current, calls onSurfaceCreated and onSurfaceChanged, as GLSurfaceView does.
    private void loseContext(EngineThread gl, HomeRenderer renderer, boolean paused) throws Exception {
        if (paused) {
            run.check(gl.call(StageNative::pause), "pause");
            run.check(gl.frames(2) == 0, "no frame runs while paused");
        }
        run.check(gl.call(TestGLContext::replace), "the host's context is replaced");
        gl.call(() -> {
            renderer.onSurfaceCreated();
            renderer.onSurfaceChanged(width, height);
            return true;
        });
        if (paused) run.check(gl.call(StageNative::resume), "resume");
    }

    // Circle A: a teal disc with its shadow, an icon and a label keyed "${savings}" on a red capsule; circle
    // B: a picture with a play button. Neither floats, so the tap finds A on its seat.
    private static String homeDocument() {
        return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {"
                + "\"circle\": {\"size\": {\"width\": 240, \"height\": 240},"
                + " \"background\": {\"color\": {\"r\": 40, \"g\": 170, \"b\": 160, \"a\": 255}},"
                + " \"shadow\": {\"file\": \"family/shadow.png\"},"
                + " \"position\": {\"seat\": {\"x\": " + SEAT_A[0] + ", \"y\": " + SEAT_A[1] + "}},"
                + " \"config\": {\"with\": {\"id\": \"savings\", \"url\": \"https://example.org/savings\","
                + " \"idle\": false}},"
                + " \"attachments\": {\"image\": {\"file\": \"family/plan-icon.png\","
                + " \"orgin\": {\"x\": -30, \"y\": -80}, \"size\": {\"width\": 60, \"height\": 60}},"
                + " \"text\": {\"name\": \"${savings}\", \"font\": {\"size\": 30},"
                + " \"color\": {\"r\": 255, \"g\": 255, \"b\": 255},"
                + " \"background\": {\"visible\": 1, \"color\": {\"r\": 230, \"g\": 0, \"b\": 18, \"a\": 255}},"
                + " \"orgin\": {\"x\": 0, \"y\": 30}}}},"
                + " \"circle\": {\"size\": {\"width\": 280, \"height\": 280},"
                + " \"button\": {\"file\": \"family/video-2.jpg\"}, \"shadow\": {\"file\": \"family/shadow.png\"},"
                + " \"position\": {\"seat\": {\"x\": 500, \"y\": 900}},"
                + " \"config\": {\"with\": {\"id\": \"video\", \"url\": \"https://example.org/video\","
                + " \"idle\": false}},"
                + " \"attachments\": {\"image\": {\"file\": \"family/play.png\","
                + " \"orgin\": {\"x\": -35, \"y\": -35}, \"size\": {\"width\": 70, \"height\": 70}}}}}}";
    }
}
