/*
 * Records the GL calls of one frame through a substitute function table and turns them into a
 * shorter list of calls that draws the same picture. While a frame runs, the table's entries count
 * the call, log what matters as an Event in the Capture that gCap points to, and forward it to the
 * real GL. Builder then walks the events with a shadow of the GL state, drops what changes nothing
 * and emits the rest as closures for run. A replay holds for the context it was captured on, and
 * its closures point into storage the FrameReplay owns. SameStateDraw captures several frames this
 * way and compares their pixels with the replayed ones.
 */
#include "FrameReplay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <set>
#include <string_view>
#include <tuple>

namespace benchreplay {

namespace {

using host::gl::Api;
using Bytes = std::vector<uint8_t>;
using Op = std::function<void(const Api&)>;

// What a state call sets: the kind of state and the names that pick one instance of it
// (a capability, a texture unit, a light, a uniform's program and location).
struct Key {
  // Fields a call does not need stay 0, so two keys for the same state compare equal. Blending
  // switched on is {kEnable, GL_BLEND, 0, 0}, while texturing on the second unit is {kEnable,
  // GL_TEXTURE_2D, GL_TEXTURE1, 0}.
  uint32_t kind = 0, a = 0, b = 0, c = 0;
  // The maps need a strict order over all four fields; leaving one out would merge different
  // states, such as two pnames of one light.
  bool operator<(const Key& o) const { return std::tie(kind, a, b, c) < std::tie(o.kind, o.a, o.b, o.c); }
};

// Counting starts at 1, so the all-zero key of an action matches no state. Calls that overwrite
// one another share a kind: glBlendFunc and glBlendFuncSeparate both use kBlendFunc, so the later
// of the two replaces the earlier in the shadow.
enum Kind : uint32_t {
  kEnable = 1,
  kClientState,
  kAttribArray,
  kBindTexture,
  kTexParam,
  kTexEnv,
  kBlendFunc,
  kBlendEquation,
  kBlendColor,
  kClearColor,
  kClearDepth,
  kClearStencil,
  kColorMask,
  kCullFace,
  kDepthFunc,
  kDepthMask,
  kDepthRange,
  kFrontFace,
  kHint,
  kLineWidth,
  kPixelStore,
  kPolygonOffset,
  kSampleCoverage,
  kScissor,
  kStencilFunc,
  kStencilMask,
  kStencilOp,
  kViewport,
  kAlphaFunc,
  kFog,
  kLightModel,
  kLight,
  kMaterial,
  kColor,
  kNormal,
  kMultiTexCoord,
  kPointSize,
  kPointParam,
  kShadeModel,
  kLogicOp,
  kClipPlane,
  kUniform,
  kVertexAttrib,
  kBindFramebuffer,
  kBindRenderbuffer,
  kMatrix,
  kPointer
};

// Array slots: the fixed-function arrays, the texture coordinates of each unit, the
// vertex attributes of ES 2.0.
constexpr uint32_t kVertexArray = 0, kNormalArray = 1, kColorArray = 2, kPointSizeArray = 3,
                   kTexCoordArray = 16, kAttrib = 64;

// A value's bytes start with the entry point's name hashed, so the fixed, integer and
// float forms of one state are never taken for one another.
constexpr uint32_t nameTag(std::string_view name) {
  // This is the 32-bit FNV-1a hash: each character is xored in and the product wraps around, which
  // unsigned arithmetic allows. Being constexpr it costs nothing where the name is a literal in a
  // constant expression.
  uint32_t h = 2166136261u;
  for (char ch : name) h = (h ^ static_cast<uint8_t>(ch)) * 16777619u;
  return h;
}

// Adds n bytes at the end. With n of 0 nothing is added, which is what happens when a parameter
// array was null and its copy is empty.
void appendRaw(Bytes& b, const void* p, size_t n) {
  const auto* bytes = static_cast<const uint8_t*>(p);
  b.insert(b.end(), bytes, bytes + n);
}
// Joins the object bytes of the arguments in order, each appended on its own, so no padding gets
// in and equal values give equal bytes. A GLenum tag with a GLboolean makes 5 bytes. Types count
// as well as values: the same number packed as another width would not compare equal, so
// readInitial must pack what the table entries pack.
template <class... T>
Bytes pack(const T&... v) {
  Bytes b;
  (appendRaw(b, &v, sizeof v), ...);
  return b;
}

// Bytes of one component of an array or of one index. The default covers the 4-byte types, such as
// GL_FLOAT, GL_FIXED and GL_UNSIGNED_INT; a new type of another size needs its own case, or the
// copied spans get the wrong length.
size_t typeSize(GLenum type) {
  switch (type) {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE:
      return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT_OES:
      return 2;
    default:
      return 4;
  }
}

// One vertex array as the last pointer call and switch left it. A stride of 0 means tightly packed
// elements. When buffer is not 0, pointer is a byte offset into that buffer and must not be
// dereferenced.
struct ArrayState {
  bool enabled = false;
  GLint size = 4;
  GLenum type = GL_FLOAT;
  GLsizei stride = 0;
  GLboolean normalized = GL_FALSE;
  GLuint buffer = 0;
  const void* pointer = nullptr;
};

// A matrix that has to be on top of its stack before a call is made. The unit counts for
// GL_TEXTURE alone and is 0 for the other modes. The sixteen floats keep the order glGetFloatv
// returns, which is the order glLoadMatrixf takes.
struct MatrixNeed {
  GLenum mode;
  GLenum unit;
  std::array<float, 16> m;
};

// An array as a draw found it, taken by value because later pointer calls change the live entry.
// The region is an index and not an address, since the final copies are made after the frame, when
// the regions have stopped growing; -1 leaves the pointer as it stands.
struct PointerNeed {
  uint32_t id;
  ArrayState array;
  int region = -1;  // the copy of client data it points into, at this offset
  size_t offset = 0;
};

// One logged call together with everything that must be in place before op runs. Builder reads
// these needs and works out which calls bring them about, so op itself holds just the one GL call.
struct Event {
  bool state = false;  // a state set (issued only where it changes) or an action (always)
  Key key;
  Bytes value;
  // In these selectors -1 means the call does not depend on that one. The fields are 64 bits wide
  // so that -1 stays apart from all 32-bit names, 0 included, which is a real value for a program
  // or a buffer.
  int64_t activeTexture = -1, clientActiveTexture = -1, program = -1, arrayBuffer = -1, elementBuffer = -1;
  std::vector<MatrixNeed> matrices;
  std::vector<PointerNeed> pointers;
  Op op;
};

// What is known while a frame is being recorded. The pointers are borrowed: work and storage
// belong to the FrameReplay, which outlives this object, and real is the context's own table, used
// for forwarding and for queries so that neither is recorded.
struct Capture {
  const Api* real = nullptr;
  int version = 1;
  FrameWork* work = nullptr;
  std::vector<std::unique_ptr<uint8_t[]>>* storage = nullptr;
  std::string error;
  // In the order of the calls, which the replay keeps. State calls and actions share the one list
  // because a draw depends on the sets before it.
  std::vector<Event> events;
  GLenum activeTexture = GL_TEXTURE0, clientActiveTexture = GL_TEXTURE0, matrixMode = GL_MODELVIEW;
  GLuint program = 0, arrayBuffer = 0, elementBuffer = 0;
  int units = 1;
  // Follows glBindTexture, since texture parameters go to whichever texture is bound at the call
  // and texParamKey has to name it.
  std::map<std::pair<GLenum, GLenum>, GLuint> bound;  // (unit, target) -> texture
  std::map<GLenum, bool> texture2D;                   // unit -> GL_TEXTURE_2D enabled (ES 1.1)
  std::map<uint32_t, ArrayState> arrays;
  // Keyed by buffer name. A draw whose indices lie in a buffer looks here for the highest index,
  // so that it need not read the buffer back from the GL.
  std::map<GLuint, Bytes> bufferData;  // buffer contents uploaded while recording
  // Pushes less pops, summed over all matrix modes; capture refuses a frame that does not bring it
  // back to 0.
  int matrixDepth = 0;
  // Client data the draws read, copied: one block per run of draws that read the same
  // memory with the same contents, as long as the longest of them needs.
  struct Region {
    // The address in the frame's memory, by which later draws find the block again. It identifies
    // the block and gives its alignment; the replay reads from copy, which stays null until
    // keepRegions.
    const uint8_t* src;
    Bytes bytes;
    const uint8_t* copy = nullptr;
  };
  std::vector<Region> regions;
  // The matrices the frame left (ES 1.1): modelview, projection, each unit's texture matrix.
  std::vector<MatrixNeed> endMatrices;
  // The state the frame found, as the calls that would set it: a frame may draw with state
  // set before it (its device skips what it believes set), and the replay starts from the
  // state the frame left.
  std::map<Key, Event> initial;

  void count(const char* name) {
    ++work->calls;
    ++work->byName[name];
  }
  // Keeps the first reason, as later ones may follow from it. Recording goes on to the end of the
  // frame, so the frame still draws in full, and capture looks at the error afterwards.
  void fail(const std::string& why) {
    if (error.empty()) error = why;
  }

  // A copy of n bytes, kept as long as the replay, at the same offset from a 16-byte
  // boundary as the source (the GL's reads see the same alignment).
  const uint8_t* keep(const void* src, size_t n, const void* alignedAs = nullptr) {
    // Works out how far into a 16-byte step the source lies. For a source at remainder 4 and a
    // block at remainder 8, the copy starts 8 + 4 = 12 bytes in, and (8 + 12) % 16 is 4 again. The
    // two parts come to at most 15 + 15 = 30 bytes, which the 32 spare bytes cover.
    const size_t shift = reinterpret_cast<uintptr_t>(alignedAs ? alignedAs : src) % 16;
    storage->emplace_back(new uint8_t[n + 32]);
    uint8_t* base = storage->back().get();
    uint8_t* at = base + ((16 - reinterpret_cast<uintptr_t>(base) % 16) % 16) + shift;
    std::memcpy(at, src, n);
    return at;
  }
  void keepRegions() {
    // Aligned after r.src because r.bytes is a vector with an alignment of its own. This has to
    // wait until the frame has ended: a later draw may still lengthen a region, and a copy made
    // earlier would be too short.
    for (Region& r : regions) r.copy = keep(r.bytes.data(), r.bytes.size(), r.src);
  }

  // Logs a state set and returns the event so that the caller can add the unit, program or matrix
  // it depends on. The reference points into the events vector and is good until the next event is
  // added.
  Event& state(Key key, Bytes value, Op op) {
    Event e;
    e.state = true;
    e.key = key;
    e.value = std::move(value);
    e.op = std::move(op);
    events.push_back(std::move(e));
    return events.back();
  }
  // Logs a call that the replay makes each time it is reached, such as a clear. It has no key or
  // value, so Builder never compares it with the shadow.
  Event& action(Op op) {
    Event e;
    e.op = std::move(op);
    events.push_back(std::move(e));
    return events.back();
  }

