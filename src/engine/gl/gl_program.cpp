#include "gl/gl_program.h"

#include <string>

#include "stage/log.h"

namespace stage {
namespace {

const char* const kVertexSource = R"(
attribute vec2 a_position;
attribute vec2 a_texCoord;
attribute vec4 a_color;
uniform vec4 u_projection;
varying vec2 v_texCoord;
varying vec4 v_color;
void main() {
    gl_Position = vec4(a_position * u_projection.xy + u_projection.zw, 0.0, 1.0);
    v_texCoord = a_texCoord;
    v_color = a_color;
}
)";

// Solid batches (no texture) skip the texture fetch: on a software rasteriser that is a good part of the cost
// of every pixel, and a white texture would give the vertex colour anyway (a rasteriser may round colours
// blended across a triangle one step apart on the two paths). A colour of exactly 1.0 everywhere (white
// vertices) and an alpha multiplication left out for premultiplied textures change no value.
const char* const kFragmentSource = R"(
precision mediump float;
#ifdef TEXTURED
uniform sampler2D u_texture;
varying vec2 v_texCoord;
#endif
#ifdef CLIP_WRITE
uniform float u_alphaThreshold;
#endif
varying vec4 v_color;
void main() {
#ifdef TEXTURED
    vec4 c = texture2D(u_texture, v_texCoord);
#ifdef STRAIGHT
    c.rgb *= c.a;
#endif
#ifndef UNTINTED
    c *= v_color;
#endif
#else
    vec4 c = v_color;
#endif
#ifdef CLIP_WRITE
    if (c.a <= u_alphaThreshold) discard;
#endif
    gl_FragColor = c;
}
)";

GLuint compile(GLenum type, const std::string& source, const char* what) {
    GLuint shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[1024] = {};
        glGetShaderInfoLog(shader, sizeof message, nullptr, message);
        log("GLRenderer: %s shader does not compile: %s", what, message);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

bool buildProgram(GLProgram& program, unsigned flags) {
    const bool textured = (flags & kTextured) != 0;
    const bool clipWrite = (flags & kClipWrite) != 0;
    std::string header = "#version 100\n";
    if (clipWrite)
        header += "#define CLIP_WRITE 1\n";
    if (textured)
        header += "#define TEXTURED 1\n";
    if (flags & kStraight)
        header += "#define STRAIGHT 1\n";
    if (flags & kUntinted)
        header += "#define UNTINTED 1\n";
    GLuint vs = compile(GL_VERTEX_SHADER, header + kVertexSource, "vertex");
    GLuint fs = compile(GL_FRAGMENT_SHADER, header + kFragmentSource, "fragment");
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return false;
    }
    GLuint id = glCreateProgram();
    glAttachShader(id, vs);
    glAttachShader(id, fs);
    glBindAttribLocation(id, kAttribPosition, "a_position");
    glBindAttribLocation(id, kAttribTexCoord, "a_texCoord");
    glBindAttribLocation(id, kAttribColor, "a_color");
    glLinkProgram(id);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char message[1024] = {};
        glGetProgramInfoLog(id, sizeof message, nullptr, message);
        log("GLRenderer: shader program does not link: %s", message);
        glDeleteProgram(id);
        return false;
    }
    program = GLProgram{};
    program.id = id;
    program.projection = glGetUniformLocation(id, "u_projection");
    program.texture = textured ? glGetUniformLocation(id, "u_texture") : -1;
    program.alphaThreshold = clipWrite ? glGetUniformLocation(id, "u_alphaThreshold") : -1;
    glUseProgram(id);
    if (textured)
        glUniform1i(program.texture, 0);
    return true;
}

void destroyProgram(GLProgram& program) {
    if (program.id != 0)
        glDeleteProgram(program.id);
    program = GLProgram{};
}

}  // namespace stage
