/*
 * Keeps a picture and a saved frame in two textures and draws either one over a context's layer.
 * upload fills the picture's texture through ensureTexture; composite and restoreFrame pass a
 * texture and its used fraction to drawQuad, which saves GL state, draws through drawEs1 or
 * drawEs2 by the context's version, and restores the state. saveFrame has to succeed before
 * restoreFrame will draw. The texture and program names are shared by these calls, so the contexts
 * they run on must share those objects.
 */
#include "host/gl/LayerCompositor.h"

#include "host/foundation/Log.h"

namespace host::gl {
namespace {

// Doubles from 1 until v fits: 320 gives 512, 512 stays 512, and zero or a negative v gives 1.
int lcPowerOfTwo(int v) {
  int p = 1;
  while (p < v) p <<= 1;
  return p;
}

const char* const kLcVertex =
    "attribute vec2 aPosition;\n"
    "attribute vec2 aTexCoord;\n"
    "varying vec2 vTexCoord;\n"
    "void main() { vTexCoord = aTexCoord; gl_Position = vec4(aPosition, 0.0, 1.0); }\n";
const char* const kLcFragment =
    "precision mediump float;\n"
    "uniform sampler2D uTexture;\n"
    "varying vec2 vTexCoord;\n"
    "void main() { gl_FragColor = texture2D(uTexture, vTexCoord); }\n";

// Answers 0 after a failed compile, with the shader already deleted. The source must be
// zero-terminated, since no length is passed.
GLuint lcCompile(const Api& gl, GLenum type, const char* source) {
  GLuint shader = gl.glCreateShader(type);
  gl.glShaderSource(shader, 1, &source, nullptr);
  gl.glCompileShader(shader);
  GLint ok = 0;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    ZLOG_ERROR("gl: the layer shader does not compile");
    gl.glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Enable bits that the quad needs off (or on) while it draws, and that are put back after.
struct LcCapability {
  GLenum cap;
  GLboolean was;
};

}  // namespace

// Frees no GL names: deleting them needs the right context current, which a destructor can't count
// on. The owner calls release() beforehand.
LayerCompositor::~LayerCompositor() = default;

// Zeroes the names, so a later upload, saveFrame or ES 2.0 draw creates its objects afresh. The
// frame texture's size may stay stale, because a zero frameTexture_ alone makes saveFrame allocate
// again.
void LayerCompositor::release() {
  const Api& gl = api();
  if (texture_) gl.glDeleteTextures(1, &texture_);
  if (frameTexture_) gl.glDeleteTextures(1, &frameTexture_);
  frameTexture_ = 0;
  frameSaved_ = false;
  if (program_ && gl.glDeleteProgram) gl.glDeleteProgram(program_);
  texture_ = program_ = 0;
  width_ = height_ = texWidth_ = texHeight_ = 0;
}

// The same size returns early and keeps the pixels; a new size keeps the texture name but gives it
// fresh storage. A 320 x 480 picture gets 512 x 512.
bool LayerCompositor::ensureTexture(int width, int height) {
  const Api& gl = api();
  if (texture_ && width == width_ && height == height_) return true;
  if (!texture_) gl.glGenTextures(1, &texture_);
  if (!texture_) return false;
  width_ = width;
  height_ = height;
  // Powers of two: ES 1.1 promises nothing else.
  texWidth_ = lcPowerOfTwo(width);
  texHeight_ = lcPowerOfTwo(height);
  GLint previous = 0;
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  gl.glBindTexture(GL_TEXTURE_2D, texture_);
  // Zeros are transparent black, which adds nothing under premultiplied blending, so parts not
  // uploaded yet let the frame show through.
  std::vector<uint8_t> zero(static_cast<size_t>(texWidth_) * texHeight_ * 4, 0);
  gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, texWidth_, texHeight_, 0, GL_RGBA, GL_UNSIGNED_BYTE, zero.data());
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  return true;
}

void LayerCompositor::upload(int width, int height, int x, int y, int w, int h, const uint8_t* rgba) {
  // Turns away an empty rectangle, one that leaves the picture, and null pixels before GL is
  // touched, so the old picture stays.
  if (width <= 0 || height <= 0 || w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > width || y + h > height ||
      !rgba)
    return;
  if (!ensureTexture(width, height)) return;
  const Api& gl = api();
  GLint previous = 0, alignment = 4;
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  gl.glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  gl.glBindTexture(GL_TEXTURE_2D, texture_);
  // Rows are w * 4 bytes without padding, which alignment 4 fits for any w. With 8, a 3-pixel row
  // of 12 bytes would be stepped over as 16 and the picture would shear.
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  gl.glTexSubImage2D(GL_TEXTURE_2D, 0, x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  gl.glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  ++uploads_;
}

// Builds the program on first use and keeps it until release. A failure leaves program_ at 0, so
// the next ES 2.0 draw tries again.
bool LayerCompositor::ensureProgram() {
  if (program_) return true;
  const Api& gl = api();
  if (!gl.glCreateProgram) return false;
  GLuint vs = lcCompile(gl, GL_VERTEX_SHADER, kLcVertex);
  GLuint fs = lcCompile(gl, GL_FRAGMENT_SHADER, kLcFragment);
  if (!vs || !fs) return false;
  GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, vs);
  gl.glAttachShader(program, fs);
  // Attribute locations take effect at link time, so they are bound before it. drawEs2 relies on 0
  // for positions and 1 for texture coordinates.
  gl.glBindAttribLocation(program, 0, "aPosition");
  gl.glBindAttribLocation(program, 1, "aTexCoord");
  gl.glLinkProgram(program);
  // The shaders are still attached, so GL puts off their deletion until the program itself is
  // deleted.
  gl.glDeleteShader(vs);
  gl.glDeleteShader(fs);
  GLint ok = 0;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    ZLOG_ERROR("gl: the layer program does not link");
    gl.glDeleteProgram(program);
    return false;
  }
  program_ = program;
  samplerLocation_ = gl.glGetUniformLocation(program, "uTexture");
  return true;
}

