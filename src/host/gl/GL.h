#pragma once
// The GL dispatch table: every OpenGL ES entry point the graphics code uses, reached
// through one table per context. The graphics code never calls GL functions directly;
// it calls host::gl::api().glXxx(...), so a test can put the recording table in place.
//
// Core entry points of the context's version are filled from the GL libraries.
// Extension entry points are looked up (eglGetProcAddress) only after the context's
// extension string names the extension; otherwise they stay null, and callers check.
#include <GLES/gl.h>
#include <GLES/glext.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <string>

#include "host/gl/GLEntryPoints.h"

namespace host::gl {

struct Api {
#define ZIBS_GL_MEMBER(ret, name, params, args) ret(GL_APIENTRY* name) params = nullptr;
  ZIBS_GL_COMMON(ZIBS_GL_MEMBER)
  ZIBS_GL_ES1(ZIBS_GL_MEMBER)
  ZIBS_GL_ES2(ZIBS_GL_MEMBER)
  ZIBS_GL_OES_FRAMEBUFFER_OBJECT(ZIBS_GL_MEMBER)
  ZIBS_GL_APPLE_FRAMEBUFFER_MULTISAMPLE(ZIBS_GL_MEMBER)
  ZIBS_GL_EXT_DISCARD_FRAMEBUFFER(ZIBS_GL_MEMBER)
  ZIBS_GL_OES_MATRIX_PALETTE(ZIBS_GL_MEMBER)
#undef ZIBS_GL_MEMBER

  // The client version the table was filled for (1 or 2); 0 for a table of no context.
  int version = 0;
  // The context's extension string (space-separated names).
  std::string extensions;
  bool OES_framebuffer_object = false;
  bool APPLE_framebuffer_multisample = false;
  bool EXT_discard_framebuffer = false;
  bool OES_matrix_palette = false;
  bool EXT_texture_lod_bias = false;
  bool IMG_texture_compression_pvrtc = false;
  // GL_AMD_compressed_ATC_texture (or its older name GL_ATI_texture_compression_atitc).
  bool AMD_compressed_ATC_texture = false;
  bool OES_rgb8_rgba8 = false;

  // Whether the extension string names this extension (whole-word match).
  bool hasExtension(const char* name) const;
};

namespace detail {
inline const Api* gCurrentApi = nullptr;
}

// The table of the current context. Before any context or recorder is installed it is a
// table of harmless no-ops (queries answer 0), never null entries for core functions.
const Api& api();
// The installed table, or null when no context or recorder is installed. Inline, so code
// that only wraps GL calls needs no link to this library.
inline const Api* currentApi() { return detail::gCurrentApi; }
// Makes a table current; null restores the no-op table. Answers the previous one
// (null when it was the no-op table).
const Api* setApi(const Api* table);

// Fills a table for the context that is current on this thread, of client version 1 or
// 2: core entry points from the GL libraries, extension ones through eglGetProcAddress
// after checking the extension string. Answers false when no context is current.
bool loadApi(Api& table, int clientVersion);

// Whole-word search of a space-separated extension string.
bool extensionListed(const std::string& extensions, const char* name);

}  // namespace host::gl
