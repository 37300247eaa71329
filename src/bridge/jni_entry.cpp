// The library's face to the Java VM: its load hook and the three native methods of the host activity
// org.stagex.cpp.AppActivity. Java strings are read as UTF-16 (text outside the Basic Multilingual Plane
// arrives whole); a null string becomes "". The second parameter (the activity object or class) is not used,
// so the host may declare the methods static or not.
#include <jni.h>

#include <string>

#include "app/family_app.h"
#include "bridge/notifications.h"
#include "stage/host_call.h"
#include "stage/log.h"

extern "C" {

// Runs when the VM loads the library: host calls go through this VM from now on, and the application object
// is made.
JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void* /*reserved*/) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), JNI_VERSION_1_6) != JNI_OK) {
        stage::log("JNI_OnLoad: the Java VM does not offer JNI 1.6; the library is not usable");
        return JNI_ERR;
    }
    stage::setJavaVM(vm);
    stage_android_app_init(env);
    return JNI_VERSION_1_6;
}

JNIEXPORT void JNICALL Java_org_stagex_cpp_AppActivity_notify_1stage_1backFromFocusScene(JNIEnv* /*env*/,
                                                                                         jobject /*self*/) {
    stage::log("Java_org_stagex_cpp_AppActivity_notify_1stage_1backFromFocusScene()");
    notify_stage_backFromFocusScene();
}

JNIEXPORT void JNICALL Java_org_stagex_cpp_AppActivity_notify_1stage_1setTextChanged(
    JNIEnv* env, jobject /*self*/, jstring scene, jstring name, jstring text) {
    const std::string scene_text = stage::jstringToUtf8(env, scene);
    const std::string name_text = stage::jstringToUtf8(env, name);
    const std::string value_text = stage::jstringToUtf8(env, text);
    notify_stage_setTextChanged(scene_text, name_text, value_text);
}

JNIEXPORT void JNICALL Java_org_stagex_cpp_AppActivity_notify_1stage_1sceneJSONChanged(JNIEnv* env,
                                                                                       jobject /*self*/,
                                                                                       jstring scene,
                                                                                       jstring json) {
    const std::string scene_text = stage::jstringToUtf8(env, scene);
    const std::string json_text = stage::jstringToUtf8(env, json);
    notify_stage_sceneJSONChanged(scene_text, json_text);
}

}  // extern "C"