bool LayerCompositor::composite(Context& context) {
  if (!texture_ || width_ <= 0) return false;
  const Layer& layer = context.layer();
  // The picture fills one corner of its texture: 320 x 480 in 512 x 512 gives u = 0.625 and v =
  // 0.9375.
  if (!drawQuad(context, texture_, static_cast<float>(width_) / texWidth_, static_cast<float>(height_) / texHeight_,
                true, layer.width == width_ && layer.height == height_))
    return false;
  ++composites_;
  return true;
}

bool LayerCompositor::saveFrame(Context& context) {
  const Api& gl = api();
  const Layer& layer = context.layer();
  const GLint framebuffer = context.bindLayerFramebuffer();
  if (framebuffer < 0) return false;
  GLint previous = 0;
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
  // The storage grows but doesn't shrink. A 480 x 320 layer makes it 512 x 512, which then serves
  // a 320 x 480 layer too.
  if (!frameTexture_ || frameTexWidth_ < layer.width || frameTexHeight_ < layer.height) {
    if (!frameTexture_) gl.glGenTextures(1, &frameTexture_);
    frameTexWidth_ = lcPowerOfTwo(layer.width);
    frameTexHeight_ = lcPowerOfTwo(layer.height);
    gl.glBindTexture(GL_TEXTURE_2D, frameTexture_);
    // RGB: what any colour buffer (RGB565 too) may be copied into.
    gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, frameTexWidth_, frameTexHeight_, 0, GL_RGB, GL_UNSIGNED_BYTE, nullptr);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  }
  gl.glBindTexture(GL_TEXTURE_2D, frameTexture_);
  // The copy starts at the layer's lower-left corner, so texture row 0 holds the bottom row of the
  // frame.
  gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, layer.width, layer.height);
  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
  context.unbindLayerFramebuffer(framebuffer);
  frameSaved_ = true;
  ++frameCopies_;
  return true;
}

