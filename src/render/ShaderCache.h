#pragma once
// Generated GLSL ES programs for OpenGL ES 2.0. No shader files exist: the vertex and
// fragment sources of a program are generated from a 32-bit feature mask (which vertex
// inputs, texture units, blend functions, fog, alpha test and constant colour a draw
// needs), compiled and linked on first use and kept for the life of the context in a
// cache keyed by the mask. The 2D back-end takes six fixed programs from the same cache.
// Main thread only, with the GL context current.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/gl/GL.h"

class GLES2;

// Bits of the feature mask.
namespace shadermask {
constexpr uint32_t kLit = 0x1;  // reserved; no caller sets it
constexpr uint32_t kVertexColour = 0x2;
constexpr uint32_t kGpuSkinning = 0x4;  // reserved; no caller sets it
constexpr uint32_t kPosition2D = 0x8;
constexpr uint32_t kUniformColour = 0x1000;
constexpr uint32_t kAlphaTest = 0x2000;
constexpr uint32_t kFogLinear = 0x4000;
constexpr uint32_t kFogExponential = 0x8000;
constexpr int kUnits = 4;

// Texture-coordinate code of a unit: 0 none, 1 two components, 2 three (3 reads as 1).
inline uint32_t texCoordCode(uint32_t mask, int unit) { return (mask >> (4 + 2 * unit)) & 3u; }
inline uint32_t blendCode(uint32_t mask, int unit) { return (mask >> (16 + 3 * unit)) & 7u; }
inline uint32_t fogCode(uint32_t mask) { return (mask >> 14) & 3u; }
inline uint32_t withTexCoordCode(uint32_t mask, int unit, uint32_t code) {
  return (mask & ~(3u << (4 + 2 * unit))) | ((code & 3u) << (4 + 2 * unit));
}
inline uint32_t withBlendCode(uint32_t mask, int unit, uint32_t code) {
  return (mask & ~(7u << (16 + 3 * unit))) | ((code & 7u) << (16 + 3 * unit));
}
}  // namespace shadermask

// One linked program; owned by the cache.
struct ShaderProgram {
  GLuint program = 0;  // 0 when compiling or linking failed
  uint32_t mask = 0;
  GLint worldViewProjection = -1;
  GLint world = -1;  // reserved for lit programs
  GLint uniformColour = -1;
  GLint alphaThreshold = -1;
  GLint fogColour = -1;
  GLint fogParameter = -1;  // g_Fog (linear) or g_FogDensity (exponential)
  // Per leading unit: sampler, texture matrix, environment colour.
  std::vector<GLint> textureLocations;
  // What the renderers last sent to this program: samplers once, and the values of the
  // vector and scalar uniforms by location, so an unchanged value never reaches GL again.
  bool samplersSet = false;
  std::map<GLint, std::array<float, 4>> uniformValues;
  // Stores the value; answers whether it differs from the one the program holds.
  bool storeUniform(GLint location, int count, const float* values) {
    std::array<float, 4> v{0, 0, 0, 0};
    for (int i = 0; i < count && i < 4; ++i) v[static_cast<size_t>(i)] = values[i];
    auto it = uniformValues.find(location);
    if (it != uniformValues.end() && it->second == v) return false;
    uniformValues[location] = v;
    return true;
  }

  GLint sampler(int unit) const { return location(unit, 0); }
  GLint textureTransform(int unit) const { return location(unit, 1); }
  GLint textureEnvColour(int unit) const { return location(unit, 2); }

 private:
  GLint location(int unit, int which) const {
    const size_t i = static_cast<size_t>(unit) * 3 + static_cast<size_t>(which);
    return unit >= 0 && i < textureLocations.size() ? textureLocations[i] : -1;
  }
};

class ShaderGenerator {
 public:
  // The generated sources, as the pieces that are handed to GL.
  static std::vector<std::string> vertexSourcePieces(uint32_t mask);
  static std::vector<std::string> fragmentSourcePieces(uint32_t mask);
  static std::string vertexSource(uint32_t mask);
  static std::string fragmentSource(uint32_t mask);
  // The fixed fragment source of 2D program 2 (texel minus the constant colour).
  static const char* subtractFragmentSource();

  // Create, source and compile a shader of the stage; answers its name, or 0 when it did
  // not compile (reported, and the shader deleted).
  static GLuint buildVertexShader(uint32_t mask);
  static GLuint buildFragmentShader(uint32_t mask);
  static GLuint buildShader(GLenum stage, const std::vector<std::string>& pieces);
  static bool compile(GLenum stage, GLuint shader, const std::string& source);
};

class ShaderCache {
 public:
  // Called with the failing stage ("compile" or "link"), the driver's log and the source
  // (empty for a link) for every failure, after the report on the standard output.
  using FailureHandler =
      std::function<void(const char* what, const std::string& log, const std::string& source)>;

  static ShaderCache* getInstance();
  // Makes the cache serve the device's context. A device of another context than the one
  // the cached programs were made for empties the cache (the programs died with it).
  void setDevice(GLES2* device);
  GLES2* getDevice() const { return device_; }

  // Selects the program of the mask (generating it on first use) and makes it current.
  ShaderProgram* useProgram(uint32_t mask);
  ShaderProgram* findOrCreateProgram(uint32_t mask);
  ShaderProgram* createProgram(uint32_t mask);
  void resetCurrentProgram() { currentMask_ = -1; }
  // Fixed 2D program 0 to 5; forgets the current mask, does not make it current.
  ShaderProgram* get2DProgram(int index);
  static uint32_t mask2D(int index);

  GLuint link(GLuint vertexShader, GLuint fragmentShader, uint32_t mask);
  static void bindAttributes(GLuint program, uint32_t mask);
  static void getUniformLocations(ShaderProgram& program, uint32_t mask);

  int64_t getCurrentMask() const { return currentMask_; }
  ShaderProgram* getCurrentProgram() const { return currentProgram_; }
  size_t programCount() const { return programs_.size(); }
  // Map look-ups made by useProgram (for checking that a repeated mask is not looked up).
  int64_t lookups() const { return lookups_; }

  // Failures since the process started.
  static int failureCount();
  static void setFailureHandler(FailureHandler handler);
  static void reportFailure(const char* what, const std::string& log, const std::string& source);

 private:
  ShaderCache() = default;
  void forgetPrograms();

  std::map<uint32_t, std::unique_ptr<ShaderProgram>> programs_;
  int64_t currentMask_ = -1;
  ShaderProgram* currentProgram_ = nullptr;
  GLES2* device_ = nullptr;
  uint64_t deviceSerial_ = 0;
  std::unique_ptr<ShaderProgram> programs2D_[6];
  int64_t lookups_ = 0;
};
