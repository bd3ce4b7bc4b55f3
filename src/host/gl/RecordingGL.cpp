/*
 * Stands in for a GL driver: a table of entry points that write each call to a log as text and
 * answer queries from scripted values. The entries capture nothing, so they find their recorder
 * through one global pointer. Constructing a recorder builds the table, clears the entries its
 * version and extensions don't offer, and installs both table and pointer; destroying it puts the
 * previous ones back, so recorders must be nested. RecordingContext is a Context that runs on such
 * a table and logs its layer operations to the same recorder.
 */
#include "host/gl/RecordingGL.h"

#include <cstring>

namespace host::gl {

namespace {

// The recorder that table entries write to; null when none is installed, which the entries check
// for.
RecordingGL* gActiveRecorder = nullptr;

// The generic entry: logs the call and answers a zero of the return type.
template <class R>
struct RecordCall {
  const char* name;
  template <class... A>
  R operator()(A... args) const {
    // With no recorder the call goes unlogged but still answers its zero value, which is null for
    // a pointer type.
    if (RecordingGL* r = gActiveRecorder) r->record(RecordingGL::format(name, args...));
    if constexpr (!std::is_void_v<R>) return R();
  }
};

// Two names 3 and 4 give "[3, 4]"; a null array or a count of zero gives "[]".
std::string recNameList(GLsizei n, const GLuint* names) {
  std::string list = "[";
  for (GLsizei i = 0; names && i < n; ++i) {
    if (i) list += ", ";
    list += std::to_string(names[i]);
  }
  return list + "]";
}

// The names are written before the call is logged, so the log shows the ones handed out, as in
// "glGenTextures(1, [5])". Without a recorder the caller's array is filled with 0.
void recGenNames(const char* name, GLsizei n, GLuint* out) {
  RecordingGL* r = gActiveRecorder;
  for (GLsizei i = 0; out && i < n; ++i) out[i] = r ? r->nextName() : 0;
  if (r) r->record(std::string(name) + "(" + std::to_string(n) + ", " + recNameList(n, out) + ")");
}

void recDeleteNames(const char* name, GLsizei n, const GLuint* names) {
  if (RecordingGL* r = gActiveRecorder)
    r->record(std::string(name) + "(" + std::to_string(n) + ", " + recNameList(n, names) + ")");
}

// Tells recAnswer how many zeros an unscripted query writes. A state with several values has to be
// listed here, or just its first element is set.
size_t recValueCount(GLenum pname) {
  switch (pname) {
    case GL_VIEWPORT:
    case GL_SCISSOR_BOX:
    case GL_COLOR_WRITEMASK:
    case GL_COLOR_CLEAR_VALUE:
      return 4;
    case GL_DEPTH_RANGE:
    case GL_MAX_VIEWPORT_DIMS:
      return 2;
    default:
      return 1;
  }
}

template <class T, class Map>
void recAnswer(const Map& scripted, GLenum pname, T* out) {
  // A scripted answer is copied whole, whatever recValueCount says, so it must not hold more
  // values than the caller's array has room for.
  if (!out) return;
  auto it = scripted.find(pname);
  if (it != scripted.end()) {
    for (size_t i = 0; i < it->second.size(); ++i) out[i] = static_cast<T>(it->second[i]);
  } else {
    for (size_t i = 0; i < recValueCount(pname); ++i) out[i] = T(0);
  }
}

GLint recLookup(const std::map<GLenum, GLint>& m, GLenum pname, GLint fallback) {
  auto it = m.find(pname);
  return it == m.end() ? fallback : it->second;
}

}  // namespace

RecordingGL* RecordingGL::active() { return gActiveRecorder; }

// Gives the listed functions a generic logging entry first, then replaces those that must answer
// something. The order matters, since the later assignment wins.
Api RecordingGL::makeTable() {
  Api t;
// The function's own name becomes the log text through #name, and args is the parenthesised
// argument list that calls the RecordCall object.
#define ZIBS_GL_RECORD(ret, name, params, args) \
  t.name = [] params -> ret { return RecordCall<ret>{#name} args; };
  ZIBS_GL_COMMON(ZIBS_GL_RECORD)
  ZIBS_GL_ES1(ZIBS_GL_RECORD)
  ZIBS_GL_ES2(ZIBS_GL_RECORD)
  ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZIBS_GL_RECORD)
  ZIBS_GL_APPLE_FRAMEBUFFER_MULTISAMPLE(ZIBS_GL_RECORD)
  ZIBS_GL_EXT_DISCARD_FRAMEBUFFER(ZIBS_GL_RECORD)
  ZIBS_GL_OES_MATRIX_PALETTE(ZIBS_GL_RECORD)
#undef ZIBS_GL_RECORD

  // Queries with scripted answers.
  t.glGetIntegerv = [](GLenum pname, GLint* out) {
    RecordingGL* r = gActiveRecorder;
    if (!r) {
      if (out) *out = 0;
      return;
    }
    r->record(format("glGetIntegerv", pname, out));
    recAnswer<GLint>(r->integers_, pname, out);
  };
  t.glGetFloatv = [](GLenum pname, GLfloat* out) {
    RecordingGL* r = gActiveRecorder;
    if (!r) {
      if (out) *out = 0;
      return;
    }
    r->record(format("glGetFloatv", pname, out));
    recAnswer<GLfloat>(r->floats_, pname, out);
  };
  t.glGetBooleanv = [](GLenum pname, GLboolean* out) {
    RecordingGL* r = gActiveRecorder;
    if (!r) {
      if (out) *out = 0;
      return;
    }
    r->record(format("glGetBooleanv", pname, out));
    // Booleans are answered from the integer script, so one scripted GL_COLOR_WRITEMASK serves
    // both glGetIntegerv and glGetBooleanv.
    recAnswer<GLboolean>(r->integers_, pname, out);
  };
  t.glIsEnabled = [](GLenum cap) -> GLboolean {
    RecordingGL* r = gActiveRecorder;
    if (!r) return GL_FALSE;
    r->record(format("glIsEnabled", cap));
    // The answer comes from the scripted enabled_ map, and a capability missing from it reads as
    // off.
    auto it = r->enabled_.find(cap);
    return it == r->enabled_.end() ? GLboolean(GL_FALSE) : it->second;
  };
  t.glCheckFramebufferStatus = [](GLenum target) -> GLenum {
    RecordingGL* r = gActiveRecorder;
    if (!r) return 0;
    r->record(format("glCheckFramebufferStatus", target));
    return r->framebufferStatus_;
  };
  t.glCheckFramebufferStatusOES = [](GLenum target) -> GLenum {
    RecordingGL* r = gActiveRecorder;
    if (!r) return 0;
    r->record(format("glCheckFramebufferStatusOES", target));
    return r->framebufferStatus_;
  };
  t.glGetError = []() -> GLenum {
    RecordingGL* r = gActiveRecorder;
    if (!r) return GL_NO_ERROR;
    r->record("glGetError()");
    // Scripted errors come out one per call, oldest first, and then GL_NO_ERROR, so a caller's
    // loop that drains errors ends.
    if (r->errors_.empty()) return GL_NO_ERROR;
    GLenum e = r->errors_.front();
    r->errors_.pop_front();
    return e;
  };
  t.glGetString = [](GLenum name) -> const GLubyte* {
    RecordingGL* r = gActiveRecorder;
    if (!r) return nullptr;
    r->record(format("glGetString", name));
    static const char* const kEmpty = "";
    const char* text = kEmpty;
    // The pointer leads into extensions_, so it is good while the recorder lives and that string
    // is unchanged.
    if (name == GL_EXTENSIONS) text = r->extensions_.c_str();
    return reinterpret_cast<const GLubyte*>(text);
  };
  t.glGetRenderbufferParameteriv = [](GLenum target, GLenum pname, GLint* out) {
    RecordingGL* r = gActiveRecorder;
    if (r) r->record(format("glGetRenderbufferParameteriv", target, pname, out));
    if (out) *out = r ? recLookup(r->renderbufferParameters_, pname, 0) : 0;
  };
  t.glGetRenderbufferParameterivOES = [](GLenum target, GLenum pname, GLint* out) {
    RecordingGL* r = gActiveRecorder;
    if (r) r->record(format("glGetRenderbufferParameterivOES", target, pname, out));
    if (out) *out = r ? recLookup(r->renderbufferParameters_, pname, 0) : 0;
  };
  t.glGetShaderiv = [](GLuint shader, GLenum pname, GLint* out) {
    RecordingGL* r = gActiveRecorder;
    if (r) r->record(format("glGetShaderiv", shader, pname, out));
    // Compilation succeeds unless scripted otherwise, so code such as lcCompile takes its normal
    // path. Scripting GL_COMPILE_STATUS as 0 exercises the failure path.
    if (out) *out = r ? recLookup(r->shaderParameters_, pname, pname == GL_COMPILE_STATUS ? GL_TRUE : 0) : 0;
  };
  t.glGetProgramiv = [](GLuint program, GLenum pname, GLint* out) {
    RecordingGL* r = gActiveRecorder;
    if (r) r->record(format("glGetProgramiv", program, pname, out));
    // Linking likewise succeeds by default, through GL_LINK_STATUS.
    if (out) *out = r ? recLookup(r->programParameters_, pname, pname == GL_LINK_STATUS ? GL_TRUE : 0) : 0;
  };
  t.glGetShaderInfoLog = [](GLuint shader, GLsizei size, GLsizei* length, GLchar* log) {
    if (RecordingGL* r = gActiveRecorder) r->record(format("glGetShaderInfoLog", shader, size, length, log));
    // Reports an empty log, and writes the terminator if the buffer has room for one.
    if (length) *length = 0;
    if (log && size > 0) log[0] = 0;
  };
  t.glGetProgramInfoLog = [](GLuint program, GLsizei size, GLsizei* length, GLchar* log) {
    if (RecordingGL* r = gActiveRecorder)
      r->record(format("glGetProgramInfoLog", program, size, length, log));
    if (length) *length = 0;
    if (log && size > 0) log[0] = 0;
  };
  t.glCreateShader = [](GLenum type) -> GLuint {
    RecordingGL* r = gActiveRecorder;
    if (!r) return 0;
    r->record(format("glCreateShader", type));
    // Shaders and programs draw from the same nextName() source as the glGen calls.
    return r->nextName();
  };
  t.glCreateProgram = []() -> GLuint {
    RecordingGL* r = gActiveRecorder;
    if (!r) return 0;
    r->record("glCreateProgram()");
    return r->nextName();
  };
  t.glGetUniformLocation = [](GLuint program, const GLchar* name) -> GLint {
    RecordingGL* r = gActiveRecorder;
    if (!r || !name) return -1;
    r->record("glGetUniformLocation(" + std::to_string(program) + ", " + name + ")");
    // Looked up by name alone, so programs share one location per name. An unscripted name gives
    // -1, GL's own answer for an unknown one.
    auto it = r->locations_.find(name);
    return it == r->locations_.end() ? -1 : it->second;
  };
  t.glGetAttribLocation = [](GLuint program, const GLchar* name) -> GLint {
    RecordingGL* r = gActiveRecorder;
    if (!r || !name) return -1;
    r->record("glGetAttribLocation(" + std::to_string(program) + ", " + name + ")");
    // Attributes use the same locations_ map as uniforms.
    auto it = r->locations_.find(name);
    return it == r->locations_.end() ? -1 : it->second;
  };

  // Name generation and deletion list the names.
#define ZIBS_GL_REC_NAMES(gen, del)                                  \
  t.gen = [](GLsizei n, GLuint* out) { recGenNames(#gen, n, out); }; \
  t.del = [](GLsizei n, const GLuint* names) { recDeleteNames(#del, n, names); };
  // These replace the generic entries, which would leave the caller's array of names unwritten.
  ZIBS_GL_REC_NAMES(glGenTextures, glDeleteTextures)
  ZIBS_GL_REC_NAMES(glGenBuffers, glDeleteBuffers)
  ZIBS_GL_REC_NAMES(glGenFramebuffers, glDeleteFramebuffers)
  ZIBS_GL_REC_NAMES(glGenRenderbuffers, glDeleteRenderbuffers)
  ZIBS_GL_REC_NAMES(glGenFramebuffersOES, glDeleteFramebuffersOES)
  ZIBS_GL_REC_NAMES(glGenRenderbuffersOES, glDeleteRenderbuffersOES)
#undef ZIBS_GL_REC_NAMES
  return t;
}

RecordingGL::RecordingGL(int clientVersion, std::string extensions) : extensions_(std::move(extensions)) {
  table_ = makeTable();
  table_.version = clientVersion;
  table_.extensions = extensions_;
  // Entries of the other version and of unlisted extensions are absent, as on a real context.
  if (clientVersion == 1) {
// Nulls an entry instead of leaving a logging one, so code that tests a pointer, as ensureProgram
// does with glCreateProgram, sees it as missing.
#define ZIBS_GL_CLEAR(ret, name, params, args) table_.name = nullptr;
    ZIBS_GL_ES2(ZIBS_GL_CLEAR)
  } else {
    ZIBS_GL_ES1(ZIBS_GL_CLEAR)
    ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZIBS_GL_CLEAR)
    ZIBS_GL_OES_MATRIX_PALETTE(ZIBS_GL_CLEAR)
  }
  // Needs both version 1 and the listed extension. Here and below, a false flag goes with null
  // entries, so flag and pointers agree.
  table_.OES_framebuffer_object = clientVersion == 1 && table_.hasExtension("GL_OES_framebuffer_object");
  if (!table_.OES_framebuffer_object) {
    ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZIBS_GL_CLEAR)
  }
  table_.OES_matrix_palette = clientVersion == 1 && table_.hasExtension("GL_OES_matrix_palette");
  if (!table_.OES_matrix_palette) {
    ZIBS_GL_OES_MATRIX_PALETTE(ZIBS_GL_CLEAR)
  }
  table_.APPLE_framebuffer_multisample = table_.hasExtension("GL_APPLE_framebuffer_multisample");
  if (!table_.APPLE_framebuffer_multisample) {
    ZIBS_GL_APPLE_FRAMEBUFFER_MULTISAMPLE(ZIBS_GL_CLEAR)
  }
  table_.EXT_discard_framebuffer = table_.hasExtension("GL_EXT_discard_framebuffer");
  if (!table_.EXT_discard_framebuffer) {
    ZIBS_GL_EXT_DISCARD_FRAMEBUFFER(ZIBS_GL_CLEAR)
  }
#undef ZIBS_GL_CLEAR
  table_.EXT_texture_lod_bias = table_.hasExtension("GL_EXT_texture_lod_bias");
  table_.IMG_texture_compression_pvrtc = table_.hasExtension("GL_IMG_texture_compression_pvrtc");
  // Either of the two extension names turns this on.
  table_.AMD_compressed_ATC_texture = table_.hasExtension("GL_AMD_compressed_ATC_texture") ||
                                      table_.hasExtension("GL_ATI_texture_compression_atitc");
  table_.OES_rgb8_rgba8 = table_.hasExtension("GL_OES_rgb8_rgba8");

  // The previous recorder and table are kept for the destructor. The table is installed by
  // address, so this object must stay where it is until it is destroyed.
  previousRecorder_ = gActiveRecorder;
  gActiveRecorder = this;
  previousApi_ = setApi(&table_);
}

// Puts back what the constructor found. With nested recorders the inner one must go first, or a
// destroyed recorder could be made active again.
RecordingGL::~RecordingGL() {
  setApi(previousApi_);
  gActiveRecorder = previousRecorder_;
}

// The name must be followed by "(", so "glGenFramebuffers" doesn't match a line that starts
// "glGenFramebuffersOES(". Matches keep the order of the log.
std::vector<std::string> RecordingGL::callsTo(const std::string& name) const {
  std::vector<std::string> out;
  for (const auto& line : calls_)
    if (line.compare(0, name.size(), name) == 0 && line.size() > name.size() && line[name.size()] == '(')
      out.push_back(line);
  return out;
}

int RecordingGL::count(const std::string& name) const { return static_cast<int>(callsTo(name).size()); }

// Pass the version the recorder was built with, because its table has the other version's entries
// cleared.
RecordingContext::RecordingContext(int clientVersion, RecordingGL& recorder)
    : Context(clientVersion), recorder_(recorder) {
  api_ = recorder.table();
}

bool RecordingContext::makeCurrent() {
  becomeCurrent();
  return true;
}

bool RecordingContext::renderbufferStorageFromLayer() {
  recorder_.record(RecordingGL::format("renderbufferStorageFromLayer", layer_.width, layer_.height,
                                       layerInternalFormat()));
  // Scripts the layer's size as the renderbuffer's, so a later glGetRenderbufferParameteriv for
  // width or height answers with it, as after a real allocation.
  recorder_.setRenderbufferParameter(GL_RENDERBUFFER_WIDTH, layer_.width);
  recorder_.setRenderbufferParameter(GL_RENDERBUFFER_HEIGHT, layer_.height);
  // A fixed name that doesn't come from nextName().
  layerRenderbuffer_ = 1;
  return true;
}

// Nothing is shown: the call is logged and the frame counted in sink_, and it reports success.
bool RecordingContext::presentRenderbuffer() {
  recorder_.record("presentRenderbuffer()");
  sink_.countFrame();
  return true;
}

}  // namespace host::gl