bool LayerCompositor::restoreFrame(Context& context) {
  if (!frameSaved_) return false;
  const Layer& layer = context.layer();
  // The copy is bottom row first, as GL keeps the layer: the quad takes it upside down.
  return drawQuad(context, frameTexture_, static_cast<float>(layer.width) / frameTexWidth_,
                  -static_cast<float>(layer.height) / frameTexHeight_, false, true);
}

// u and v are the used fractions of the texture, and a negative v marks a bottom-up picture. exact
// picks the filter and leaves the geometry alone. State is captured, replaced, and restored before
// the framebuffer is unbound; a new state change here needs its own save and restore.
bool LayerCompositor::drawQuad(Context& context, GLuint texture, float u, float v, bool blend, bool exact) {
  const Api& gl = api();
  version_ = context.clientVersion();
  const GLint framebuffer = context.bindLayerFramebuffer();
  if (framebuffer < 0) return false;
  const Layer& layer = context.layer();

  GLint viewport[4] = {0, 0, 0, 0};
  gl.glGetIntegerv(GL_VIEWPORT, viewport);
  // ES 2.0 keeps colour and alpha factors apart and has no GL_BLEND_SRC/DST to ask (the
  // query fails and would hand back (ONE, ZERO), switching the game's blending off).
  GLint blend4[4] = {GL_ONE, GL_ZERO, GL_ONE, GL_ZERO}, activeTexture = GL_TEXTURE0, boundTexture = 0;
  GLboolean colorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  if (version_ == 1) {
    gl.glGetIntegerv(GL_BLEND_SRC, &blend4[0]);
    gl.glGetIntegerv(GL_BLEND_DST, &blend4[1]);
  } else {
    gl.glGetIntegerv(GL_BLEND_SRC_RGB, &blend4[0]);
    gl.glGetIntegerv(GL_BLEND_DST_RGB, &blend4[1]);
    gl.glGetIntegerv(GL_BLEND_SRC_ALPHA, &blend4[2]);
    gl.glGetIntegerv(GL_BLEND_DST_ALPHA, &blend4[3]);
  }
  gl.glGetBooleanv(GL_COLOR_WRITEMASK, colorMask);
  // The active unit is read before the switch to unit 0 and the binding after it, so boundTexture
  // is what unit 0 held. The restore reverses this: rebind on unit 0, then reactivate the old
  // unit.
  gl.glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);

  std::vector<LcCapability> caps = {{GL_BLEND, 0},        {GL_DEPTH_TEST, 0},   {GL_CULL_FACE, 0},
                                    {GL_SCISSOR_TEST, 0}, {GL_STENCIL_TEST, 0}, {GL_DITHER, 0}};
  if (version_ == 1)
    for (GLenum cap : {GLenum(GL_TEXTURE_2D), GLenum(GL_ALPHA_TEST), GLenum(GL_LIGHTING), GLenum(GL_FOG),
                       GLenum(GL_COLOR_LOGIC_OP)})
      caps.push_back({cap, 0});
  // Each switch is read before it is changed. A scissor, depth, stencil or culling test left on
  // could cut away parts of the quad.
  for (auto& c : caps) {
    c.was = gl.glIsEnabled(c.cap);
    if ((c.cap == GL_BLEND && blend) || c.cap == GL_TEXTURE_2D)
      gl.glEnable(c.cap);
    else
      gl.glDisable(c.cap);
  }
  // Half-transparent red, stored as (0.5, 0, 0, 0.5), over white gives red 0.5 + 1 * 0.5 = 1 and
  // green and blue 0.5.
  gl.glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);  // the picture is premultiplied
  gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl.glViewport(0, 0, layer.width, layer.height);
  gl.glBindTexture(GL_TEXTURE_2D, texture);
  // Pixel for pixel when the sizes agree; smoothly scaled otherwise.
  const GLint filter = exact ? GL_NEAREST : GL_LINEAR;
  // Filters belong to the texture object, so the game's textures keep theirs. The default
  // minifying filter expects mipmaps, which these textures don't have.
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
  gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);

  // A strip over the whole layer; the picture's top row at the top of the screen (the
  // layer's last GL row). A negative v takes a bottom-up picture.
  const float positions[8] = {-1, 1, -1, -1, 1, 1, 1, -1};
  // With v = 0.9375 the top corners get 0 and the bottom ones 0.9375; with v = -0.9375 the two
  // swap.
  const float t0 = v < 0 ? -v : 0, t1 = v < 0 ? 0 : v;
  const float texcoords[8] = {0, t0, 0, t1, u, t0, u, t1};
  if (version_ == 1)
    drawEs1(positions, texcoords);
  else if (ensureProgram())
    drawEs2(positions, texcoords);

  gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(boundTexture));
  gl.glActiveTexture(static_cast<GLenum>(activeTexture));
  for (auto it = caps.rbegin(); it != caps.rend(); ++it) {
    if (it->cap == GL_TEXTURE_2D) {
      // The fixed-function texture enable belongs to unit 0, which is active again only
      // after the restore above; set it on unit 0 explicitly.
      gl.glActiveTexture(GL_TEXTURE0);
      it->was ? gl.glEnable(GL_TEXTURE_2D) : gl.glDisable(GL_TEXTURE_2D);
      gl.glActiveTexture(static_cast<GLenum>(activeTexture));
      continue;
    }
    it->was ? gl.glEnable(it->cap) : gl.glDisable(it->cap);
  }
  if (version_ == 1)
    gl.glBlendFunc(static_cast<GLenum>(blend4[0]), static_cast<GLenum>(blend4[1]));
  else
    gl.glBlendFuncSeparate(static_cast<GLenum>(blend4[0]), static_cast<GLenum>(blend4[1]),
                           static_cast<GLenum>(blend4[2]), static_cast<GLenum>(blend4[3]));
  gl.glColorMask(colorMask[0], colorMask[1], colorMask[2], colorMask[3]);
  gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  context.unbindLayerFramebuffer(framebuffer);
  return true;
}

