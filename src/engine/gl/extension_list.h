// Looking a name up in a space-separated extension list (GL_EXTENSIONS, EGL_EXTENSIONS).
#pragma once

namespace stage {

// True when `name` is one whole entry of `list`; a null list has none.
bool hasExtension(const char* list, const char* name);

}  // namespace stage
