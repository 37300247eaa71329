// Keeps the GL driver (and everything it pulled in) loaded until the process exits. Mesa unloads its driver
// when the last display is terminated; what the driver still holds at exit would then be reported by the
// leak checker against an address that belongs to no module, and could be told apart from our own leaks only
// by ignoring every unnamed frame. Kept loaded, those frames name their library, which a suppression can
// match. It also spares later views of the process a reload of the driver.
#pragma once

namespace stage {

// Marks every shared object loaded at this moment as never to be unloaded (RTLD_NODELETE). Call right after
// the driver has been initialised (eglInitialize, SDL_GL_CreateContext).
void keepLoadedLibrariesUntilExit();

}  // namespace stage
