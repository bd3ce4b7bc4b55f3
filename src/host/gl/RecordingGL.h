#pragma once
// A GL that records: the dispatch table for unit tests. Every call is logged with its
// arguments as one line, e.g. "glBlendFunc(1, 771)" (integers in decimal, floats with
// %g, pointers as "ptr" or "null"; name arrays of glGen*/glDelete* listed as "[1, 2]").
// Queries answer scripted values: glGet{Integer,Float,Boolean}v by parameter name,
// glIsEnabled by capability, glCheckFramebufferStatus, glGetError (a queue), glGetString,
// glGetRenderbufferParameteriv, glGetShaderiv, glGetProgramiv; glGen*, glCreateShader and
// glCreateProgram hand out names 1, 2, 3, ... Nothing is drawn.
//
// Constructing a recorder makes its table current (host::gl::setApi); destroying it
// puts the previous table back. One recorder is active at a time.
#include <cstdio>
#include <deque>
#include <map>
#include <string>
#include <type_traits>
#include <vector>

#include "host/gl/Context.h"
#include "host/gl/GL.h"

namespace host::gl {

class RecordingGL {
 public:
  static constexpr const char* kDefaultExtensions =
      "GL_OES_framebuffer_object GL_EXT_discard_framebuffer GL_APPLE_framebuffer_multisample";

  // A recorder posing as a context of the client version with that extension string:
  // extension entry points are present only when the string names their extension.
  explicit RecordingGL(int clientVersion = 2, std::string extensions = kDefaultExtensions);
  ~RecordingGL();
  RecordingGL(const RecordingGL&) = delete;
  RecordingGL& operator=(const RecordingGL&) = delete;

  const Api& table() const { return table_; }

  // The log.
  const std::vector<std::string>& calls() const { return calls_; }
  // The logged lines of one entry point, in order.
  std::vector<std::string> callsTo(const std::string& name) const;
  int count(const std::string& name) const;
  void clear() { calls_.clear(); }

  // Scripted answers. Unscripted queries answer 0 (GL_FRAMEBUFFER_COMPLETE for the
  // status, GL_NO_ERROR for errors, GL_TRUE for compile and link status).
  void setInteger(GLenum pname, std::vector<GLint> values) { integers_[pname] = std::move(values); }
  void setFloat(GLenum pname, std::vector<GLfloat> values) { floats_[pname] = std::move(values); }
  void setEnabled(GLenum cap, GLboolean enabled) { enabled_[cap] = enabled; }
  void setFramebufferStatus(GLenum status) { framebufferStatus_ = status; }
  void pushError(GLenum error) { errors_.push_back(error); }
  size_t pendingErrors() const { return errors_.size(); }
  void setRenderbufferParameter(GLenum pname, GLint value) { renderbufferParameters_[pname] = value; }
  void setShaderParameter(GLenum pname, GLint value) { shaderParameters_[pname] = value; }
  void setProgramParameter(GLenum pname, GLint value) { programParameters_[pname] = value; }
  void setLocation(const std::string& name, GLint location) { locations_[name] = location; }

  // The log line of a call, for building expectations.
  template <class... A>
  static std::string format(const char* name, A... args) {
    std::string line = name;
    line += '(';
    bool first = true;
    ((appendArg(line, args, first)), ...);
    (void)first;
    line += ')';
    return line;
  }

  // A table whose entries log to the active recorder (no-ops when none is active).
  static Api makeTable();
  static RecordingGL* active();

  // Used by the table's entries.
  void record(std::string line) { calls_.push_back(std::move(line)); }
  GLuint nextName() { return nextName_++; }
  std::string extensions_;
  std::map<GLenum, std::vector<GLint>> integers_;
  std::map<GLenum, std::vector<GLfloat>> floats_;
  std::map<GLenum, GLboolean> enabled_;
  GLenum framebufferStatus_ = GL_FRAMEBUFFER_COMPLETE;
  std::deque<GLenum> errors_;
  std::map<GLenum, GLint> renderbufferParameters_;
  std::map<GLenum, GLint> shaderParameters_;
  std::map<GLenum, GLint> programParameters_;
  std::map<std::string, GLint> locations_;

 private:
  template <class T>
  static void appendArg(std::string& line, T value, bool& first) {
    if (!first) line += ", ";
    first = false;
    char buffer[64];
    if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>) {
      line += value ? "ptr" : "null";
      return;
    } else if constexpr (std::is_floating_point_v<T>) {
      std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(value));
    } else if constexpr (std::is_signed_v<T>) {
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(value));
    } else {
      std::snprintf(buffer, sizeof buffer, "%llu", static_cast<unsigned long long>(value));
    }
    line += buffer;
  }

  Api table_;
  const Api* previousApi_ = nullptr;
  RecordingGL* previousRecorder_ = nullptr;
  std::vector<std::string> calls_;
  GLuint nextName_ = 1;
};

// A context over the active recorder, for tests of code that makes its own context
// (install with Context::setFactory). Making it current installs the recorder's table;
// the layer's storage and present are logged as "renderbufferStorageFromLayer(w, h,
// format)" and "presentRenderbuffer()", and the storage answers the layer's size to
// glGetRenderbufferParameteriv.
class RecordingContext : public Context {
 public:
  RecordingContext(int clientVersion, RecordingGL& recorder);
  bool makeCurrent() override;
  bool renderbufferStorageFromLayer() override;
  bool presentRenderbuffer() override;

 private:
  RecordingGL& recorder_;
};

}  // namespace host::gl