  // Reads the current matrix of a mode from the GL, so stacks and products need not be computed
  // here. The texture matrix belongs to the active unit, so for another unit that unit is selected
  // for the query and the frame's own is put back, as the frame does not expect it to move. The
  // calls go to the real table and are not counted.
  std::array<float, 16> matrix(GLenum mode, GLenum unit) {
    std::array<float, 16> m{};
    if (mode == GL_TEXTURE && unit != activeTexture) real->glActiveTexture(unit);
    real->glGetFloatv(mode == GL_MODELVIEW    ? GL_MODELVIEW_MATRIX
                      : mode == GL_PROJECTION ? GL_PROJECTION_MATRIX
                                              : GL_TEXTURE_MATRIX,
                      m.data());
    if (mode == GL_TEXTURE && unit != activeTexture) real->glActiveTexture(activeTexture);
    return m;
  }
  void needModelview(Event& e) { e.matrices.push_back({GL_MODELVIEW, 0, matrix(GL_MODELVIEW, 0)}); }

  void readState();
  void readInitial();
  void readEndMatrices();
  void draw(bool elements, GLenum mode, GLint first, GLsizei count, GLenum type, const void* indices);
};

// The table's entries are lambdas without captures, as they must convert to plain function
// pointers, so they find the recording here. It is set just while the frame runs, and there can be
// one recording at a time.
Capture* gCap = nullptr;

// Asks the GL for the selectors, bindings and arrays the frame starts with. From then on the
// table's entries keep these fields up to date from the calls they see, so draws can use them
// without asking again.
void Capture::readState() {
  const Api& g = *real;
  GLint v = 0;
  g.glGetIntegerv(GL_ACTIVE_TEXTURE, &v);
  activeTexture = static_cast<GLenum>(v);
  g.glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &v);
  arrayBuffer = static_cast<GLuint>(v);
  g.glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &v);
  elementBuffer = static_cast<GLuint>(v);
  // The starting value stands if the query writes nothing, so at least one unit is looked at.
  v = 1;
  g.glGetIntegerv(version == 1 ? GL_MAX_TEXTURE_UNITS : GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &v);
  // Between 1 and 8 units are followed: a GL that reports 32 gives 8, and one that reports 0 gives
  // 1.
  units = std::clamp(v, 1, 8);
  // Binding and texturing queries answer for the active unit, so each unit has to be made active
  // in turn. The cube map binding is read for ES 2.0 alone, and the GL_TEXTURE_2D switch for ES
  // 1.1 alone, where it is a state of the unit.
  for (int u = 0; u < units; ++u) {
    const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(u);
    g.glActiveTexture(unit);
    g.glGetIntegerv(GL_TEXTURE_BINDING_2D, &v);
    bound[{unit, GL_TEXTURE_2D}] = static_cast<GLuint>(v);
    if (version == 1) {
      texture2D[unit] = g.glIsEnabled(GL_TEXTURE_2D);
    } else {
      g.glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &v);
      bound[{unit, GL_TEXTURE_CUBE_MAP}] = static_cast<GLuint>(v);
    }
  }
  // Puts back the unit the frame expects; matrix relies on activeTexture being the one the GL has
  // too.
  g.glActiveTexture(activeTexture);
  if (version == 2) {
    g.glGetIntegerv(GL_CURRENT_PROGRAM, &v);
    program = static_cast<GLuint>(v);
    // Stands in case the query writes nothing; the loop below then takes 8 attributes, and never
    // more than 16.
    GLint count = 8;
    g.glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &count);
    for (GLuint i = 0; i < static_cast<GLuint>(std::min(count, 16)); ++i) {
      ArrayState a;
      GLint q = 0;
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &q);
      a.enabled = q != 0;
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_SIZE, &a.size);
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_TYPE, &q);
      a.type = static_cast<GLenum>(q);
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &a.stride);
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &q);
      a.normalized = q != 0;
      g.glGetVertexAttribiv(i, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &q);
      a.buffer = static_cast<GLuint>(q);
      void* p = nullptr;
      g.glGetVertexAttribPointerv(i, GL_VERTEX_ATTRIB_ARRAY_POINTER, &p);
      a.pointer = p;
      arrays[kAttrib + i] = a;
    }
    // The rest of the method asks for fixed-function state, which ES 2.0 does not have.
    return;
  }
  g.glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &v);
  clientActiveTexture = static_cast<GLenum>(v);
  g.glGetIntegerv(GL_MATRIX_MODE, &v);
  matrixMode = static_cast<GLenum>(v);
  // The names under which the GL answers for one fixed-function array. A size of 0 marks an array
  // without a size query, which is the case for normals.
  struct Fixed {
    uint32_t id;
    GLenum cap, size, type, stride, buffer, pointer;
  };
  const Fixed fixed[] = {
      {kVertexArray, GL_VERTEX_ARRAY, GL_VERTEX_ARRAY_SIZE, GL_VERTEX_ARRAY_TYPE, GL_VERTEX_ARRAY_STRIDE,
       GL_VERTEX_ARRAY_BUFFER_BINDING, GL_VERTEX_ARRAY_POINTER},
      {kNormalArray, GL_NORMAL_ARRAY, 0, GL_NORMAL_ARRAY_TYPE, GL_NORMAL_ARRAY_STRIDE,
       GL_NORMAL_ARRAY_BUFFER_BINDING, GL_NORMAL_ARRAY_POINTER},
      {kColorArray, GL_COLOR_ARRAY, GL_COLOR_ARRAY_SIZE, GL_COLOR_ARRAY_TYPE, GL_COLOR_ARRAY_STRIDE,
       GL_COLOR_ARRAY_BUFFER_BINDING, GL_COLOR_ARRAY_POINTER},
      {kTexCoordArray, GL_TEXTURE_COORD_ARRAY, GL_TEXTURE_COORD_ARRAY_SIZE, GL_TEXTURE_COORD_ARRAY_TYPE,
       GL_TEXTURE_COORD_ARRAY_STRIDE, GL_TEXTURE_COORD_ARRAY_BUFFER_BINDING, GL_TEXTURE_COORD_ARRAY_POINTER},
  };
  auto readArray = [&](const Fixed& f, uint32_t id) {
    ArrayState a;
    GLint q = 0;
    a.enabled = g.glIsEnabled(f.cap);
    // Normals have three components and no query for it, so 3 is set first and a size query, where
    // there is one, replaces it.
    a.size = 3;
    if (f.size) g.glGetIntegerv(f.size, &a.size);
    g.glGetIntegerv(f.type, &q);
    a.type = static_cast<GLenum>(q);
    g.glGetIntegerv(f.stride, &a.stride);
    g.glGetIntegerv(f.buffer, &q);
    a.buffer = static_cast<GLuint>(q);
    void* p = nullptr;
    g.glGetPointerv(f.pointer, &p);
    a.pointer = p;
    arrays[id] = a;
  };
  for (int i = 0; i < 3; ++i) readArray(fixed[i], fixed[i].id);
  // Texture coordinate arrays are kept per client unit, apart from the active unit above, so
  // glClientActiveTexture steps through them. Unit 2 goes to slot 16 + 2 = 18, and the frame's
  // client unit is restored after the loop.
  for (int u = 0; u < units; ++u) {
    g.glClientActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(u));
    readArray(fixed[3], kTexCoordArray + static_cast<uint32_t>(u));
  }
  g.glClientActiveTexture(clientActiveTexture);
  // The switch is all that is noted here, as a draw with this array enabled makes the capture
  // fail.
  if (g.glIsEnabled(GL_POINT_SIZE_ARRAY_OES)) arrays[kPointSizeArray].enabled = true;
}

