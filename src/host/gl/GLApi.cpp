/*
 * Fills, installs and hands out the GL dispatch tables. loadApi fills a table from the context
 * current on the thread but does not install it; setApi does that, and api() then returns it. The
 * installed table is one process-wide pointer, with a recording table standing in while it is
 * null.
 */
#include <EGL/egl.h>

#include <cstring>

#include "host/foundation/Log.h"
#include "host/gl/GL.h"
#include "host/gl/RecordingGL.h"

namespace host::gl {

namespace {

// Built once, on first use, and kept for the life of the process.
const Api& noContextApi() {
  // The recording table answers harmlessly when no recorder is active.
  static const Api table = RecordingGL::makeTable();
  return table;
}

template <class Fn>
void lookUp(Fn& slot, const char* name) {
  slot = reinterpret_cast<Fn>(eglGetProcAddress(name));
}

}  // namespace

// A match counts only between spaces or the string's ends: GL_EXT_texture is not found inside
// GL_EXT_texture_lod_bias, and the search goes on after it.
bool extensionListed(const std::string& extensions, const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0) return false;
  size_t pos = 0;
  while ((pos = extensions.find(name, pos)) != std::string::npos) {
    const bool startOk = pos == 0 || extensions[pos - 1] == ' ';
    const size_t end = pos + length;
    const bool endOk = end == extensions.size() || extensions[end] == ' ';
    if (startOk && endOk) return true;
    pos = end;
  }
  return false;
}

bool Api::hasExtension(const char* name) const { return extensionListed(extensions, name); }

const Api& api() { return detail::gCurrentApi ? *detail::gCurrentApi : noContextApi(); }

// Only the pointer is kept, so the table must outlive its time as current. Passing the returned
// value back restores the earlier state.
const Api* setApi(const Api* table) {
  const Api* previous = detail::gCurrentApi;
  detail::gCurrentApi = table;
  return previous;
}

bool loadApi(Api& table, int clientVersion) {
  if (eglGetCurrentContext() == EGL_NO_CONTEXT) {
    ZLOG_ERROR("gl: loadApi without a current context");
    return false;
  }
  // Clears entries and flags left from an earlier fill, so extensions this context lacks stay null
  // and false.
  table = Api{};
  table.version = clientVersion;
#define ZIBS_GL_CORE(ret, name, params, args) table.name = &::name;
  ZIBS_GL_COMMON(ZIBS_GL_CORE)
  if (clientVersion == 1) {
    ZIBS_GL_ES1(ZIBS_GL_CORE)
  } else {
    ZIBS_GL_ES2(ZIBS_GL_CORE)
  }
#undef ZIBS_GL_CORE

  // Needs the core entries filled above; a null answer is treated as no extensions.
  const GLubyte* ext = table.glGetString(GL_EXTENSIONS);
  table.extensions = ext ? reinterpret_cast<const char*>(ext) : "";

#define ZIBS_GL_EXT(ret, name, params, args) lookUp(table.name, #name);
  // Limited to version 1 because ES 2.0 has framebuffer objects in its core list.
  if (clientVersion == 1 && table.hasExtension("GL_OES_framebuffer_object")) {
    table.OES_framebuffer_object = true;
    ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZIBS_GL_EXT)
  }
  if (clientVersion == 1 && table.hasExtension("GL_OES_matrix_palette")) {
    table.OES_matrix_palette = true;
    ZIBS_GL_OES_MATRIX_PALETTE(ZIBS_GL_EXT)
  }
  if (table.hasExtension("GL_APPLE_framebuffer_multisample")) {
    table.APPLE_framebuffer_multisample = true;
    ZIBS_GL_APPLE_FRAMEBUFFER_MULTISAMPLE(ZIBS_GL_EXT)
  }
  if (table.hasExtension("GL_EXT_discard_framebuffer")) {
    table.EXT_discard_framebuffer = true;
    ZIBS_GL_EXT_DISCARD_FRAMEBUFFER(ZIBS_GL_EXT)
  }
#undef ZIBS_GL_EXT
  table.EXT_texture_lod_bias = table.hasExtension("GL_EXT_texture_lod_bias");
  table.IMG_texture_compression_pvrtc = table.hasExtension("GL_IMG_texture_compression_pvrtc");
  // Either name sets the same flag.
  table.AMD_compressed_ATC_texture = table.hasExtension("GL_AMD_compressed_ATC_texture") ||
                                     table.hasExtension("GL_ATI_texture_compression_atitc");
  table.OES_rgb8_rgba8 = table.hasExtension("GL_OES_rgb8_rgba8");
  return true;
}

}  // namespace host::gl
