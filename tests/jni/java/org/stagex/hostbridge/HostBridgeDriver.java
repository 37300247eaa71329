package org.stagex.hostbridge;

import static org.stagex.hostbridge.DriverRun.fromHostThread;

import java.util.ArrayList;
import java.util.Arrays;
import java.util.List;

import org.stagex.cpp.AppActivity;
import org.stagex.lib.StageNative;

/**
 * Drives libfamily_native.so as the host activity does: its own engine thread, documents and text changes
 * from other threads, a tap on a circle and the way back, and checks what the host activity receives and what
 * the frames show. Run by the C++ launcher (host_bridge_jvm_launcher.cpp), which provides capturedLog().
 * Arguments: --root=DIR (resource root), --frame=WxH (default 750x1334), --host-lacks=METHOD (the host class
 * on the class path lacks that method), --draw=last (each run of frames draws only its last frame, the one
 * a check may read: the same story for a fraction of the drawing, where drawing is slow).
 */
public final class HostBridgeDriver {
    /** Everything the process has written to stderr so far (the engine's log among it), as UTF-8. */
    private static native byte[] capturedLog();

    private static final String HOME = "FamilyScene";
    private static final String CIRCLE_ID = "圆圈😀";
    private static final String CIRCLE_URL = "https://example.org/圆圈?face=😀";

    // Canvas points (750 x 1334, y down): the two seats and the label's centre, 50 below circle A's centre.
    private static final int[] SEAT_A = {200, 300};
    private static final int[] SEAT_B = {550, 1000};
    private static final int[] LABEL_A = {200, 350};
    private static final int[] BLUE = {0, 0, 255};
    private static final int[] GREEN = {0, 160, 0};
    private static final int[] BLACK = {0, 0, 0};

    private final String root;
    private final int width;
    private final int height;
    private final String missingMethod;
    private final boolean lastDrawn;
    private final EngineThread engine;
    private final DriverRun run;

    private HostBridgeDriver(DriverRun run) {
        this.run = run;
        this.root = run.root;
        this.width = run.width;
        this.height = run.height;
        this.missingMethod = run.option("host-lacks");
        this.lastDrawn = "last".equals(run.option("draw"));
        this.engine = new EngineThread(lastDrawn);
    }

    /** Runs every check; returns the number that failed. */
    public static int run(String[] args) {
        HostBridgeDriver driver = new HostBridgeDriver(new DriverRun(args, HostBridgeDriver::capturedLog));
        try {
            driver.drive();
        } catch (Throwable thrown) {
            thrown.printStackTrace();
            driver.run.check(false, "the run ended with " + thrown);
        } finally {
            driver.engine.quit();
        }
        try {
            driver.engine.join();
        } catch (InterruptedException e) {
            driver.run.check(false, "interrupted while the engine thread ended");
        }
        // Through the glue's lock this also shows a thread sanitizer that the engine thread's work came before
        // the process exits (the Java join is invisible to it).
        driver.run.check(!StageNative.frame(), "a frame after the engine thread has ended is refused");
        return driver.run.finish();
    }