// Describes the state before the frame as events with the same keys and the same byte layout as
// the table's entries write, so that Builder can compare the two. It goes through bound, texture2D
// and arrays, so readState has to run first. Nothing here is issued as such; capture picks the
// events that are needed.
void Capture::readInitial() {
  const Api& g = *real;
  // The two last arguments name the active and the client unit the call needs, with -1 for a call
  // that acts the same whichever unit is selected.
  auto set = [&](Key key, Bytes value, Op op, int64_t active = -1, int64_t client = -1) {
    Event e;
    e.state = true;
    e.key = key;
    e.value = std::move(value);
    e.op = std::move(op);
    e.activeTexture = active;
    e.clientActiveTexture = client;
    initial[key] = std::move(e);
  };
  // Capabilities that both versions have. GL_TEXTURE_2D is not among them, since it is switched
  // per unit and comes from texture2D further down.
  std::vector<GLenum> caps = {GL_BLEND,           GL_CULL_FACE,           GL_DEPTH_TEST,
                              GL_DITHER,          GL_POLYGON_OFFSET_FILL, GL_SAMPLE_ALPHA_TO_COVERAGE,
                              GL_SAMPLE_COVERAGE, GL_SCISSOR_TEST,        GL_STENCIL_TEST};
  if (version == 1) {
    for (GLenum cap :
         {GL_ALPHA_TEST, GL_COLOR_LOGIC_OP, GL_COLOR_MATERIAL, GL_FOG, GL_LIGHTING, GL_NORMALIZE,
          GL_RESCALE_NORMAL, GL_MULTISAMPLE, GL_POINT_SMOOTH, GL_LINE_SMOOTH, GL_SAMPLE_ALPHA_TO_ONE})
      caps.push_back(cap);
    for (GLenum i = 0; i < 8; ++i) caps.push_back(GL_LIGHT0 + i);
    for (GLenum i = 0; i < 6; ++i) caps.push_back(GL_CLIP_PLANE0 + i);
  }
  for (GLenum cap : caps) {
    const bool on = g.glIsEnabled(cap);
    set(Key{kEnable, cap, 0}, pack(on), [=](const Api& gl) { on ? gl.glEnable(cap) : gl.glDisable(cap); });
  }
  GLint v[4] = {};
  GLboolean b[4] = {};
  g.glGetBooleanv(GL_DEPTH_WRITEMASK, b);
  // Copied out of the query array because the next query overwrites it, while the closure must
  // keep this value until the replay runs.
  const GLboolean depthMask = b[0];
  set(Key{kDepthMask}, pack(nameTag("glDepthMask"), depthMask),
      [=](const Api& gl) { gl.glDepthMask(depthMask); });
  g.glGetBooleanv(GL_COLOR_WRITEMASK, b);
  const GLboolean r = b[0], gr = b[1], bl = b[2], a = b[3];
  set(Key{kColorMask}, pack(nameTag("glColorMask"), r, gr, bl, a),
      [=](const Api& gl) { gl.glColorMask(r, gr, bl, a); });
  // For a state that is a single enum. The setter comes as a plain function pointer, which the
  // closure can hold by value; v is shared by the queries, so the enum is taken out of it before
  // the closure is made.
  auto oneEnum = [&](Kind kind, GLenum query, const char* name, void (*call)(const Api&, GLenum)) {
    g.glGetIntegerv(query, v);
    const GLenum e = static_cast<GLenum>(v[0]);
    set(Key{kind}, pack(nameTag(name), e), [=](const Api& gl) { call(gl, e); });
  };
  oneEnum(kDepthFunc, GL_DEPTH_FUNC, "glDepthFunc", [](const Api& gl, GLenum e) { gl.glDepthFunc(e); });
  oneEnum(kCullFace, GL_CULL_FACE_MODE, "glCullFace", [](const Api& gl, GLenum e) { gl.glCullFace(e); });
  oneEnum(kFrontFace, GL_FRONT_FACE, "glFrontFace", [](const Api& gl, GLenum e) { gl.glFrontFace(e); });
  GLint src = 0, dst = 0;
  g.glGetIntegerv(version == 1 ? GL_BLEND_SRC : GL_BLEND_SRC_RGB, &src);
  g.glGetIntegerv(version == 1 ? GL_BLEND_DST : GL_BLEND_DST_RGB, &dst);
  const GLenum s = static_cast<GLenum>(src), d = static_cast<GLenum>(dst);
  set(Key{kBlendFunc}, pack(nameTag("glBlendFunc"), s, d), [=](const Api& gl) { gl.glBlendFunc(s, d); });
  auto box = [&](Kind kind, GLenum query, const char* name, bool viewport) {
    g.glGetIntegerv(query, v);
    const GLint x = v[0], y = v[1];
    const GLsizei w = v[2], h = v[3];
    set(Key{kind}, pack(nameTag(name), x, y, w, h),
        [=](const Api& gl) { viewport ? gl.glViewport(x, y, w, h) : gl.glScissor(x, y, w, h); });
  };
  box(kViewport, GL_VIEWPORT, "glViewport", true);
  box(kScissor, GL_SCISSOR_BOX, "glScissor", false);
  // Bindings and texturing per unit, the arrays' switches.
  for (const auto& [unitTarget, tex] : bound) {
    // Plain copies of the loop's values, which the closure can capture where it could not portably
    // capture the structured bindings themselves. The unit is passed on as the event's active
    // unit, because glBindTexture acts on the selected one.
    const GLenum unit = unitTarget.first, target = unitTarget.second;
    const GLuint name = tex;
    set(
        Key{kBindTexture, unit, target}, pack(name), [=](const Api& gl) { gl.glBindTexture(target, name); },
        unit);
  }
  // Filled for ES 1.1 alone, so with ES 2.0 this loop does nothing.
  for (const auto& [unit, on] : texture2D) {
    const bool enabled = on;
    set(
        Key{kEnable, GL_TEXTURE_2D, unit}, pack(enabled),
        [=](const Api& gl) { enabled ? gl.glEnable(GL_TEXTURE_2D) : gl.glDisable(GL_TEXTURE_2D); }, unit);
  }
  for (const auto& [id, array] : arrays) {
    const bool on = array.enabled;
    // Slots from 64 up are ES 2.0 attributes: slot 67 is attribute 3. They have switches of their
    // own, and the mapping to client states below is for the lower slots.
    if (id >= kAttrib) {
      const GLuint i = id - kAttrib;
      set(Key{kAttribArray, i}, pack(on),
          [=](const Api& gl) { on ? gl.glEnableVertexAttribArray(i) : gl.glDisableVertexAttribArray(i); });
      continue;
    }
    // The order of the tests matters: slots 0, 1 and 2 are taken first, 16 and up are texture
    // coordinates, and what remains is the point size slot 3.
    const GLenum cap = id == kVertexArray     ? GL_VERTEX_ARRAY
                       : id == kNormalArray   ? GL_NORMAL_ARRAY
                       : id == kColorArray    ? GL_COLOR_ARRAY
                       : id >= kTexCoordArray ? GL_TEXTURE_COORD_ARRAY
                                              : GL_POINT_SIZE_ARRAY_OES;
    const GLenum unit = id >= kTexCoordArray ? GL_TEXTURE0 + (id - kTexCoordArray) : 0;
    set(
        Key{kClientState, cap, unit}, pack(on),
        [=](const Api& gl) { on ? gl.glEnableClientState(cap) : gl.glDisableClientState(cap); }, -1,
        id >= kTexCoordArray ? int64_t(unit) : -1);
  }
  // What follows exists in the fixed-function pipeline alone.
  if (version != 1) return;
  float f[4] = {};
  g.glGetFloatv(GL_CURRENT_COLOR, f);
  const float cr = f[0], cg = f[1], cb = f[2], ca = f[3];
  set(Key{kColor}, pack(nameTag("glColor4f"), cr, cg, cb, ca),
      [=](const Api& gl) { gl.glColor4f(cr, cg, cb, ca); });
  g.glGetIntegerv(GL_ALPHA_TEST_FUNC, v);
  g.glGetFloatv(GL_ALPHA_TEST_REF, f);
  const GLenum af = static_cast<GLenum>(v[0]);
  const float ref = f[0];
  set(Key{kAlphaFunc}, pack(nameTag("glAlphaFunc"), af, ref),
      [=](const Api& gl) { gl.glAlphaFunc(af, ref); });
  oneEnum(kShadeModel, GL_SHADE_MODEL, "glShadeModel", [](const Api& gl, GLenum e) { gl.glShadeModel(e); });
  // The texture environment of each unit, in the integer form the renderers set it.
  const GLenum envNames[] = {GL_TEXTURE_ENV_MODE, GL_COMBINE_RGB,    GL_COMBINE_ALPHA, GL_SRC0_RGB,
                             GL_SRC1_RGB,         GL_SRC2_RGB,       GL_SRC0_ALPHA,    GL_SRC1_ALPHA,
                             GL_SRC2_ALPHA,       GL_OPERAND0_RGB,   GL_OPERAND1_RGB,  GL_OPERAND2_RGB,
                             GL_OPERAND0_ALPHA,   GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
  for (int u = 0; u < units; ++u) {
    const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(u);
    g.glActiveTexture(unit);
    // Queried per unit and stored in the glTexEnvi form. A frame that sets the same name with
    // glTexEnvf has another tag, so the values differ and the call is issued, which costs a call
    // but changes no result.
    for (GLenum pname : envNames) {
      g.glGetTexEnviv(GL_TEXTURE_ENV, pname, v);
      const GLint value = v[0];
      set(
          Key{kTexEnv, unit, GL_TEXTURE_ENV, pname}, pack(nameTag("glTexEnvi"), value),
          [=](const Api& gl) { gl.glTexEnvi(GL_TEXTURE_ENV, pname, value); }, unit);
    }
  }
  g.glActiveTexture(activeTexture);
}

// Reads the matrices after the frame, through the real table. Builder takes them both as the
// replay's starting point and as what it has to restore at the end, so each unit's texture matrix
// is included whether or not a draw used it.
void Capture::readEndMatrices() {
  if (version != 1) return;
  endMatrices.push_back({GL_MODELVIEW, 0, matrix(GL_MODELVIEW, 0)});
  endMatrices.push_back({GL_PROJECTION, 0, matrix(GL_PROJECTION, 0)});
  for (int u = 0; u < units; ++u) {
    const GLenum unit = GL_TEXTURE0 + static_cast<GLenum>(u);
    endMatrices.push_back({GL_TEXTURE, unit, matrix(GL_TEXTURE, unit)});
  }
}

// The highest index of a list, which tells how many vertices a draw may read: for 0, 2, 5 it is 5,
// so six vertices. Wider indices go through memcpy because the list may lie at any address. An
// empty list also gives 0, so callers check the count before adding 1.
size_t maxIndex(const uint8_t* indices, GLsizei count, GLenum type) {
  size_t top = 0;
  for (GLsizei i = 0; i < count; ++i) {
    size_t v = 0;
    if (type == GL_UNSIGNED_BYTE) {
      v = indices[i];
    } else if (type == GL_UNSIGNED_SHORT) {
      uint16_t s;
      std::memcpy(&s, indices + 2 * i, 2);
      v = s;
    } else {
      uint32_t s;
      std::memcpy(&s, indices + 4 * i, 4);
      v = s;
    }
    top = std::max(top, v);
  }
  return top;
}

// Logs a draw with all it reads: the enabled arrays, the client memory behind them, the indices
// and, for ES 1.1, the matrices. It runs before the real draw, while the frame's memory still
// holds what the draw is about to use.
void Capture::draw(bool elements, GLenum mode, GLint first, GLsizei count, GLenum type, const void* indices) {
  ++work->draws;
  Event e;
  size_t vertices = 0;  // vertices the draw reads from the start of each array
  bool known = true;
  const uint8_t* indexCopy = nullptr;
  if (!elements) {
    // Counted from the start of the array and not from first, because the replay passes the same
    // first: with first 6 and count 3 the copy has to hold 9 vertices.
    vertices = static_cast<size_t>(first) + static_cast<size_t>(count);
  } else {
    const size_t bytes = static_cast<size_t>(count) * typeSize(type);
    e.elementBuffer = elementBuffer;
    if (elementBuffer == 0) {
      // Indices in client memory are copied for each draw, since the frame may reuse that memory
      // for the next one. The copy is owned by storage and lives as long as the replay.
      indexCopy = keep(indices, bytes);
      if (count > 0) vertices = maxIndex(indexCopy, count, type) + 1;
    } else {
      auto it = bufferData.find(elementBuffer);
      // With an element buffer bound the indices argument is a byte offset into it, so the highest
      // index comes from the contents recorded for that buffer.
      const size_t offset = reinterpret_cast<uintptr_t>(indices);
      known = it != bufferData.end() && offset + bytes <= it->second.size();
      if (known && count > 0) vertices = maxIndex(it->second.data() + offset, count, type) + 1;
    }
  }
  if (version == 2) e.program = program;
  struct Span {
    uint32_t id;
    const uint8_t* src;
    size_t len;
  };
  std::vector<Span> spans;
  // Disabled arrays are skipped because the draw does not read them, and their pointers may be
  // stale. The map is ordered by slot, so pointers are listed in the same order for every draw.
  for (auto& [id, a] : arrays) {
    if (!a.enabled) continue;
    if (id == kPointSizeArray) {
      fail("a draw with the point size array");
      continue;
    }
    if (a.buffer != 0 || vertices == 0) {
      e.pointers.push_back({id, a});
      continue;
    }
    if (!known) {
      // Client data drawn through indices held in a buffer this recording never saw
      // filled: how much of it the draw reads is unknown, so it is drawn from where it is.
      ++work->uncopiedArrays;
      e.pointers.push_back({id, a});
      continue;
    }
    // Bytes of one vertex in this array, which is also the step when the stride is 0. Three shorts
    // take 6 bytes.
    const size_t element = static_cast<size_t>(id == kNormalArray ? 3 : a.size) * typeSize(a.type);
    const size_t stride = a.stride ? static_cast<size_t>(a.stride) : element;
    // The last vertex needs its element and not a whole stride; counting the stride would read
    // past the end of the array. Four vertices of three floats at a stride of 20 take 3 * 20 + 12
    // = 72 bytes, not 80.
    spans.push_back({id, static_cast<const uint8_t*>(a.pointer), (vertices - 1) * stride + element});
  }
  // Arrays that share memory (interleaved) are copied as one block, so the GL reads them
  // laid out as the frame had them; a block equal to an earlier draw's is that copy.
  std::sort(spans.begin(), spans.end(), [](const Span& x, const Span& y) { return x.src < y.src; });
  // Takes the sorted spans in groups that overlap or touch. Positions at 1000 and texture
  // coordinates at 1012, four vertices at a stride of 20, span 1000 to 1072 and 1012 to 1080; they
  // become one block of 80 bytes with offsets 0 and 12.
  for (size_t i = 0; i < spans.size();) {
    const uint8_t* lo = spans[i].src;
    const uint8_t* hi = lo + spans[i].len;
    size_t j = i + 1;
    // The end is the furthest one so far and not the last span's, because a short span may lie
    // wholly inside a longer one.
    for (; j < spans.size() && spans[j].src <= hi; ++j) hi = std::max(hi, spans[j].src + spans[j].len);
    const size_t len = static_cast<size_t>(hi - lo);
    int region = -1;
    // Searches from the newest region back, since the latest one with this address shows what the
    // memory held most recently.
    for (int r = static_cast<int>(regions.size()) - 1; r >= 0 && region < 0; --r) {
      Bytes& kept = regions[static_cast<size_t>(r)].bytes;
      if (regions[static_cast<size_t>(r)].src != lo) continue;
      if (std::memcmp(kept.data(), lo, std::min(kept.size(), len)) != 0) break;  // rewritten since
      // The part both have in common has just been found equal, so adding the tail keeps earlier
      // draws right. A region of 72 bytes met by a draw that needs 120 grows by 48 and keeps its
      // index.
      if (kept.size() < len) kept.insert(kept.end(), lo + kept.size(), hi);
      region = r;
    }
    if (region < 0) {
      regions.push_back({lo, Bytes(lo, hi)});
      region = static_cast<int>(regions.size()) - 1;
    }
    // Moves i on to the next group while it gives each span its place in the block. The pointer
    // kept in the array is still the frame's; Builder replaces it with the copy's address plus
    // this offset.
    for (; i < j; ++i)
      e.pointers.push_back({spans[i].id, arrays[spans[i].id], region, size_t(spans[i].src - lo)});
  }
  if (version == 1) {
    // The matrices as they stand at this draw, which is what lets the replay leave out the pushes,
    // products and loads that led to them. Texture matrices are read for units with texturing on,
    // as the others do not affect the picture.
    e.matrices.push_back({GL_MODELVIEW, 0, matrix(GL_MODELVIEW, 0)});
    e.matrices.push_back({GL_PROJECTION, 0, matrix(GL_PROJECTION, 0)});
    for (auto& [unit, on] : texture2D)
      if (on) e.matrices.push_back({GL_TEXTURE, unit, matrix(GL_TEXTURE, unit)});
  }
  if (elements)
    e.op = [=](const Api& g) { g.glDrawElements(mode, count, type, indexCopy ? indexCopy : indices); };
  else
    e.op = [=](const Api& g) { g.glDrawArrays(mode, first, count); };
  // Added last and in one piece, so the calls made while it was being put together could not
  // disturb a reference into events.
  events.push_back(std::move(e));
}

// Valid while a frame is being recorded, as gCap is null at other times.
Capture& C() { return *gCap; }

// These counts say how many values the GL reads through the pointer for a parameter name. Too
// small a count would drop values from the replay, and too large a one would read past the
// caller's array.
size_t fogCount(GLenum p) { return p == GL_FOG_COLOR ? 4 : 1; }
size_t lightModelCount(GLenum p) { return p == GL_LIGHT_MODEL_AMBIENT ? 4 : 1; }
size_t lightCount(GLenum p) {
  // A spot direction has three values, colours and the position have four, and the remaining
  // parameters, such as the cutoff and attenuation factors, have one.
  return p == GL_SPOT_DIRECTION                                                         ? 3
         : (p == GL_AMBIENT || p == GL_DIFFUSE || p == GL_SPECULAR || p == GL_POSITION) ? 4
                                                                                        : 1;
}
size_t materialCount(GLenum p) { return p == GL_SHININESS ? 1 : 4; }
size_t texEnvCount(GLenum p) { return p == GL_TEXTURE_ENV_COLOR ? 4 : 1; }
size_t texParamCount(GLenum p) { return p == GL_TEXTURE_CROP_RECT_OES ? 4 : 1; }
size_t pointParamCount(GLenum p) { return p == GL_POINT_DISTANCE_ATTENUATION ? 3 : 1; }

// A copy the closures can own, since the caller's array may be gone or changed when the replay
// runs. A null pointer gives an empty vector whatever n is.
template <class T>
std::vector<T> copyOf(const T* p, size_t n) {
  return p ? std::vector<T>(p, p + n) : std::vector<T>();
}

// The state a call leaves that a later draw depends on, recorded with what it depends on
// itself (the active unit for texture state, the modelview for lights and clip planes).
Key texEnvKey(GLenum target, GLenum pname) { return {kTexEnv, C().activeTexture, target, pname}; }
// Parameters belong to the texture and not to the unit, so the bound texture's name goes into the
// key. Setting the same filter on texture 5 through unit 0 and again through unit 1 is therefore
// one state, and the second call is a repeat. A unit and target not met before count as texture 0.
Key texParamKey(GLenum target, GLenum pname) {
  return {kTexParam, C().bound[{C().activeTexture, target}], target, pname};
}

// Calls the replay leaves out, by what they are: queries, and the making of objects and
// their data (in a steady frame the objects the draws use already hold it).
bool isQuery(std::string_view name) {
  // Searching backwards from position 0 can match at the start alone, so this is a prefix test. It
  // catches glGetError and glIsEnabled, while glGenTextures does not match and is found by
  // isUpload.
  return name.rfind("glGet", 0) == 0 || name.rfind("glIs", 0) == 0 ||
         name.rfind("glCheckFramebufferStatus", 0) == 0 || name == "glReadPixels";
}
// Whole names are compared here, so a further object call has to be added to the list or it will
// make the capture fail. Buffer data is not in the list because those calls have entries of their
// own, which also keep the contents.
bool isUpload(std::string_view name) {
  static const std::string_view names[] = {"glTexImage2D",
                                           "glTexSubImage2D",
                                           "glCompressedTexImage2D",
                                           "glCompressedTexSubImage2D",
                                           "glCopyTexImage2D",
                                           "glCopyTexSubImage2D",
                                           "glGenerateMipmap",
                                           "glGenerateMipmapOES",
                                           "glGenTextures",
                                           "glDeleteTextures",
                                           "glGenBuffers",
                                           "glDeleteBuffers",
                                           "glCreateShader",
                                           "glShaderSource",
                                           "glCompileShader",
                                           "glCreateProgram",
                                           "glAttachShader",
                                           "glDetachShader",
                                           "glBindAttribLocation",
                                           "glLinkProgram",
                                           "glDeleteShader",
                                           "glDeleteProgram",
                                           "glValidateProgram",
                                           "glReleaseShaderCompiler",
                                           "glShaderBinary",
                                           "glGenFramebuffers",
                                           "glDeleteFramebuffers",
                                           "glGenRenderbuffers",
                                           "glDeleteRenderbuffers",
                                           "glRenderbufferStorage",
                                           "glFramebufferTexture2D",
                                           "glFramebufferRenderbuffer",
                                           "glGenFramebuffersOES",
                                           "glDeleteFramebuffersOES",
                                           "glGenRenderbuffersOES",
                                           "glDeleteRenderbuffersOES",
                                           "glRenderbufferStorageOES",
                                           "glFramebufferTexture2DOES",
                                           "glFramebufferRenderbufferOES",
                                           "glRenderbufferStorageMultisampleAPPLE"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}
// The handling of each entry that is not replaced further on. Queries and object calls are counted
// and left out of the replay; anything else makes the capture fail, since the replay would draw
// without its effect. The caller still forwards the call, so the frame itself is not disturbed.
void passThrough(const char* name) {
  Capture& c = C();
  c.count(name);
  if (isQuery(name))
    ++c.work->queries;
  else if (isUpload(name))
    ++c.work->uploads;
  else
    c.fail(std::string("the frame called ") + name + ", which the replay does not reproduce");
}

// A capability switched; GL_TEXTURE_2D per unit.
void setEnabled(const char* name, GLenum cap, bool on) {
  Capture& c = C();
  c.count(name);
  // Without GL_TEXTURE_2D the unit stays 0, so that enabling blending while unit 1 is active and
  // again while unit 0 is active counts as one state.
  const GLenum unit = cap == GL_TEXTURE_2D ? c.activeTexture : 0;
  Event& e = c.state(Key{kEnable, cap, unit}, pack(on),
                     [=](const Api& g) { on ? g.glEnable(cap) : g.glDisable(cap); });
  // The event has to select its unit before it switches texturing. The texture2D map is what a
  // draw reads to know which texture matrices it needs.
  if (cap == GL_TEXTURE_2D) {
    e.activeTexture = unit;
    if (c.version == 1) c.texture2D[unit] = on;
  }
  on ? c.real->glEnable(cap) : c.real->glDisable(cap);
}

// A fixed-function array switched; texture coordinates per client unit.
void setClientState(const char* name, GLenum array, bool on) {
  Capture& c = C();
  c.count(name);
  // Texture coordinate arrays are switched for the client unit, so that unit is part of the key
  // and of the event; the other arrays have one switch each.
  const bool tex = array == GL_TEXTURE_COORD_ARRAY;
  const GLenum unit = tex ? c.clientActiveTexture : 0;
  Event& e = c.state(Key{kClientState, array, unit}, pack(on), [=](const Api& g) {
    on ? g.glEnableClientState(array) : g.glDisableClientState(array);
  });
  if (tex) e.clientActiveTexture = unit;
  // An array without a slot of its own falls to the point size slot, so a draw made while it is
  // enabled fails the capture and is not replayed without its data.
  const uint32_t id = array == GL_VERTEX_ARRAY   ? kVertexArray
                      : array == GL_NORMAL_ARRAY ? kNormalArray
                      : array == GL_COLOR_ARRAY  ? kColorArray
                      : tex                      ? kTexCoordArray + (unit - GL_TEXTURE0)
                                                 : kPointSizeArray;
  c.arrays[id].enabled = on;
  on ? c.real->glEnableClientState(array) : c.real->glDisableClientState(array);
}

void setAttribArray(const char* name, GLuint i, bool on) {
  Capture& c = C();
  c.count(name);
  c.state(Key{kAttribArray, i}, pack(on),
          [=](const Api& g) { on ? g.glEnableVertexAttribArray(i) : g.glDisableVertexAttribArray(i); });
  // Draws go by this flag to decide which attributes they read, so it must change together with
  // the logged event.
  c.arrays[kAttrib + i].enabled = on;
  on ? c.real->glEnableVertexAttribArray(i) : c.real->glDisableVertexAttribArray(i);
}

// An array pointer as the frame set it; the replay takes it at each draw with its data.
void setPointer(const char* name, uint32_t id, GLint size, GLenum type, GLsizei stride, GLboolean normalized,
                const void* p) {
  Capture& c = C();
  c.count(name);
  ++c.work->pointerCalls;
  // Creates the slot at its first use. The enabled flag is left alone, since the GL lets an array
  // be pointed and switched in either order.
  ArrayState& a = c.arrays[id];
  a.size = size;
  a.type = type;
  a.stride = stride;
  a.normalized = normalized;
  // The GL ties an array to the buffer bound at the pointer call, not at the draw, so the binding
  // is noted now. A later glBindBuffer must not change it.
  a.buffer = c.arrayBuffer;
  a.pointer = p;
}

// Builds the table that takes the real one's place while a frame runs. It starts as a copy, so
// entries the context does not have stay null and the version and other fields carry over. Later
// assignments replace earlier ones, which is why the general pass-through comes first.
Api makeTable(const Api& real) {
  Api t = real;
  // Every entry first passes through, counted; the ones the replay reproduces follow.
#define ZR_PASS(ret, name, params, args) \
  if (real.name)                         \
    t.name = [] params -> ret {          \
      passThrough(#name);                \
      return C().real->name args;        \
    };
  // Each list applies the macro to its own entries. The test on the real entry keeps a function
  // that is missing in this version or extension set null, so code that checks for it sees the
  // same answer as without recording.
  ZIBS_GL_COMMON(ZR_PASS)
  ZIBS_GL_ES1(ZR_PASS)
  ZIBS_GL_ES2(ZR_PASS)
  ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZR_PASS)
  ZIBS_GL_APPLE_FRAMEBUFFER_MULTISAMPLE(ZR_PASS)
  ZIBS_GL_EXT_DISCARD_FRAMEBUFFER(ZR_PASS)
  ZIBS_GL_OES_MATRIX_PALETTE(ZR_PASS)
#undef ZR_PASS

// The state sets: ZR_SET(name, params, key, value..., call args).
#define ZR_SET(name, params, key, args, ...)                                               \
  if (real.name)                                                                           \
    t.name = [] params {                                                                   \
      Capture& c = C();                                                                    \
      c.count(#name);                                                                      \
      c.state(key, pack(nameTag(#name), __VA_ARGS__), [=](const Api& g) { g.name args; }); \
      c.real->name args;                                                                   \
    };
  ZR_SET(glBlendFunc, (GLenum s, GLenum d), Key{kBlendFunc}, (s, d), s, d)
  ZR_SET(glBlendFuncSeparate, (GLenum s, GLenum d, GLenum sa, GLenum da), Key{kBlendFunc}, (s, d, sa, da), s,
         d, sa, da)
  ZR_SET(glBlendEquation, (GLenum m), Key{kBlendEquation}, (m), m)
  ZR_SET(glBlendEquationSeparate, (GLenum m, GLenum ma), Key{kBlendEquation}, (m, ma), m, ma)
  ZR_SET(glBlendColor, (GLfloat r, GLfloat g_, GLfloat b, GLfloat a), Key{kBlendColor}, (r, g_, b, a), r, g_,
         b, a)
  ZR_SET(glClearColor, (GLfloat r, GLfloat g_, GLfloat b, GLfloat a), Key{kClearColor}, (r, g_, b, a), r, g_,
         b, a)
  ZR_SET(glClearColorx, (GLfixed r, GLfixed g_, GLfixed b, GLfixed a), Key{kClearColor}, (r, g_, b, a), r, g_,
         b, a)
  ZR_SET(glClearDepthf, (GLfloat d), Key{kClearDepth}, (d), d)
  ZR_SET(glClearStencil, (GLint s), Key{kClearStencil}, (s), s)
  ZR_SET(glColorMask, (GLboolean r, GLboolean g_, GLboolean b, GLboolean a), Key{kColorMask}, (r, g_, b, a),
         r, g_, b, a)
  ZR_SET(glCullFace, (GLenum m), Key{kCullFace}, (m), m)
  ZR_SET(glDepthFunc, (GLenum f), Key{kDepthFunc}, (f), f)
  ZR_SET(glDepthMask, (GLboolean f), Key{kDepthMask}, (f), f)
  ZR_SET(glDepthRangef, (GLfloat n, GLfloat f), Key{kDepthRange}, (n, f), n, f)
  ZR_SET(glFrontFace, (GLenum m), Key{kFrontFace}, (m), m)
  ZR_SET(glHint, (GLenum target, GLenum m), (Key{kHint, target}), (target, m), m)
  ZR_SET(glLineWidth, (GLfloat w), Key{kLineWidth}, (w), w)
  ZR_SET(glPixelStorei, (GLenum p, GLint v), (Key{kPixelStore, p}), (p, v), v)
  ZR_SET(glPolygonOffset, (GLfloat f, GLfloat u), Key{kPolygonOffset}, (f, u), f, u)
  ZR_SET(glSampleCoverage, (GLfloat v, GLboolean i), Key{kSampleCoverage}, (v, i), v, i)
  ZR_SET(glScissor, (GLint x, GLint y, GLsizei w, GLsizei h), Key{kScissor}, (x, y, w, h), x, y, w, h)
  ZR_SET(glStencilFunc, (GLenum f, GLint r, GLuint m), Key{kStencilFunc}, (f, r, m), f, r, m)
  ZR_SET(glStencilMask, (GLuint m), Key{kStencilMask}, (m), m)
  ZR_SET(glStencilOp, (GLenum a, GLenum b, GLenum c_), Key{kStencilOp}, (a, b, c_), a, b, c_)
  ZR_SET(glViewport, (GLint x, GLint y, GLsizei w, GLsizei h), Key{kViewport}, (x, y, w, h), x, y, w, h)
  ZR_SET(glAlphaFunc, (GLenum f, GLfloat r), Key{kAlphaFunc}, (f, r), f, r)
  ZR_SET(glFogf, (GLenum p, GLfloat v), (Key{kFog, p}), (p, v), v)
  ZR_SET(glFogx, (GLenum p, GLfixed v), (Key{kFog, p}), (p, v), v)
  ZR_SET(glLightModelf, (GLenum p, GLfloat v), (Key{kLightModel, p}), (p, v), v)
  ZR_SET(glMaterialf, (GLenum f, GLenum p, GLfloat v), (Key{kMaterial, f, p}), (f, p, v), v)
  ZR_SET(glColor4f, (GLfloat r, GLfloat g_, GLfloat b, GLfloat a), Key{kColor}, (r, g_, b, a), r, g_, b, a)
  ZR_SET(glColor4ub, (GLubyte r, GLubyte g_, GLubyte b, GLubyte a), Key{kColor}, (r, g_, b, a), r, g_, b, a)
  ZR_SET(glNormal3f, (GLfloat x, GLfloat y, GLfloat z), Key{kNormal}, (x, y, z), x, y, z)
  ZR_SET(glMultiTexCoord4f, (GLenum u, GLfloat s, GLfloat t_, GLfloat r, GLfloat q), (Key{kMultiTexCoord, u}),
         (u, s, t_, r, q), s, t_, r, q)
  ZR_SET(glPointSize, (GLfloat s), Key{kPointSize}, (s), s)
  ZR_SET(glPointParameterf, (GLenum p, GLfloat v), (Key{kPointParam, p}), (p, v), v)
  ZR_SET(glShadeModel, (GLenum m), Key{kShadeModel}, (m), m)
  ZR_SET(glLogicOp, (GLenum o), Key{kLogicOp}, (o), o)
  ZR_SET(glBindFramebuffer, (GLenum target, GLuint f), (Key{kBindFramebuffer, target}), (target, f), f)
  ZR_SET(glBindFramebufferOES, (GLenum target, GLuint f), (Key{kBindFramebuffer, target}), (target, f), f)
  ZR_SET(glBindRenderbuffer, (GLenum target, GLuint r), (Key{kBindRenderbuffer, target}), (target, r), r)
  ZR_SET(glBindRenderbufferOES, (GLenum target, GLuint r), (Key{kBindRenderbuffer, target}), (target, r), r)
  ZR_SET(glVertexAttrib1f, (GLuint i, GLfloat x), (Key{kVertexAttrib, i}), (i, x), x)
  ZR_SET(glVertexAttrib2f, (GLuint i, GLfloat x, GLfloat y), (Key{kVertexAttrib, i}), (i, x, y), x, y)
  ZR_SET(glVertexAttrib3f, (GLuint i, GLfloat x, GLfloat y, GLfloat z), (Key{kVertexAttrib, i}), (i, x, y, z),
         x, y, z)
  ZR_SET(glVertexAttrib4f, (GLuint i, GLfloat x, GLfloat y, GLfloat z, GLfloat w), (Key{kVertexAttrib, i}),
         (i, x, y, z, w), x, y, z, w)
#undef ZR_SET

  // Parameter arrays, each copied into the replay.
#define ZR_STATEFV(name, kind, countFn)                                                         \
  if (real.name)                                                                                \
    t.name = [](GLenum p, const GLfloat* v) {                                                   \
      Capture& c = C();                                                                         \
      c.count(#name);                                                                           \
      auto values = copyOf(v, countFn(p));                                                      \
      Bytes value = pack(nameTag(#name));                                                       \
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));                         \
      c.state(Key{kind, p}, std::move(value), [=](const Api& g) { g.name(p, values.data()); }); \
      c.real->name(p, v);                                                                       \
    };
  ZR_STATEFV(glFogfv, kFog, fogCount)
  ZR_STATEFV(glLightModelfv, kLightModel, lightModelCount)
  ZR_STATEFV(glPointParameterfv, kPointParam, pointParamCount)
#undef ZR_STATEFV
  if (real.glMaterialfv)
    t.glMaterialfv = [](GLenum f, GLenum p, const GLfloat* v) {
      // The array is copied once for the closure, and its bytes go into the value too, so two
      // calls with different colours in the same array are told apart by content and not by
      // address.
      Capture& c = C();
      c.count("glMaterialfv");
      auto values = copyOf(v, materialCount(p));
      Bytes value = pack(nameTag("glMaterialfv"));
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));
      c.state(Key{kMaterial, f, p}, std::move(value),
              [=](const Api& g) { g.glMaterialfv(f, p, values.data()); });
      c.real->glMaterialfv(f, p, v);
    };
  // Lights and clip planes are taken through the modelview current at the call.
  if (real.glLightf)
    t.glLightf = [](GLenum l, GLenum p, GLfloat v) {
      Capture& c = C();
      c.count("glLightf");
      // A single-valued light parameter, such as an attenuation factor, does not go through the
      // modelview, so no matrix is attached here.
      c.state(Key{kLight, l, p}, pack(nameTag("glLightf"), v), [=](const Api& g) { g.glLightf(l, p, v); });
      c.real->glLightf(l, p, v);
    };
  if (real.glLightfv)
    t.glLightfv = [](GLenum l, GLenum p, const GLfloat* v) {
      Capture& c = C();
      c.count("glLightfv");
      auto values = copyOf(v, lightCount(p));
      Bytes value = pack(nameTag("glLightfv"));
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));
      // The GL transforms these two by the modelview at the moment of the call, so they depend on
      // a matrix as well as on the values given.
      const bool placed = p == GL_POSITION || p == GL_SPOT_DIRECTION;
      std::array<float, 16> mv{};
      if (placed) {
        mv = c.matrix(GL_MODELVIEW, 0);
        // The matrix is part of the value: a light set to the same position after the camera has
        // moved is a different state, and without these bytes it would be dropped as a repeat.
        appendRaw(value, mv.data(), sizeof mv);
      }
      Event& e = c.state(Key{kLight, l, p}, std::move(value),
                         [=](const Api& g) { g.glLightfv(l, p, values.data()); });
      if (placed) e.matrices.push_back({GL_MODELVIEW, 0, mv});
      c.real->glLightfv(l, p, v);
    };
  if (real.glClipPlanef)
    t.glClipPlanef = [](GLenum plane, const GLfloat* v) {
      Capture& c = C();
      c.count("glClipPlanef");
      auto values = copyOf(v, 4);
      // A plane is transformed by the modelview for whichever values it has, so the matrix always
      // goes into both the value and the event's needs.
      const auto mv = c.matrix(GL_MODELVIEW, 0);
      Bytes value = pack(nameTag("glClipPlanef"), mv);
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));
      Event& e = c.state(Key{kClipPlane, plane}, std::move(value),
                         [=](const Api& g) { g.glClipPlanef(plane, values.data()); });
      e.matrices.push_back({GL_MODELVIEW, 0, mv});
      c.real->glClipPlanef(plane, v);
    };

  // Capabilities (texturing per unit), the arrays' switches.
  t.glEnable = [](GLenum cap) { setEnabled("glEnable", cap, true); };
  t.glDisable = [](GLenum cap) { setEnabled("glDisable", cap, false); };
  // One test serves for the pair, as both functions belong to ES 1.1 and come together; the
  // attribute pair below is the ES 2.0 counterpart.
  if (real.glEnableClientState) {
    t.glEnableClientState = [](GLenum array) { setClientState("glEnableClientState", array, true); };
    t.glDisableClientState = [](GLenum array) { setClientState("glDisableClientState", array, false); };
  }
  if (real.glEnableVertexAttribArray) {
    t.glEnableVertexAttribArray = [](GLuint i) { setAttribArray("glEnableVertexAttribArray", i, true); };
    t.glDisableVertexAttribArray = [](GLuint i) { setAttribArray("glDisableVertexAttribArray", i, false); };
  }

  // Textures: the binding per unit, the parameters per texture, the environment per unit.
  t.glBindTexture = [](GLenum target, GLuint tex) {
    Capture& c = C();
    c.count("glBindTexture");
    Event& e = c.state(Key{kBindTexture, c.activeTexture, target}, pack(tex),
                       [=](const Api& g) { g.glBindTexture(target, tex); });
    e.activeTexture = c.activeTexture;
    // Has to follow each bind, or the next glTexParameter call would be filed under the texture
    // bound before.
    c.bound[{c.activeTexture, target}] = tex;
    c.real->glBindTexture(target, tex);
  };
// Entry for a texture or environment call with one value. The key function decides what the state
// belongs to: the bound texture for parameters, the active unit for the environment. The unit is
// noted for both, since the GL finds the texture through the active unit.
#define ZR_TEXSCALAR(name, T, keyFn, kind)                                                                 \
  if (real.name)                                                                                           \
    t.name = [](GLenum target, GLenum p, T v) {                                                            \
      Capture& c = C();                                                                                    \
      c.count(#name);                                                                                      \
      Event& e =                                                                                           \
          c.state(keyFn(target, p), pack(nameTag(#name), v), [=](const Api& g) { g.name(target, p, v); }); \
      e.activeTexture = c.activeTexture;                                                                   \
      c.real->name(target, p, v);                                                                          \
    };
// The same for calls that take an array. The count function limits how much is copied, so a crop
// rectangle brings four values and a filter one.
#define ZR_TEXVECTOR(name, T, keyFn, countFn)                                      \
  if (real.name)                                                                   \
    t.name = [](GLenum target, GLenum p, const T* v) {                             \
      Capture& c = C();                                                            \
      c.count(#name);                                                              \
      auto values = copyOf(v, countFn(p));                                         \
      Bytes value = pack(nameTag(#name));                                          \
      appendRaw(value, values.data(), values.size() * sizeof(T));                  \
      Event& e = c.state(keyFn(target, p), std::move(value),                       \
                         [=](const Api& g) { g.name(target, p, values.data()); }); \
      e.activeTexture = c.activeTexture;                                           \
      c.real->name(target, p, v);                                                  \
    };
  // The integer, fixed and float forms of one parameter share a key, so whichever comes last is
  // the state. Their tags differ, so going from one form to another is always issued.
  ZR_TEXSCALAR(glTexParameterf, GLfloat, texParamKey, 0)
  ZR_TEXSCALAR(glTexParameteri, GLint, texParamKey, 0)
  ZR_TEXSCALAR(glTexParameterx, GLfixed, texParamKey, 0)
  ZR_TEXVECTOR(glTexParameterfv, GLfloat, texParamKey, texParamCount)
  ZR_TEXVECTOR(glTexParameteriv, GLint, texParamKey, texParamCount)
  ZR_TEXSCALAR(glTexEnvf, GLfloat, texEnvKey, 0)
  ZR_TEXSCALAR(glTexEnvi, GLint, texEnvKey, 0)
  ZR_TEXSCALAR(glTexEnvx, GLfixed, texEnvKey, 0)
  ZR_TEXVECTOR(glTexEnvfv, GLfloat, texEnvKey, texEnvCount)
  ZR_TEXVECTOR(glTexEnviv, GLint, texEnvKey, texEnvCount)
#undef ZR_TEXSCALAR
#undef ZR_TEXVECTOR

  // Uniforms, per program and location.
#define ZR_UNIFORM(name, params, args, ...)                                                      \
  if (real.name)                                                                                 \
    t.name = [] params {                                                                         \
      Capture& c = C();                                                                          \
      c.count(#name);                                                                            \
      Event& e = c.state(Key{kUniform, c.program, static_cast<uint32_t>(location)},              \
                         pack(nameTag(#name), __VA_ARGS__), [=](const Api& g) { g.name args; }); \
      e.program = c.program;                                                                     \
      c.real->name args;                                                                         \
    };
  ZR_UNIFORM(glUniform1f, (GLint location, GLfloat x), (location, x), x)
  ZR_UNIFORM(glUniform2f, (GLint location, GLfloat x, GLfloat y), (location, x, y), x, y)
  ZR_UNIFORM(glUniform3f, (GLint location, GLfloat x, GLfloat y, GLfloat z), (location, x, y, z), x, y, z)
  ZR_UNIFORM(glUniform4f, (GLint location, GLfloat x, GLfloat y, GLfloat z, GLfloat w),
             (location, x, y, z, w), x, y, z, w)
  ZR_UNIFORM(glUniform1i, (GLint location, GLint x), (location, x), x)
  ZR_UNIFORM(glUniform2i, (GLint location, GLint x, GLint y), (location, x, y), x, y)
  ZR_UNIFORM(glUniform3i, (GLint location, GLint x, GLint y, GLint z), (location, x, y, z), x, y, z)
  ZR_UNIFORM(glUniform4i, (GLint location, GLint x, GLint y, GLint z, GLint w), (location, x, y, z, w), x, y,
             z, w)
#undef ZR_UNIFORM
#define ZR_UNIFORMV(name, T, n)                                                                       \
  if (real.name)                                                                                      \
    t.name = [](GLint location, GLsizei count, const T* v) {                                          \
      Capture& c = C();                                                                               \
      c.count(#name);                                                                                 \
      auto values = copyOf(v, static_cast<size_t>(count) * n);                                        \
      Bytes value = pack(nameTag(#name), count);                                                      \
      appendRaw(value, values.data(), values.size() * sizeof(T));                                     \
      Event& e = c.state(Key{kUniform, c.program, static_cast<uint32_t>(location)}, std::move(value), \
                         [=](const Api& g) { g.name(location, count, values.data()); });              \
      e.program = c.program;                                                                          \
      c.real->name(location, count, v);                                                               \
    };
  ZR_UNIFORMV(glUniform1fv, GLfloat, 1)
  ZR_UNIFORMV(glUniform2fv, GLfloat, 2)
  ZR_UNIFORMV(glUniform3fv, GLfloat, 3)
  ZR_UNIFORMV(glUniform4fv, GLfloat, 4)
  ZR_UNIFORMV(glUniform1iv, GLint, 1)
  ZR_UNIFORMV(glUniform2iv, GLint, 2)
  ZR_UNIFORMV(glUniform3iv, GLint, 3)
  ZR_UNIFORMV(glUniform4iv, GLint, 4)
#undef ZR_UNIFORMV
#define ZR_UNIFORMM(name, n)                                                                          \
  if (real.name)                                                                                      \
    t.name = [](GLint location, GLsizei count, GLboolean transpose, const GLfloat* v) {               \
      Capture& c = C();                                                                               \
      c.count(#name);                                                                                 \
      auto values = copyOf(v, static_cast<size_t>(count) * n);                                        \
      Bytes value = pack(nameTag(#name), count, transpose);                                           \
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));                               \
      Event& e = c.state(Key{kUniform, c.program, static_cast<uint32_t>(location)}, std::move(value), \
                         [=](const Api& g) { g.name(location, count, transpose, values.data()); });   \
      e.program = c.program;                                                                          \
      c.real->name(location, count, transpose, v);                                                    \
    };
  ZR_UNIFORMM(glUniformMatrix2fv, 4)
  ZR_UNIFORMM(glUniformMatrix3fv, 9)
  ZR_UNIFORMM(glUniformMatrix4fv, 16)
#undef ZR_UNIFORMM
#define ZR_ATTRIBV(name, n)                                                                              \
  if (real.name)                                                                                         \
    t.name = [](GLuint i, const GLfloat* v) {                                                            \
      Capture& c = C();                                                                                  \
      c.count(#name);                                                                                    \
      auto values = copyOf(v, n);                                                                        \
      Bytes value = pack(nameTag(#name));                                                                \
      appendRaw(value, values.data(), values.size() * sizeof(GLfloat));                                  \
      c.state(Key{kVertexAttrib, i}, std::move(value), [=](const Api& g) { g.name(i, values.data()); }); \
      c.real->name(i, v);                                                                                \
    };
  ZR_ATTRIBV(glVertexAttrib1fv, 1)
  ZR_ATTRIBV(glVertexAttrib2fv, 2)
  ZR_ATTRIBV(glVertexAttrib3fv, 3)
  ZR_ATTRIBV(glVertexAttrib4fv, 4)
#undef ZR_ATTRIBV

  // Selectors: which unit, matrix, program or buffer later calls act on. The replay
  // issues them only where a call it makes needs them.
#define ZR_SELECTOR(name, T, field) \
  if (real.name)                    \
    t.name = [](T value) {          \
      C().count(#name);             \
      ++C().work->selectors;        \
      C().field = value;            \
      C().real->name(value);        \
    };
  ZR_SELECTOR(glActiveTexture, GLenum, activeTexture)
  ZR_SELECTOR(glClientActiveTexture, GLenum, clientActiveTexture)
  ZR_SELECTOR(glMatrixMode, GLenum, matrixMode)
  ZR_SELECTOR(glUseProgram, GLuint, program)
#undef ZR_SELECTOR
  t.glBindBuffer = [](GLenum target, GLuint b) {
    // Binding a buffer draws nothing by itself, so no event is logged. A pointer call notes the
    // array buffer and a draw notes the element buffer, and Builder binds them where those are
    // used.
    C().count("glBindBuffer");
    ++C().work->selectors;
    (target == GL_ELEMENT_ARRAY_BUFFER ? C().elementBuffer : C().arrayBuffer) = b;
    C().real->glBindBuffer(target, b);
  };
  t.glBufferData = [](GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    Capture& c = C();
    c.count("glBufferData");
    ++c.work->uploads;
    // Filed under the buffer bound to the target right now. A second upload to the same buffer
    // replaces the contents, so draws that follow look at the new indices.
    Bytes& shadow = c.bufferData[target == GL_ELEMENT_ARRAY_BUFFER ? c.elementBuffer : c.arrayBuffer];
    // Sized even when data is null, which reserves space in the GL without filling it; a later
    // glBufferSubData then has contents to write into.
    shadow.assign(static_cast<size_t>(size), 0);
    if (data) std::memcpy(shadow.data(), data, shadow.size());
    c.real->glBufferData(target, size, data, usage);
  };
  t.glBufferSubData = [](GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    Capture& c = C();
    c.count("glBufferSubData");
    ++c.work->uploads;
    auto it = c.bufferData.find(target == GL_ELEMENT_ARRAY_BUFFER ? c.elementBuffer : c.arrayBuffer);
    // The recorded contents are updated where the range fits a buffer that was filled during this
    // frame. Other updates still reach the GL below but leave nothing here.
    if (it != c.bufferData.end() && static_cast<size_t>(offset + size) <= it->second.size() && data)
      std::memcpy(it->second.data() + offset, data, static_cast<size_t>(size));
    c.real->glBufferSubData(target, offset, size, data);
  };

  // Array pointers: taken at each draw with the data they point at.
  if (real.glVertexPointer) {
    t.glVertexPointer = [](GLint s, GLenum ty, GLsizei st, const void* p) {
      setPointer("glVertexPointer", kVertexArray, s, ty, st, GL_FALSE, p);
      C().real->glVertexPointer(s, ty, st, p);
    };
    t.glNormalPointer = [](GLenum ty, GLsizei st, const void* p) {
      // The GL call has no size argument for normals, so 3 is given to match what readState stores
      // for this slot.
      setPointer("glNormalPointer", kNormalArray, 3, ty, st, GL_FALSE, p);
      C().real->glNormalPointer(ty, st, p);
    };
    t.glColorPointer = [](GLint s, GLenum ty, GLsizei st, const void* p) {
      setPointer("glColorPointer", kColorArray, s, ty, st, GL_FALSE, p);
      C().real->glColorPointer(s, ty, st, p);
    };
    t.glTexCoordPointer = [](GLint s, GLenum ty, GLsizei st, const void* p) {
      // The slot follows the client unit: with GL_TEXTURE1 selected the array goes to 16 + 1 = 17.
      // The active unit plays no part in this call.
      setPointer("glTexCoordPointer", kTexCoordArray + (C().clientActiveTexture - GL_TEXTURE0), s, ty, st,
                 GL_FALSE, p);
      C().real->glTexCoordPointer(s, ty, st, p);
    };
  }
  if (real.glVertexAttribPointer)
    t.glVertexAttribPointer = [](GLuint i, GLint s, GLenum ty, GLboolean n, GLsizei st, const void* p) {
      // Attribute 2 goes to slot 64 + 2 = 66, well clear of the fixed-function slots below 64.
      setPointer("glVertexAttribPointer", kAttrib + i, s, ty, st, n, p);
      C().real->glVertexAttribPointer(i, s, ty, n, st, p);
    };

    // Matrix work (ES 1.1): the replay loads the matrices each draw was made with instead.
#define ZR_MATRIX(name, params, args, depth) \
  if (real.name)                             \
    t.name = [] params {                     \
      C().count(#name);                      \
      ++C().work->matrixOps;                 \
      C().matrixDepth += depth;              \
      C().real->name args;                   \
    };
  // These are counted and forwarded but not logged, since a draw reads the finished matrix back
  // from the GL. The last argument moves the stack depth: 1 for a push, -1 for a pop and 0 for the
  // rest.
  ZR_MATRIX(glLoadMatrixf, (const GLfloat* m), (m), 0)
  ZR_MATRIX(glMultMatrixf, (const GLfloat* m), (m), 0)
  ZR_MATRIX(glLoadIdentity, (), (), 0)
  ZR_MATRIX(glPushMatrix, (), (), 1)
  ZR_MATRIX(glPopMatrix, (), (), -1)
  ZR_MATRIX(glTranslatef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), 0)
  ZR_MATRIX(glScalef, (GLfloat x, GLfloat y, GLfloat z), (x, y, z), 0)
  ZR_MATRIX(glRotatef, (GLfloat a, GLfloat x, GLfloat y, GLfloat z), (a, x, y, z), 0)
  ZR_MATRIX(glOrthof, (GLfloat l, GLfloat r, GLfloat b, GLfloat t_, GLfloat n, GLfloat f),
            (l, r, b, t_, n, f), 0)
  ZR_MATRIX(glFrustumf, (GLfloat l, GLfloat r, GLfloat b, GLfloat t_, GLfloat n, GLfloat f),
            (l, r, b, t_, n, f), 0)
#undef ZR_MATRIX

  // Actions.
  t.glClear = [](GLbitfield mask) {
    C().count("glClear");
    // A clear depends on the clear values, masks and scissor, which are logged as state events
    // before it and so are in force when the replay gets here.
    C().action([=](const Api& g) { g.glClear(mask); });
    C().real->glClear(mask);
  };
  t.glFlush = [] {
    C().count("glFlush");
    C().action([](const Api& g) { g.glFlush(); });
    C().real->glFlush();
  };
  t.glFinish = [] {
    C().count("glFinish");
    C().real->glFinish();  // the replay ends with one of its own
  };
  t.glDrawArrays = [](GLenum mode, GLint first, GLsizei count) {
    C().count("glDrawArrays");
    // Recorded before it is forwarded, so the log has the matrices and memory that this draw sees.
    C().draw(false, mode, first, count, 0, nullptr);
    C().real->glDrawArrays(mode, first, count);
  };
  t.glDrawElements = [](GLenum mode, GLsizei count, GLenum type, const void* indices) {
    C().count("glDrawElements");
    // An indexed draw has no first vertex, so 0 is passed; the range of vertices comes from the
    // highest index.
    C().draw(true, mode, 0, count, type, indices);
    C().real->glDrawElements(mode, count, type, indices);
  };
  return t;
}

// The replay's own state as it is built: every state's last value, the selectors, the
// matrices and array pointers, starting from what the frame left.
struct Builder {
  // Read and never changed here. The closures take addresses from its regions' copies, which lie
  // in the replay's storage, so they stay good after the Capture is gone.
  const Capture& cap;
  std::vector<Op>& ops;
  FrameWork& work;
  // The value each state has at the point reached in the replay. Matrices and pointers are kept in
  // the same map under kMatrix and kPointer, so one comparison serves for all.
  std::map<Key, Bytes> shadow;
  GLenum activeTexture, clientActiveTexture, matrixMode;
  GLuint program, arrayBuffer, elementBuffer;

  Builder(const Capture& c, std::vector<Op>& o, FrameWork& w)
      : cap(c),
        ops(o),
        work(w),
        activeTexture(c.activeTexture),
        clientActiveTexture(c.clientActiveTexture),
        matrixMode(c.matrixMode),
        program(c.program),
        arrayBuffer(c.arrayBuffer),
        elementBuffer(c.elementBuffer) {
    // Later events overwrite earlier ones, which leaves the last value of each state. A frame that
    // sets the depth mask to true, draws and sets it to false starts here with false, so both
    // calls are issued; one that just sets it to true starts with true, and the call is dropped.
    for (const Event& e : cap.events)
      if (e.state) shadow[e.key] = e.value;
    // Matrices and pointers are not state events, so their final values are put in separately.
    // Without them the first draw would reload all its matrices even where they have not changed.
    for (const MatrixNeed& m : cap.endMatrices) shadow[matrixKey(m)] = matrixValue(m);
    for (const auto& [id, a] : cap.arrays) shadow[Key{kPointer, id}] = pointerValue(id, a);
  }

  static Key matrixKey(const MatrixNeed& m) { return {kMatrix, m.mode, m.unit}; }
  static Bytes matrixValue(const MatrixNeed& m) { return pack(m.m); }
  // The enabled flag is left out, since switches are replayed as events of their own. Including it
  // would set a pointer again each time its array was switched.
  static Bytes pointerValue(uint32_t id, const ArrayState& a) {
    return pack(id, a.size, a.type, a.stride, a.normalized, a.buffer, reinterpret_cast<uintptr_t>(a.pointer));
  }

  // Emits the selector when it differs from the one in force, and remembers it. The other select
  // methods work the same way, so a selector the frame set ten times without need appears just
  // where a call relies on it.
  void selectActive(GLenum unit) {
    if (activeTexture == unit) return;
    activeTexture = unit;
    ops.push_back([=](const Api& g) { g.glActiveTexture(unit); });
  }
  void selectClient(GLenum unit) {
    if (clientActiveTexture == unit) return;
    clientActiveTexture = unit;
    ops.push_back([=](const Api& g) { g.glClientActiveTexture(unit); });
  }
  void selectMode(GLenum mode) {
    if (matrixMode == mode) return;
    matrixMode = mode;
    ops.push_back([=](const Api& g) { g.glMatrixMode(mode); });
  }
  void selectProgram(GLuint p) {
    if (program == p) return;
    program = p;
    ops.push_back([=](const Api& g) { g.glUseProgram(p); });
  }
  void selectBuffer(GLenum target, GLuint b) {
    // A reference, so that one piece of code updates whichever of the two bindings the target
    // names.
    GLuint& current = target == GL_ELEMENT_ARRAY_BUFFER ? elementBuffer : arrayBuffer;
    if (current == b) return;
    current = b;
    ops.push_back([=](const Api& g) { g.glBindBuffer(target, b); });
  }

  // Brings one matrix to the given value and emits nothing if it is there already. Loading
  // replaces the top of the stack whatever was on it, so no push or pop is needed. Ten draws with
  // one projection therefore load it at most once.
  void matrix(const MatrixNeed& m) {
    Bytes value = matrixValue(m);
    Bytes& now = shadow[matrixKey(m)];
    if (now == value) return;
    now = std::move(value);
    // A texture matrix is loaded into the active unit's stack, so the unit has to be selected
    // before the load; the other two modes do not depend on it.
    if (m.mode == GL_TEXTURE) selectActive(m.unit);
    selectMode(m.mode);
    const std::array<float, 16> values = m.m;
    ops.push_back([=](const Api& g) { g.glLoadMatrixf(values.data()); });
  }
  // Sets one array if anything about it has changed since the last set, its address and buffer
  // included. Draws that share a region and layout thus need a single pointer call between them.
  void pointer(uint32_t id, const ArrayState& a) {
    Bytes value = pointerValue(id, a);
    Bytes& now = shadow[Key{kPointer, id}];
    if (now == value) return;
    now = std::move(value);
    // Must come before the pointer call, because the GL takes the buffer bound at that moment. For
    // client memory this binds 0; otherwise the address would be read as an offset into a buffer.
    selectBuffer(GL_ARRAY_BUFFER, a.buffer);
    const GLint size = a.size;
    const GLenum type = a.type;
    const GLsizei stride = a.stride;
    const GLboolean normalized = a.normalized;
    const void* p = a.pointer;
    // The ranges are tested from the top down, as 64 and up would also pass the test for texture
    // coordinates. The point size slot matches no branch and emits nothing.
    if (id >= kAttrib) {
      const GLuint index = id - kAttrib;
      ops.push_back([=](const Api& g) { g.glVertexAttribPointer(index, size, type, normalized, stride, p); });
    } else if (id >= kTexCoordArray) {
      selectClient(GL_TEXTURE0 + (id - kTexCoordArray));
      ops.push_back([=](const Api& g) { g.glTexCoordPointer(size, type, stride, p); });
    } else if (id == kVertexArray) {
      ops.push_back([=](const Api& g) { g.glVertexPointer(size, type, stride, p); });
    } else if (id == kNormalArray) {
      ops.push_back([=](const Api& g) { g.glNormalPointer(type, stride, p); });
    } else if (id == kColorArray) {
      ops.push_back([=](const Api& g) { g.glColorPointer(size, type, stride, p); });
    }
  }

  // Turns one recorded event into the calls it still needs. A state event that would set what is
  // already in force stops at the first test, and its matrices and selectors are not emitted
  // either.
  void event(const Event& e) {
    if (e.state) {
      Bytes& now = shadow[e.key];
      if (now == e.value) {
        ++work.repeats;
        return;
      }
      // Noted before the call is emitted, so the next event with this key is compared with the new
      // value.
      now = e.value;
    }
    for (const MatrixNeed& m : e.matrices) matrix(m);
    for (const PointerNeed& p : e.pointers) {
      ArrayState a = p.array;
      // Changed in the local copy, as the event holds the frame's own address. A region copied to
      // address 5000 and an offset of 12 give the pointer 5012.
      if (p.region >= 0) a.pointer = cap.regions[static_cast<size_t>(p.region)].copy + p.offset;
      pointer(p.id, a);
    }
    // Selectors come after the matrices and pointers because those may move the active unit, the
    // client unit or the bound buffer. In the other order a texture call could land on the wrong
    // unit.
    if (e.activeTexture >= 0) selectActive(static_cast<GLenum>(e.activeTexture));
    if (e.clientActiveTexture >= 0) selectClient(static_cast<GLenum>(e.clientActiveTexture));
    if (e.program >= 0) selectProgram(static_cast<GLuint>(e.program));
    if (e.elementBuffer >= 0) selectBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(e.elementBuffer));
    ops.push_back(e.op);
  }

  // Leaves GL as the frame left it: the game's next frame trusts its cached state.
  void finish() {
    // Brings back the state the constructor started from, so the replay can run any number of
    // times in a row, each time from the same point. Plain states need nothing, as their last
    // event has already set them to their final value.
    for (const MatrixNeed& m : cap.endMatrices) matrix(m);
    // The frame's own pointers go back in place of the copies. Setting a pointer does not read the
    // memory behind it, so this is fine even for an array that is no longer drawn from.
    for (const auto& [id, a] : cap.arrays) pointer(id, a);
    // The selectors are restored last because the matrices and pointers above change them on their
    // way.
    selectActive(cap.activeTexture);
    selectClient(cap.clientActiveTexture);
    selectMode(cap.matrixMode);
    selectProgram(cap.program);
    selectBuffer(GL_ARRAY_BUFFER, cap.arrayBuffer);
    selectBuffer(GL_ELEMENT_ARRAY_BUFFER, cap.elementBuffer);
    // Waits until the drawing is done, so the time of a run includes the GL's work and not just
    // the issuing of calls.
    ops.push_back([](const Api& g) { g.glFinish(); });
  }
};

}  // namespace

FrameReplay::FrameReplay() = default;
FrameReplay::~FrameReplay() = default;

// Runs the frame once, for real, with its calls recorded, and builds the replay from them. Returns
// false with the reason in error_ when there is no context or the frame did something the replay
// cannot repeat; ops_ is then empty, so a run would draw nothing.
bool FrameReplay::capture(const std::function<void()>& frame) {
  // The old calls go together with the storage they point into, so no closure is left with an
  // address that has been freed.
  ops_.clear();
  storage_.clear();
  work_ = FrameWork();
  error_.clear();
  const Api* real = host::gl::currentApi();
  if (!real) {
    error_ = "no GL context";
    return false;
  }
  Capture cap;
  cap.real = real;
  cap.version = real->version;
  cap.work = &work_;
  cap.storage = &storage_;
  // Before readInitial, which turns the bindings and arrays found here into events. Both run
  // before the table is swapped, so they see the state the frame is about to start with.
  cap.readState();
  cap.readInitial();
  // Has to stay alive while it is installed, since setApi is given its address; the real table is
  // put back before this method returns.
  const Api table = makeTable(*real);
  gCap = &cap;
  host::gl::setApi(&table);
  frame();
  host::gl::setApi(real);
  gCap = nullptr;
  // After the real table is back, and before anything else touches the matrices, so these are the
  // values the frame left.
  cap.readEndMatrices();
  // The replay loads matrices onto the stack tops and never pushes or pops, so it could not bring
  // about a change of depth. A push without its pop gives 1 here and is refused.
  if (cap.matrixDepth != 0)
    cap.fail("the frame left its matrix stacks deeper or shallower than it found them");
  if (!cap.error.empty()) {
    error_ = cap.error;
    return false;
  }
  // Between the end of the frame and Builder: the regions are now at their full length, and
  // Builder needs the addresses of the copies.
  cap.keepRegions();
  Builder build(cap, ops_, work_);
  // State the frame drew with before it set it (if it does at all) is set first.
  size_t firstAction = cap.events.size();
  // For each state, where the frame first sets it. emplace keeps the entry that is already there,
  // so later sets of the same key do not move it.
  std::map<Key, size_t> firstSet;
  for (size_t i = 0; i < cap.events.size(); ++i) {
    const Event& e = cap.events[i];
    if (!e.state)
      firstAction = std::min(firstAction, i);
    else
      firstSet.emplace(e.key, i);
  }
  for (const auto& [key, e] : cap.initial) {
    auto it = firstSet.find(key);
    // Say the first draw is event 3. Blending first set at event 5 means that draw used the value
    // from before the frame, so it is issued first; set at event 1, the frame takes care of it. A
    // state the frame never sets is the same at the end as at the start, so the replay already has
    // it.
    if (it != firstSet.end() && it->second > firstAction) build.event(e);
  }
  // In the frame's order and after the starting state, so each draw finds the states, matrices and
  // pointers it had.
  for (const Event& e : cap.events) build.event(e);
  build.finish();
  return true;
}

// Makes the calls on the context that is current, which must be the one captured on, with the
// textures, buffers and programs the frame used still in existence. As the list ends in the state
// it began with, it can be run again at once.
void FrameReplay::run() const {
  const Api& g = host::gl::api();
  for (const auto& op : ops_) op(g);
}

std::string FrameReplay::describe() const {
  const FrameWork& w = work_;
  // The number of closures is the number of GL calls in the replay, since each closure makes
  // exactly one. The counts after it tell where the difference from the frame's total comes from.
  std::string s = "frame GL calls " + std::to_string(w.calls) + ", replay GL calls " +
                  std::to_string(ops_.size()) + "; draws " + std::to_string(w.draws) +
                  "; left out: state repeats " + std::to_string(w.repeats) + ", queries " +
                  std::to_string(w.queries) + ", matrix operations " + std::to_string(w.matrixOps) +
                  ", pointer sets " + std::to_string(w.pointerCalls) + ", selector calls " +
                  std::to_string(w.selectors) + ", uploads and object calls " + std::to_string(w.uploads);
  if (w.uncopiedArrays) s += "; arrays drawn in place " + std::to_string(w.uncopiedArrays);
  s += "\n  by name:";
  for (const auto& [name, n] : w.byName) s += " " + name + "=" + std::to_string(n);
  return s;
}

}  // namespace benchreplay

namespace benchreplay {

// Captures the given number of frames one after the other and runs each replay once straight away,
// so its picture can be compared with that of the frame it came from. If a capture fails the
// method stops with taken false and the reason in error.
void SameStateDraw::take(const std::function<void()>& frame, int frames, int width, int height,
                         const std::string& name) {
  replays.clear();
  next_ = 0;
  lit = 0;
  diff = 0;
  // Stays false until all the frames are through, so a caller that checks it does not time an
  // incomplete set.
  taken = false;
  for (int i = 0; i < frames; ++i) {
    auto replay = std::make_unique<FrameReplay>();
    if (!replay->capture(frame)) {
      error = replay->error();
      return;
    }
    // Read before the replay runs, since the replay draws into the same framebuffer.
    const std::vector<uint8_t> captured = benchpixels::readFrame(width, height);
    replay->run();
    const std::vector<uint8_t> replayed = benchpixels::readFrame(width, height);
    // Each frame adds its share, so lit ends as the mean: with 4 frames of 1000 lit pixels each
    // adds 250. The differing pixels are summed instead, so that a single wrong frame is not
    // averaged away.
    lit += static_cast<double>(benchpixels::litPixels(replayed)) / frames;
    diff += benchpixels::differingPixels(captured, replayed);
    // Pictures and the description are made for the first frame alone, which keeps the output to
    // one pair per name.
    if (i == 0) {
      benchpixels::writePicture(captured, width, height, name + "-frame");
      benchpixels::writePicture(replayed, width, height, name + "-same-state");
      static std::set<std::string> logged;  // a benchmark runs its function several times
      if (logged.insert(name).second)
        std::fprintf(stderr, "%s: %s\n", name.c_str(), replay->describe().c_str());
    }
    replays.push_back(std::move(replay));
  }
  // Asking for no frames at all leaves it false, as there would be nothing to run.
  taken = !replays.empty();
}

// Writes the comparison into the benchmark's counters. Both times are totals over all iterations,
// so their ratio needs no division by the count, while the time per replay does.
void SameStateDraw::report(benchmark::State& st, double frameSeconds, double sameSeconds) const {
  // At least 1, so the division below stays defined when no iteration was run.
  const double iterations = st.iterations() > 0 ? static_cast<double>(st.iterations()) : 1.0;
  double calls = 0, frameCalls = 0, draws = 0;
  for (const auto& r : replays) {
    // Means over the replays, built up by shares. With no replays the loop does not run, so there
    // is no division by zero and the means stay 0.
    calls += static_cast<double>(r->replayCalls()) / static_cast<double>(replays.size());
    frameCalls += static_cast<double>(r->frameWork().calls) / static_cast<double>(replays.size());
    draws += static_cast<double>(r->frameWork().draws) / static_cast<double>(replays.size());
  }
  st.counters["same_state_lit"] = lit;
  st.counters["same_state_diff"] = static_cast<double>(diff);
  st.counters["same_state_frames"] = static_cast<double>(replays.size());
  // Seconds in total to microseconds per iteration: 0.5 seconds over 1000 iterations gives 500.
  st.counters["same_state_us"] = sameSeconds / iterations * 1e6;
  // How many times longer the frame took than its bare GL calls: 0.9 seconds against 0.6 gives
  // 1.5. Without a measured replay time it is 0, which no real pair of times would give.
  st.counters["same_state_ratio"] = sameSeconds > 0 ? frameSeconds / sameSeconds : 0;
  st.counters["same_state_calls"] = calls;
  st.counters["frame_calls"] = frameCalls;
  st.counters["draws"] = draws;
}

}  // namespace benchreplay
