package org.stagex.cpp;

import org.stagex.hostbridge.HostCalls;

/** A host activity that lacks enableUserInteract(); everything else as the full one. */
public final class AppActivity {
    private AppActivity() {}

    public static native void notify_stage_backFromFocusScene();

    public static native void notify_stage_setTextChanged(String scene, String name, String text);

    public static native void notify_stage_sceneJSONChanged(String scene, String json);

    public static void setStageViewVisible(boolean isVisible) { HostCalls.record("setStageViewVisible", isVisible); }

    public static void disableUserInteract() { HostCalls.record("disableUserInteract"); }

    public static void insertViewIntoStageView(String scene, String id, String url) {
        HostCalls.record("insertViewIntoStageView", scene, id, url);
    }

    public static void removeViewFromStageView(String scene, String id, String url) {
        HostCalls.record("removeViewFromStageView", scene, id, url);
    }
}