    private void drive() throws Exception {
        System.loadLibrary("family_native");

        run.check(!StageNative.frame(), "a frame before start is refused");
        run.checkLogged("StageNative.frame: refused: the engine is not started");
        engine.start();
        run.check(!engine.call(() -> StageNative.start(0, height, root)), "a start with a zero width fails");
        run.checkLogged("StageNative.start: the engine could not be started (0 x " + height + ")");
        run.check(!engine.call(StageNative::frame), "a frame after a failed start is refused");
        run.checkLogged("StageNative.frame: refused: the engine is not started");
        if (!run.check(engine.call(() -> StageNative.start(width, height, root)), "start at " + width + "x" + height)) {
            return;
        }
        run.check(!StageNative.frame(), "a frame asked for from another thread is refused");
        run.checkLogged("StageNative.frame: refused: called on thread");
        run.check(!engine.call(() -> StageNative.start(width, height, root)), "a second start is refused");
        run.checkLogged("StageNative.start: refused: the engine is already started");
        engine.frames(2);
        HostCalls.take();

        // A document from a host thread; the host tries to stop the engine from inside its first method.
        boolean[] nestedStop = {true};
        HostCalls.duringNextCall(() -> nestedStop[0] = StageNative.stop());
        fromHostThread(() -> AppActivity.notify_stage_sceneJSONChanged(HOME, homeDocument()));
        engine.frames(2);
        expectCalls("a document for " + HOME, "disableUserInteract()", "enableUserInteract()");
        run.check(!nestedStop[0], "a stop from inside a host method is refused");
        run.checkLogged("StageNative.stop: refused: called from inside another engine call");

        engine.seconds(3.1);  // random delay below 1 s, then the 2 s flight
        int[] frame = readFrame();
        checkColour(frame, SEAT_A, BLUE, true, "circle A's disc is on its seat after the fly-in");
        checkColour(frame, SEAT_B, GREEN, true, "circle B's disc is on its seat after the fly-in");
        checkColour(frame, LABEL_A, BLUE, true, "circle A shows no label before a text change");

        fromHostThread(() -> AppActivity.notify_stage_setTextChanged(HOME, "greeting", "你好"));
        if (lastDrawn) {
            // The frame that takes the label in runs, but what is read back is still the one before.
            run.check(engine.call(StageNative::frameUndrawn), "an undrawn frame runs");
            run.check(Arrays.equals(readFrame(), frame), "after an undrawn frame the frame read back is the one before");
        }
        engine.frames(2);
        checkColour(readFrame(), LABEL_A, BLUE, false, "the text change draws circle A's label on its capsule");
        expectCalls("a text change");

        // A tap on circle A opens it into the host's view.
        tap(SEAT_A);
        engine.seconds(3);
        expectCalls("a tap opens the circle", "disableUserInteract()",
                    "insertViewIntoStageView(FocusScene, " + CIRCLE_ID + ", " + CIRCLE_URL + ")",
                    "setStageViewVisible(false)");
        checkColour(readFrame(), SEAT_A, BLACK, true, "the focus scene covers the home scene");

        // The user comes back: the host reports it on the engine thread.
        engine.queueEvent(AppActivity::notify_stage_backFromFocusScene);
        engine.seconds(2);
        expectCalls("back from the focus scene", "setStageViewVisible(true)",
                    "removeViewFromStageView(FocusScene, " + CIRCLE_ID + ", " + CIRCLE_URL + ")",
                    "enableUserInteract()");
        frame = readFrame();
        checkColour(frame, SEAT_A, BLUE, true, "circle A is back on its seat");
        checkColour(frame, LABEL_A, BLUE, false, "circle A still shows its label");

        // Null strings from the host: records for no scene, ignored by the home scene.
        fromHostThread(() -> {
            AppActivity.notify_stage_setTextChanged(null, "greeting", "");
            AppActivity.notify_stage_sceneJSONChanged(null, otherDocument());
            AppActivity.notify_stage_sceneJSONChanged(null, null);
            AppActivity.notify_stage_setTextChanged(null, null, null);
        });
        engine.frames(3);
        expectCalls("a text change and documents with a null scene");
        frame = readFrame();
        checkColour(frame, SEAT_B, GREEN, true, "circle B is still there after the null-scene document");
        checkColour(frame, LABEL_A, BLUE, false, "circle A keeps its label after the null-scene text change");
        fromHostThread(() -> AppActivity.notify_stage_setTextChanged(HOME, "greeting", ""));
        engine.frames(2);
        checkColour(readFrame(), LABEL_A, BLUE, true, "a later text change still arrives (an empty text clears)");

        run.check(engine.call(StageNative::pause), "pause");
        run.check(engine.frames(3) == 0, "no frame runs while paused");
        run.check(engine.call(StageNative::resume), "resume");
        run.check(engine.frames(3) == 3, "frames run again after resume");
        run.check(!engine.call(() -> StageNative.touch(7, 0, 1f, 1f)), "an unknown touch phase is refused");
        run.checkLogged("StageNative.touch: rejected the unknown phase 7");

        run.check(engine.call(StageNative::stop), "stop");
        run.check(!engine.call(StageNative::frame), "a frame after stop is refused");
        run.checkLogged("StageNative.frame: refused: the engine is not started");
        run.check(engine.call(StageNative::readFrame) == null, "a read after stop gives null");
        run.check(engine.call(() -> StageNative.start(width, height, root)), "the engine starts again after stop");
        run.check(engine.frames(2) == 2, "the restarted engine runs frames");
        run.check(readFrame() != null, "the restarted engine gives frames back");
        run.check(engine.call(StageNative::stop), "stop again");
        driveHostMistakes();

        String log = run.logText();
        run.check(!log.contains("WARNING in native method") && !log.contains("JNI local refs"),
                  "the VM's JNI checks report nothing");
        if (missingMethod != null) {
            run.check(log.contains("callStaticVoidMethod(org/stagex/cpp/AppActivity, " + missingMethod
                                   + ", ()V): method not found"),
                      "the missing host method " + missingMethod + " is logged");
        } else {
            run.check(!log.contains("method not found"), "every host method is found");
        }
    }

