// Creating the one Java VM a test process may have, with the given options (e.g. "-Djava.class.path=...",
// "-Xcheck:jni"), for the JNI tests of this folder.
#pragma once

#include <jni.h>

#include <string>
#include <vector>

// The new VM, with the creating thread's environment in *env (if given); nullptr when the VM cannot be
// created. Options the VM does not know are refused rather than ignored.
inline JavaVM* createJavaVm(std::vector<std::string> options, JNIEnv** env = nullptr) {
    std::vector<JavaVMOption> vmOptions;
    for (std::string& option : options) vmOptions.push_back({option.data(), nullptr});
    JavaVMInitArgs init{};
    init.version = JNI_VERSION_1_8;
    init.nOptions = static_cast<jint>(vmOptions.size());
    init.options = vmOptions.data();
    init.ignoreUnrecognized = JNI_FALSE;
    JavaVM* vm = nullptr;
    JNIEnv* created = nullptr;
    if (JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&created), &init) != JNI_OK)
        return nullptr;
    if (env)
        *env = created;
    return vm;
}
