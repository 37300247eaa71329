// The renderer's shader programs (GLSL ES 1.00, written here): one vertex format, a texture times the vertex
// colour, straight-alpha textures premultiplied in the shader; the solid variant is the vertex colour alone
// (no texture); the clip variant also discards fragments whose alpha is not above a threshold, so only they
// reach the stencil buffer.
#pragma once

#include <GLES2/gl2.h>

namespace stage {

// Vertex attribute locations, bound before linking.
enum GLAttribute : GLuint { kAttribPosition = 0, kAttribTexCoord = 1, kAttribColor = 2 };

// A linked program, its uniform locations and the uniform values last set (to skip redundant calls).
struct GLProgram {
    GLuint id = 0;
    GLint projection = -1;      // vec4: xy scale, zw offset from world to clip space
    GLint texture = -1;         // sampler2D, unit 0 (textured variants)
    GLint straightAlpha = -1;   // float: 1 premultiplies the texture colour by its alpha (textured variants)
    GLint alphaThreshold = -1;  // float, clip variant only
    float lastStraight = -1.f;
    float lastThreshold = -2.f;
};

// Compiles and links the program (clipWrite: the variant with the alpha-threshold discard; textured: the
// vertex colour times the texture, else the vertex colour alone). False, with a log line carrying the
// compiler's message, on failure.
bool buildProgram(GLProgram& program, bool clipWrite, bool textured);
// Deletes the program (the context must be current).
void destroyProgram(GLProgram& program);

}  // namespace stage
