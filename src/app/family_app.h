// The application object: fixes the screen geometry, frame rate and resource lookup at launch, then runs the
// home scene as the first and only root scene; stops and restarts the frame loop with the host activity.
#pragma once

#include <memory>

#if defined(__EMSCRIPTEN__)
// The web has no Java VM: the hook's environment is only a name there, and web hosts pass nullptr.
struct NoJavaEnvironment;
using JNIEnv = NoJavaEnvironment;
#else
#include <jni.h>
#endif

#include "stage/application.h"

class FamilyApp : public stage::Application {
  public:
    FamilyApp();
    ~FamilyApp() override;

    // RGBA 8888, depth 24, stencil 8 (the circles' clipping needs the stencil).
    void initGLContextAttrs() override;
    // The launch steps, in order; always true.
    bool applicationDidFinishLaunching() override;
    // Stops the frame loop.
    void applicationDidEnterBackground() override;
    // Restarts the frame loop.
    void applicationWillEnterForeground() override;
};

// The app's resource lookup, set at launch: the search paths "res", "res/common", "assets" (in this order), and
// under each the resolution directories "3x", then "2x", before the path itself. Tools that look pictures up
// as the app does call it too.
void useAppResourceLookup();

// The one application object of the process; empty until the initialisation hook runs.
extern std::unique_ptr<FamilyApp> g_family_app;

// The application-initialisation hook, run once from the library's load hook (desktop hosts call it
// themselves): one line to the platform log under the tag "main", then the application object is created.
extern "C" void stage_android_app_init(JNIEnv* env);
