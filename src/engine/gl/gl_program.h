// The renderer's shader programs (GLSL ES 1.00, written here): one vertex format and a fragment shader built
// in variants, so that no pixel pays for a step its batch does not need: a texture times the vertex colour
// (the texture alone when every vertex is white), straight-alpha textures premultiplied in the shader, or the
// vertex colour alone (no texture); the clip variants also discard fragments whose alpha is not above a
// threshold, so only they reach the stencil buffer. Each variant gives the pixels the fuller one would.
#pragma once

#include <GLES2/gl2.h>

namespace stage {

// Vertex attribute locations, bound before linking.
enum GLAttribute : GLuint { kAttribPosition = 0, kAttribTexCoord = 1, kAttribColor = 2 };

// What a variant does, as bits; kProgramVariants of them. kStraight and kUntinted only with kTextured.
enum GLProgramFlag : unsigned {
    kTextured = 1u << 0,   // samples the texture (else the vertex colour alone)
    kClipWrite = 1u << 1,  // discards fragments whose alpha is not above the threshold
    kStraight = 1u << 2,   // the texture has straight alpha: its colour is multiplied by its alpha
    kUntinted = 1u << 3,   // every vertex colour is white: the texture is not multiplied by it
};
constexpr unsigned kProgramVariants = 16;

// A linked program, its uniform locations and the uniform value last set (to skip redundant calls).
struct GLProgram {
    GLuint id = 0;
    GLint projection = -1;      // vec4: xy scale, zw offset from world to clip space
    GLint texture = -1;         // sampler2D, unit 0 (textured variants)
    GLint alphaThreshold = -1;  // float, clip variants only
    float lastThreshold = -2.f;
};

// True for the combinations of flags that make a program.
constexpr bool isProgramVariant(unsigned flags) {
    return flags < kProgramVariants && ((flags & kTextured) != 0 || (flags & (kStraight | kUntinted)) == 0);
}

// Compiles and links the variant `flags` (a combination isProgramVariant accepts). False, with a log line
// carrying the compiler's message, on failure.
bool buildProgram(GLProgram& program, unsigned flags);
// Deletes the program (the context must be current).
void destroyProgram(GLProgram& program);

}  // namespace stage
