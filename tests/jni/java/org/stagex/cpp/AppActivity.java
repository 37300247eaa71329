package org.stagex.cpp;

import org.stagex.hostbridge.HostCalls;

/** The host activity as the native side sees it: its three native methods and the five methods it calls. */
public final class AppActivity {
    private AppActivity() {}

    public static native void notify_stage_backFromFocusScene();

    public static native void notify_stage_setTextChanged(String scene, String name, String text);

    public static native void notify_stage_sceneJSONChanged(String scene, String json);

    public static void setStageViewVisible(boolean isVisible) { HostCalls.record("setStageViewVisible", isVisible); }

    public static void enableUserInteract() { HostCalls.record("enableUserInteract"); }

    public static void disableUserInteract() { HostCalls.record("disableUserInteract"); }

    public static void insertViewIntoStageView(String scene, String id, String url) {
        HostCalls.record("insertViewIntoStageView", scene, id, url);
    }

    public static void removeViewFromStageView(String scene, String id, String url) {
        HostCalls.record("removeViewFromStageView", scene, id, url);
    }
}