    // A host's mistakes and bad timing on a fresh start: a back with no circle open, backs from a host thread
    // during the fade, a document while a circle is open, a stop while the focus scene is shown. The engine
    // keeps running, and the host's calls stay paired, in order, on the engine thread.
    private void driveHostMistakes() throws Exception {
        if (!run.check(engine.call(() -> StageNative.start(width, height, root)), "start for the host's mistakes")) {
            return;
        }
        engine.frames(2);
        fromHostThread(() -> AppActivity.notify_stage_sceneJSONChanged(HOME, homeDocument()));
        engine.seconds(3.1);
        HostCalls.take();
        String insert = "insertViewIntoStageView(FocusScene, " + CIRCLE_ID + ", " + CIRCLE_URL + ")";
        String remove = "removeViewFromStageView(FocusScene, " + CIRCLE_ID + ", " + CIRCLE_URL + ")";

        engine.queueEvent(AppActivity::notify_stage_backFromFocusScene);
        run.check(engine.frames(3) == 3, "a back with no circle open leaves the engine running");
        run.checkLogged("notify_stage_backFromFocusScene: no focus scene to go back from; ignored");
        expectCalls("a back with no circle open");

        tap(SEAT_A);
        engine.seconds(1.8);  // debounce, shrink, the jump to the centre, then half the fade
        expectCalls("the fade runs", "disableUserInteract()");
        fromHostThread(AppActivity::notify_stage_backFromFocusScene);
        fromHostThread(AppActivity::notify_stage_backFromFocusScene);
        run.checkLogged("not the engine thread; handed to the engine thread");
        engine.seconds(3);
        expectCalls("two backs from a host thread during the fade", insert, "setStageViewVisible(false)",
                    "setStageViewVisible(true)", remove, "enableUserInteract()");
        run.checkLogged("notify_stage_backFromFocusScene: the focus scene is still entering; the back waits");
        checkColour(readFrame(), SEAT_A, BLUE, true, "circle A is back on its seat after the early back");

        tap(SEAT_A);
        engine.seconds(3);
        expectCalls("circle A opens again", "disableUserInteract()", insert, "setStageViewVisible(false)");
        fromHostThread(() -> AppActivity.notify_stage_sceneJSONChanged(HOME, otherDocument()));
        engine.frames(10);
        expectCalls("a document while the focus scene is shown");
        engine.queueEvent(AppActivity::notify_stage_backFromFocusScene);
        engine.seconds(5);  // the way back to the seat, then the new circle's fly-in
        expectCalls("back, then the document that waited", "setStageViewVisible(true)", remove,
                    "enableUserInteract()", "disableUserInteract()", "enableUserInteract()");
        int[] frame = readFrame();
        checkColour(frame, new int[] {375, 667}, new int[] {255, 0, 0}, true, "the document that waited is shown");
        checkColour(frame, SEAT_A, BLUE, false, "circle A left with the old document");

        tap(new int[] {375, 667});
        engine.seconds(3);
        expectCalls("the new document's circle opens", "disableUserInteract()",
                    "insertViewIntoStageView(FocusScene, other, )", "setStageViewVisible(false)");
        run.check(engine.call(StageNative::stop), "stop with the focus scene shown");
        expectCalls("stop with the focus scene shown", "setStageViewVisible(true)",
                    "removeViewFromStageView(FocusScene, other, )", "enableUserInteract()");
        run.checkLogged("FamilyScene: the home scene goes while the host's input is disabled; enabling it again");
    }

