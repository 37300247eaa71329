/*
 * Keeps a global pointer to the latest application constructed, null once that one is destroyed,
 * and one copy of the GL context attributes, which can be set and read without any application
 * object.
 */
#include "stage/application.h"

#include "stage/log.h"

namespace stage {
namespace {

Application* g_application = nullptr;
GLContextAttrs g_attrs;

}  // namespace

Application::Application() {
    if (g_application)
        log("Application: a second application object replaces the first");
    g_application = this;
}

Application::~Application() {
    if (g_application == this)
        g_application = nullptr;
}

Application* Application::getInstance() {
    return g_application;
}

void Application::setGLContextAttrs(const GLContextAttrs& attrs) {
    g_attrs = attrs;
}

GLContextAttrs Application::getGLContextAttrs() {
    return g_attrs;
}

}  // namespace stage