// Needs unit 0 active and GL_TEXTURE_2D enabled, as drawQuad leaves them: the environment mode and
// texture matrix changed here belong to the active unit.
void LayerCompositor::drawEs1(const float* positions, const float* texcoords) {
  const Api& gl = api();
  GLint matrixMode = GL_MODELVIEW, clientActive = GL_TEXTURE0, envMode = GL_MODULATE, arrayBuffer = 0;
  gl.glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
  gl.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActive);
  gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  // Texture coordinate arrays are kept per client unit, so unit 0 is selected before its array is
  // read. The old unit comes back last, once that array is restored.
  gl.glClientActiveTexture(GL_TEXTURE0);
  gl.glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);

  // Client arrays and their pointers, put back after.
  struct Array {
    // The fields ending in Q hold the query names whose answers fill the fields below.
    GLenum cap, sizeQ, typeQ, strideQ, bufferQ, pointerQ;
    GLboolean was;
    GLint size, type, stride, buffer;
    void* pointer;
  };
  Array vertex{GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
               GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER, 0, 0, 0, 0, 0, nullptr};
  Array tex{GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
            GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER,
            0, 0, 0, 0, 0, nullptr};
  for (Array* a : {&vertex, &tex}) {
    a->was = gl.glIsEnabled(a->cap);
    gl.glGetIntegerv(a->sizeQ, &a->size);
    gl.glGetIntegerv(a->typeQ, &a->type);
    gl.glGetIntegerv(a->strideQ, &a->stride);
    gl.glGetIntegerv(a->bufferQ, &a->buffer);
    gl.glGetPointerv(a->pointerQ, &a->pointer);
  }
  GLboolean colorArray = gl.glIsEnabled(GL_COLOR_ARRAY), normalArray = gl.glIsEnabled(GL_NORMAL_ARRAY);

  // With identity matrices the positions are clip coordinates already, so -1 to 1 spans the
  // viewport whatever the game had loaded.
  for (GLenum mode : {GLenum(GL_PROJECTION), GLenum(GL_MODELVIEW), GLenum(GL_TEXTURE)}) {
    gl.glMatrixMode(mode);
    gl.glPushMatrix();
    gl.glLoadIdentity();
  }
  // GL_REPLACE keeps the game's current colour from tinting the picture.
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
  // With a buffer bound, the two pointers below would be taken as offsets into it.
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glDisableClientState(GL_COLOR_ARRAY);
  gl.glDisableClientState(GL_NORMAL_ARRAY);
  gl.glEnableClientState(GL_VERTEX_ARRAY);
  gl.glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.glVertexPointer(2, GL_FLOAT, 0, positions);
  gl.glTexCoordPointer(2, GL_FLOAT, 0, texcoords);
  // A second texture unit left on would modulate the quad.
  gl.glActiveTexture(GL_TEXTURE1);
  const GLboolean unit1 = gl.glIsEnabled(GL_TEXTURE_2D);
  if (unit1) gl.glDisable(GL_TEXTURE_2D);
  gl.glActiveTexture(GL_TEXTURE0);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  if (unit1) {
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glEnable(GL_TEXTURE_2D);
    gl.glActiveTexture(GL_TEXTURE0);
  }

  for (Array* a : {&vertex, &tex}) {
    // A pointer call captures the buffer bound at that moment, so the array's own buffer goes
    // first. The general binding is separate state and is restored after the loop.
    gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a->buffer));
    if (a == &vertex)
      gl.glVertexPointer(a->size, static_cast<GLenum>(a->type), a->stride, a->pointer);
    else
      gl.glTexCoordPointer(a->size, static_cast<GLenum>(a->type), a->stride, a->pointer);
    a->was ? gl.glEnableClientState(a->cap) : gl.glDisableClientState(a->cap);
  }
  if (colorArray) gl.glEnableClientState(GL_COLOR_ARRAY);
  if (normalArray) gl.glEnableClientState(GL_NORMAL_ARRAY);
  gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  gl.glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, envMode);
  for (GLenum mode : {GLenum(GL_TEXTURE), GLenum(GL_MODELVIEW), GLenum(GL_PROJECTION)}) {
    gl.glMatrixMode(mode);
    gl.glPopMatrix();
  }
  gl.glMatrixMode(static_cast<GLenum>(matrixMode));
  gl.glClientActiveTexture(static_cast<GLenum>(clientActive));
}