    // Press and release at a canvas point, 100 ms apart.
    private void tap(int[] point) throws Exception {
        engine.call(() -> StageNative.touch(StageNative.TOUCH_BEGAN, 0, run.px(point[0]), run.py(point[1])));
        engine.seconds(0.1);
        engine.call(() -> StageNative.touch(StageNative.TOUCH_ENDED, 0, run.px(point[0]), run.py(point[1])));
    }

    // The home document: circle A (blue, the id and web address with Chinese text and an emoji, a text
    // attachment "greeting" on a red capsule 50 below its centre) and circle B (green); neither floats.
    private static String homeDocument() {
        String text = "\"text\": {\"tag\": 7, \"name\": \"greeting\", \"font\": {\"size\": 24},"
                + " \"color\": {\"r\": 255, \"g\": 255, \"b\": 255, \"a\": 255},"
                + " \"background\": {\"visible\": 1, \"color\": {\"r\": 255, \"g\": 0, \"b\": 0, \"a\": 255}},"
                + " \"orgin\": {\"x\": 0, \"y\": 50}}";
        return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {"
                + "\"circle\": " + circle(CIRCLE_ID, CIRCLE_URL, SEAT_A, BLUE, ", \"attachments\": {" + text + "}")
                + ", \"circle\": " + circle("b", "https://example.org/b", SEAT_B, GREEN, "") + "}}";
    }

    // A document that would replace both circles by one red circle in the middle, if it were loaded.
    private static String otherDocument() {
        return "{\"canvas\": {\"size\": {\"width\": 750, \"height\": 1334}}, \"circles\": {\"circle\": "
                + circle("other", "", new int[] {375, 667}, new int[] {255, 0, 0}, "") + "}}";
    }

    private static String circle(String id, String url, int[] seat, int[] rgb, String more) {
        String point = "{\"x\": " + seat[0] + ", \"y\": " + seat[1] + "}";
        return "{\"size\": {\"width\": 200, \"height\": 200}, \"background\": {\"color\": {\"r\": " + rgb[0]
                + ", \"g\": " + rgb[1] + ", \"b\": " + rgb[2] + ", \"a\": 255}}, \"position\": {\"born\": " + point
                + ", \"seat\": " + point + "}, \"config\": {\"with\": {\"id\": \"" + id + "\", \"url\": \"" + url
                + "\", \"idle\": false}}" + more + "}";
    }

    private int[] readFrame() throws Exception {
        int[] frame = engine.call(StageNative::readFrame);
        run.check(frame != null && frame.length == width * height, "the frame reads back as " + width + "x" + height);
        return frame;
    }

    private void checkColour(int[] frame, int[] point, int[] rgb, boolean same, String what) {
        if (frame == null || frame.length != width * height) {
            run.check(false, what + " (no frame)");
            return;
        }
        int pixel = frame[(int) run.py(point[1]) * width + (int) run.px(point[0])];
        int[] seen = {(pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff};
        boolean near = true;
        for (int i = 0; i < 3; ++i) near &= Math.abs(seen[i] - rgb[i]) <= 40;
        run.check(near == same, what + ": " + Arrays.toString(seen) + (same ? " is near " : " is not near ")
                + Arrays.toString(rgb));
    }

    // The host calls since the last look, apart from the method the host lacks, all on the engine thread.
    private void expectCalls(String what, String... expected) {
        List<String> wanted = new ArrayList<>();
        for (String call : expected) {
            if (missingMethod == null || !call.startsWith(missingMethod + "(")) wanted.add(call);
        }
        List<String> seen = new ArrayList<>();
        boolean onEngineThread = true;
        for (HostCalls.Call call : HostCalls.take()) {
            seen.add(call.text);
            onEngineThread &= call.thread == engine;
        }
        run.check(seen.equals(wanted), what + ": host calls " + seen + ", expected " + wanted);
        run.check(onEngineThread, what + ": the host calls come on the engine thread");
    }
}
