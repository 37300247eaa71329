/*
 * Builds the application object from the initialisation hook and carries out its launch steps.
 * Launch needs a view, either one already set or a new one, and gives up with false if there is
 * none. The view then gets the design size, its frame height picks the content scale, and the
 * resource lookup is set before the scene is created. Later background and foreground calls only
 * stop and restart the director's animation.
 */
#include "app/family_app.h"

#include <algorithm>

#include "scene/family_scene.h"
#include "stage/director.h"
#include "stage/files.h"
#include "stage/log.h"
#include "stage/view.h"

namespace {

// Geometry, in points.
const stage::Size kDesignSize{750.f, 1334.f};
const stage::Size kSmallTier{320.f, 480.f};
const stage::Size kMediumTier{768.f, 1024.f};
const stage::Size kLargeTier{1536.f, 2048.f};

// The smaller of the two ratios wins, which for all three tiers is the height: 480/1334 gives
// about 0.36, 1024/1334 about 0.77 and 2048/1334 about 1.54.
float tierScale(const stage::Size& tier) {
    return std::min(tier.height / kDesignSize.height, tier.width / kDesignSize.width);
}

}  // namespace

std::unique_ptr<FamilyApp> g_family_app;

void useAppResourceLookup() {
    auto* files = stage::FileUtils::getInstance();
    files->setSearchPaths({"res", "res/common", "assets"});
    files->setSearchResolutionsOrder({"3x", "2x"});
}

extern "C" void stage_android_app_init(JNIEnv* /*env*/) {
    stage::logTagged(stage::LogPriority::Debug, "main", "stage_android_app_init");
    g_family_app = std::make_unique<FamilyApp>();
}

FamilyApp::FamilyApp() = default;
FamilyApp::~FamilyApp() = default;

void FamilyApp::initGLContextAttrs() {
    stage::GLContextAttrs attrs;
    attrs.redBits = 8;
    attrs.greenBits = 8;
    attrs.blueBits = 8;
    attrs.alphaBits = 8;
    attrs.depthBits = 24;
    attrs.stencilBits = 8;
    stage::Application::setGLContextAttrs(attrs);
}

bool FamilyApp::applicationDidFinishLaunching() {
    auto* director = stage::Director::getInstance();
    auto* glview = director->getOpenGLView();
    // A view the director already has is kept, so one is made here only when none was set.
    if (!glview) {
        glview = stage::createPlatformView("VelmoraFund");
        if (!glview) {
            // Nothing can be shown without a view: say so instead of reporting a launch that did not happen.
            stage::log("FamilyApp: no view could be made; the home scene is not launched");
            return false;
        }
        director->setOpenGLView(glview);
    }

    director->setDisplayStats(false);
    director->setAnimationInterval(static_cast<double>(1.0f / 60));

    glview->setDesignResolutionSize(kDesignSize.width, kDesignSize.height, stage::ResolutionPolicy::NoBorder);

    stage::Size frame = glview->getFrameSize();
    // Both limits are exclusive: a frame 1024 high still takes the medium tier, and one 480 high
    // the small tier. Width plays no part in the choice.
    if (frame.height > kMediumTier.height) {
        director->setContentScaleFactor(tierScale(kLargeTier));
    } else if (frame.height > kSmallTier.height) {
        director->setContentScaleFactor(tierScale(kMediumTier));
    } else {
        director->setContentScaleFactor(tierScale(kSmallTier));
    }

    useAppResourceLookup();

    director->runWithScene(FamilyScene::createScene());
    return true;
}

void FamilyApp::applicationDidEnterBackground() {
    stage::Director::getInstance()->stopAnimation();
}

void FamilyApp::applicationWillEnterForeground() {
    stage::Director::getInstance()->startAnimation();
}