// Needs a successful ensureProgram first. The program reads attributes 0 and 1, so those two are
// what is saved and put back.
void LayerCompositor::drawEs2(const float* positions, const float* texcoords) {
  const Api& gl = api();
  GLint program = 0, arrayBuffer = 0;
  gl.glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  gl.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  struct Attrib {
    GLint enabled, size, type, normalized, stride, buffer;
    void* pointer;
  } saved[2];
  for (GLuint i = 0; i < 2; ++i) {
    Attrib& a = saved[i];
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &a.enabled);
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &a.type);
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &a.normalized);
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
    gl.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &a.buffer);
    gl.glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &a.pointer);
  }
  gl.glUseProgram(program_);
  // The sampler reads unit 0, where drawQuad bound the texture. The uniform is stored in this
  // program, so the game's programs are unaffected.
  gl.glUniform1i(samplerLocation_, 0);
  gl.glBindBuffer(GL_ARRAY_BUFFER, 0);
  gl.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
  gl.glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 0, texcoords);
  gl.glEnableVertexAttribArray(0);
  gl.glEnableVertexAttribArray(1);
  gl.glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  for (GLuint i = 0; i < 2; ++i) {
    const Attrib& a = saved[i];
    // As in drawEs1, the buffer must be bound before the pointer call that captures it.
    gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(a.buffer));
    gl.glVertexAttribPointer(i, a.size, static_cast<GLenum>(a.type), static_cast<GLboolean>(a.normalized),
                             a.stride, a.pointer);
    a.enabled ? gl.glEnableVertexAttribArray(i) : gl.glDisableVertexAttribArray(i);
  }
  gl.glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
  gl.glUseProgram(static_cast<GLuint>(program));
}

}  // namespace host::gl
