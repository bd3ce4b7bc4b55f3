/*
 * Turns a 32-bit feature mask into GLSL ES source text, compiles and links it, and keeps the
 * resulting program with its uniform locations. A request runs from useProgram to the map; on a
 * miss the two stages are generated, compiled, linked with fixed attribute locations and queried
 * for uniforms. The six 2D programs take the same path but live in slots of their own. Both stages
 * and the location query read the same mask, so their declared names must stay in step. A failed
 * build is kept as an entry with program 0 and reported through a process-wide counter and
 * handler.
 */
#include "render/ShaderCache.h"

#include <cstdio>
#include <mutex>

#include "render/GLES.h"

namespace {

using namespace shadermask;

std::string unitText(int u) { return std::to_string(u); }

// The leading units of a stage: from unit 0 while the stage's code is not 0.
int leadingTexCoordUnits(uint32_t mask) {
  // Counting stops at the first gap: mask 0x110 has code 1 on units 0 and 2 but 0 on unit 1, so
  // the answer is 1 and unit 2 is ignored.
  int n = 0;
  while (n < kUnits && texCoordCode(mask, n) != 0) ++n;
  return n;
}

// Decides how many textures the fragment stage samples. Each of these units also needs a
// texture-coordinate code, because the fragment code reads a v_TexCoord that the vertex stage
// writes only for units having one.
int leadingBlendUnits(uint32_t mask) {
  int n = 0;
  while (n < kUnits && blendCode(mask, n) != 0) ++n;
  return n;
}

// Units that both stages know, so the smaller of the two counts above; uniform locations are kept
// for these alone.
int leadingSampledUnits(uint32_t mask) {
  int n = 0;
  while (n < kUnits && blendCode(mask, n) != 0 && texCoordCode(mask, n) != 0) ++n;
  return n;
}

std::string joinPieces(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

// g_Fog.x is the depth where fog starts and g_Fog.y the depth where it is complete. With g_Fog =
// (10, 30) and v_Z = 15 the factor is (30 - 15) / 20 = 0.75, so three quarters of the colour
// remain. Alpha passes through unchanged.
const char* const kLinearFog =
    "uniform highp vec2 g_Fog;\nvarying float v_Z;\nuniform mediump vec3 g_FogColour;\nvec4 Fog(in vec4 "
    "colour)\n{\n"
    "\tfloat fog = clamp((g_Fog.y - v_Z) / (g_Fog.y - g_Fog.x), 0.0, 1.0);\n"
    "\treturn vec4(((1.0 - fog) * g_FogColour + fog * colour.rgb), colour.a);\n}\n";
// Here the factor falls off as exp(-density * depth): 1 at depth 0, nearing 0 far away. It defines
// the same Fog function as the linear text, so a source may contain only one of the two.
const char* const kExponentialFog =
    "uniform mediump float g_FogDensity;\nvarying float v_Z;\nuniform mediump vec3 g_FogColour;\n"
    "vec4 Fog(in vec4 colour)\n{\n\tfloat fog = clamp(exp(-g_FogDensity * v_Z), 0.0, 1.0);\n"
    "\treturn vec4(((1.0 - fog) * g_FogColour + fog * colour.rgb), colour.a);\n}\n";
// Uses the uniform, sampler and varying names of the generated sources, so the generated vertex
// stage links with it and getUniformLocations finds its uniforms.
const char* const kSubtractFragment =
    "precision highp float;\nuniform mediump vec4 g_UniformColour;\nuniform lowp sampler2D g_Texture0;\n"
    "varying highp vec2 v_TexCoord0;\nvoid main()\n{\n\tmediump vec4 colour = vec4(1.0, 1.0, 1.0, 1.0);\n"
    "\tmediump vec4 tcol0 = texture2D(g_Texture0, v_TexCoord0);\n"
    "\tcolour = vec4(tcol0.rgb - g_UniformColour.rgb, tcol0.a);\n\tgl_FragColor = colour;\n}\n";

// Combines the running colour with the texel of unit u. Code 1 adds, 2 blends towards the unit's
// environment colour by the texel, 3 lays the texel over by its alpha and keeps the old alpha, 4
// multiplies. Codes 5 to 7 replace the colour; 0 does not get here from the generator, since it
// ends the leading units.
std::string blendLine(uint32_t code, const std::string& u) {
  const std::string t = "tcol" + u;
  switch (code) {
    case 1:
      return "\tcolour = vec4((colour.rgb + " + t + ".rgb), colour.a * " + t + ".a);\n";
    case 2:
      return "\tcolour = vec4((colour.rgb * (vec3(1.0, 1.0, 1.0) - " + t + ".rgb) + g_TextureEnvColour" + u +
             " * " + t + ".rgb), colour.a * " + t + ".a);\n";
    case 3:
      return "\tcolour = vec4((colour.rgb * (1.0 - " + t + ".a) + " + t + ".a * " + t + ".rgb), colour.a);\n";
    case 4:
      return "\tcolour *= " + t + ";\n";
    default:
      return "\tcolour = " + t + ";\n";
  }
}

// Guards the handler and the counter below. It is not recursive, so no code may call back into the
// failure functions while holding it.
std::mutex gShaderFailureMutex;
ShaderCache::FailureHandler gShaderFailureHandler;
int gShaderFailures = 0;

std::string programInfoLog(GLuint program) {
  const auto& gl = host::gl::api();
  GLint length = 0;
  gl.glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
  // GL counts the terminating null in the length, hence the trimming of trailing nulls below. A
  // length of 0 gives an empty log.
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) gl.glGetProgramInfoLog(program, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

std::string shaderInfoLog(GLuint shader) {
  const auto& gl = host::gl::api();
  GLint length = 0;
  gl.glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
  std::string log(static_cast<size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) gl.glGetShaderInfoLog(shader, length, nullptr, log.data());
  while (!log.empty() && log.back() == '\0') log.pop_back();
  return log;
}

}  // namespace

// ---- ShaderGenerator

std::vector<std::string> ShaderGenerator::vertexSourcePieces(uint32_t mask) {
  // The order of the pieces matters: declarations first, then the opening of main, the assignments
  // and the closing brace.
  std::vector<std::string> p;
  const bool twoD = (mask & kPosition2D) != 0;
  p.push_back(twoD ? "uniform highp mat4 g_WorldViewProjection;\nattribute highp vec2 vs_Position;\n"
                   : "uniform highp mat4 g_WorldViewProjection;\nattribute highp vec3 vs_Position;\n");
  if (mask & kVertexColour)
    p.push_back("attribute mediump vec4 vs_Colour;\nvarying mediump vec4 v_Colour;\n");
  const int units = leadingTexCoordUnits(mask);
  std::string declarations;
  for (int u = 0; u < units; ++u) {
    const std::string n = unitText(u);
    // Code 2 declares three components; codes 1 and 3 both declare two. The varying has two in
    // either case, as only x and y survive the texture matrix.
    declarations +=
        texCoordCode(mask, u) == 2 ? "attribute highp vec3 vs_TexCoord" : "attribute highp vec2 vs_TexCoord";
    declarations +=
        n + ";\nuniform highp mat4 g_TextureTransform" + n + ";\nvarying highp vec2 v_TexCoord" + n + ";\n";
  }
  if (!declarations.empty()) p.push_back(declarations);
  // v_Z is declared and written only with fog, matching the fog texts of the fragment stage that
  // read it.
  if (fogCode(mask) != 0) p.push_back("varying highp float v_Z;\n");
  p.push_back("void main()\n{\n\thighp mat4 transform = g_WorldViewProjection;\n");
  p.push_back(twoD ? "\tgl_Position = transform * vec4(vs_Position, 0.0, 1.0);\n"
                   : "\tgl_Position = transform * vec4(vs_Position, 1.0);\n");
  if (mask & kVertexColour) p.push_back("\tv_Colour = vs_Colour;\n");
  for (int u = 0; u < units; ++u) {
    const std::string n = unitText(u);
    // Missing components are filled as z = 0 and w = 1, so the translation of the texture matrix
    // takes effect. There is no division by w afterwards.
    p.push_back("\tv_TexCoord" + n + " = (g_TextureTransform" + n + " * vec4(vs_TexCoord" + n +
                (texCoordCode(mask, u) == 2 ? ", 1)).xy;\n" : ", 0, 1)).xy;\n"));
  }
  // Clip-space w, not z: under an ordinary perspective projection it is the distance along the
  // view direction, which fog distances are measured in.
  if (fogCode(mask) != 0) p.push_back("\tv_Z = gl_Position.w;\n");
  p.push_back("}\n");
  return p;
}

std::vector<std::string> ShaderGenerator::fragmentSourcePieces(uint32_t mask) {
  std::vector<std::string> p;
  // Must come first: the fragment stage has no default float precision in GLSL ES 1.00, and the
  // fog texts declare floats without a qualifier.
  p.push_back("precision highp float;\n");
  if (mask & kAlphaTest) p.push_back("uniform lowp float g_AlphaThreshhold;\n");
  const uint32_t fog = fogCode(mask);
  if (fog == 1) p.push_back(kLinearFog);
  if (fog == 2) p.push_back(kExponentialFog);
  // Fog code 3 has no program of its own; it is generated as exponential fog, as every
  // code other than linear is looked up.
  if (fog == 3) p.push_back(kExponentialFog);
  const int units = leadingBlendUnits(mask);
  std::string declarations;
  for (int u = 0; u < units; ++u) {
    const std::string n = unitText(u);
    declarations += "uniform lowp sampler2D g_Texture" + n + ";\nvarying highp vec2 v_TexCoord" + n + ";\n";
    if (blendCode(mask, u) == 2) declarations += "uniform mediump vec3 g_TextureEnvColour" + n + ";\n";
  }
  if (!declarations.empty()) p.push_back(declarations);
  if (mask & kVertexColour) p.push_back("varying mediump vec4 v_Colour;\n");
  // The colour starts as white, so the multiplications below leave exactly the vertex colour, the
  // constant colour or their product, and white when neither bit is set.
  p.push_back(mask & kUniformColour ? "uniform mediump vec4 g_UniformColour;\nvoid main()\n{\n\tmediump vec4 "
                                      "colour = vec4(1.0, 1.0, 1.0, 1.0);\n"
                                    : "void main()\n{\n\tmediump vec4 colour = vec4(1.0, 1.0, 1.0, 1.0);\n");
  if (mask & kVertexColour) p.push_back("\tcolour *= v_Colour;\n");
  if (mask & kUniformColour) p.push_back("\tcolour *= g_UniformColour;\n");
  // Units run in ascending order and each takes the result of the one before, so a replacing unit
  // discards everything computed earlier.
  for (int u = 0; u < units; ++u) {
    const std::string n = unitText(u);
    // The bias of -.3 shifts the choice of mipmap level towards the more detailed one.
    p.push_back("\tmediump vec4 tcol" + n + " = texture2D(g_Texture" + n + ", v_TexCoord" + n + ", -.3);\n" +
                blendLine(blendCode(mask, u), n));
  }
  if (fog != 0) p.push_back("\tcolour = Fog(colour);\n");
  // Tested last, on the alpha after all texture units; fog does not alter alpha, so it cannot
  // change the outcome.
  if (mask & kAlphaTest) p.push_back("\tif (colour.a < g_AlphaThreshhold)\n\t\tdiscard;\n");
  p.push_back("\tgl_FragColor = colour;\n}\n");
  return p;
}

std::string ShaderGenerator::vertexSource(uint32_t mask) { return joinPieces(vertexSourcePieces(mask)); }
std::string ShaderGenerator::fragmentSource(uint32_t mask) { return joinPieces(fragmentSourcePieces(mask)); }
const char* ShaderGenerator::subtractFragmentSource() { return kSubtractFragment; }

GLuint ShaderGenerator::buildShader(GLenum stage, const std::vector<std::string>& pieces) {
  const auto& gl = host::gl::api();
  const GLuint shader = gl.glCreateShader(stage);
  // These pointers refer into the strings of pieces, which must stay alive and unchanged until
  // glShaderSource has copied the text. The null length array tells GL that each piece is
  // null-terminated.
  std::vector<const GLchar*> texts;
  texts.reserve(pieces.size());
  for (const auto& piece : pieces) texts.push_back(piece.c_str());
  gl.glShaderSource(shader, static_cast<GLsizei>(texts.size()), texts.data(), nullptr);
  return compile(stage, shader, joinPieces(pieces)) ? shader : 0;
}

GLuint ShaderGenerator::buildVertexShader(uint32_t mask) {
  return buildShader(GL_VERTEX_SHADER, vertexSourcePieces(mask));
}

GLuint ShaderGenerator::buildFragmentShader(uint32_t mask) {
  return buildShader(GL_FRAGMENT_SHADER, fragmentSourcePieces(mask));
}

// On failure the shader is deleted here, so the caller must drop its name; buildShader does so by
// answering 0.
bool ShaderGenerator::compile(GLenum /*stage*/, GLuint shader, const std::string& source) {
  const auto& gl = host::gl::api();
  gl.glCompileShader(shader);
  GLint status = GL_FALSE;
  gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
  if (status == GL_TRUE) return true;
  // A failure with no log is still a failure: the shader cannot be used either way.
  const std::string log = shaderInfoLog(shader);
  std::printf("Shader compilation error!\n%s", log.c_str());
  std::printf("SOURCE ==>\n%s", source.c_str());
  std::fflush(stdout);
  gl.glDeleteShader(shader);
  ShaderCache::reportFailure("compile", log, source);
  return false;
}

// ---- ShaderCache

ShaderCache* ShaderCache::getInstance() {
  // Created on the first call and never deleted, so no destructor runs at process exit, when the
  // GL context may already be gone.
  static ShaderCache* cache = new ShaderCache();
  return cache;
}

// A null device is ignored and the previous one stays. The serial, not the pointer, decides
// whether programs survive: another device object with the same serial replaces the pointer and
// keeps the cache.
void ShaderCache::setDevice(GLES2* device) {
  if (!device) return;
  if (device_ == device && deviceSerial_ == device->serial()) return;
  // Serial 0 means that no device has been set yet, so the first one does not clear anything.
  if (deviceSerial_ != 0 && deviceSerial_ != device->serial()) forgetPrograms();
  device_ = device;
  deviceSerial_ = device->serial();
}

// Frees only the records and makes no GL calls, because the program names belonged to the old
// context. Every ShaderProgram pointer handed out earlier dangles after this.
void ShaderCache::forgetPrograms() {
  programs_.clear();
  for (auto& p : programs2D_) p.reset();
  currentMask_ = -1;
  currentProgram_ = nullptr;
}

ShaderProgram* ShaderCache::useProgram(uint32_t mask) {
  // The current mask is 64 bits wide so that -1 can mean "none" without matching any 32-bit mask,
  // 0xFFFFFFFF included.
  if (currentMask_ != static_cast<int64_t>(mask)) {
    currentProgram_ = findOrCreateProgram(mask);
    currentMask_ = mask;
  }
  // The device is told even when the mask has not changed; only the map look-up is saved.
  if (device_ && currentProgram_) device_->useProgram(currentProgram_->program);
  return currentProgram_;
}

// The map owns the result. A program that failed to build is stored as well, so a bad mask is not
// compiled and reported again on every draw.
ShaderProgram* ShaderCache::findOrCreateProgram(uint32_t mask) {
  ++lookups_;
  auto it = programs_.find(mask);
  if (it != programs_.end()) return it->second.get();
  ShaderProgram* program = createProgram(mask);
  programs_[mask].reset(program);
  return program;
}

// Never answers null; success shows in the program field being non-zero. The caller takes
// ownership of the record.
ShaderProgram* ShaderCache::createProgram(uint32_t mask) {
  const GLuint vs = ShaderGenerator::buildVertexShader(mask);
  const GLuint fs = ShaderGenerator::buildFragmentShader(mask);
  auto* program = new ShaderProgram();
  program->mask = mask;
  program->program = (vs && fs) ? link(vs, fs, mask) : 0;
  if (!program->program) {
    const auto& gl = host::gl::api();
    if (vs) gl.glDeleteShader(vs);
    if (fs) gl.glDeleteShader(fs);
  }
  // Called for a failed program too, where it leaves every location at -1.
  getUniformLocations(*program, mask);
  return program;
}

uint32_t ShaderCache::mask2D(int index) {
  // For example 0x41010 is texture-coordinate code 1 and blend code 4 on unit 0 plus the constant
  // colour: a texture multiplied by a colour. 0x50018 has blend code 5, which replaces, and
  // two-component positions.
  static constexpr uint32_t kMasks[6] = {0x1000, 0x41010, 0x51010, 0x50010, 0x1008, 0x50018};
  return index >= 0 && index < 6 ? kMasks[index] : kMasks[0];
}

ShaderProgram* ShaderCache::get2DProgram(int index) {
  if (index < 0 || index > 5) index = 0;
  // Kept apart from the map because slot 2 pairs its mask with another fragment source: the same
  // mask 0x51010 through useProgram gives the generated replacing program instead.
  auto& slot = programs2D_[index];
  if (!slot) {
    const uint32_t mask = mask2D(index);
    if (index == 2) {
      const GLuint vs = ShaderGenerator::buildVertexShader(mask);
      const GLuint fs = ShaderGenerator::buildShader(GL_FRAGMENT_SHADER, {kSubtractFragment});
      slot = std::make_unique<ShaderProgram>();
      slot->mask = mask;
      slot->program = (vs && fs) ? link(vs, fs, mask) : 0;
      // link deletes both shaders itself whether or not it succeeds, so only the survivor of a
      // half-compiled pair is left to delete here.
      if (!(vs && fs)) {
        if (vs) host::gl::api().glDeleteShader(vs);
        if (fs) host::gl::api().glDeleteShader(fs);
      }
      getUniformLocations(*slot, mask);
    } else {
      slot.reset(createProgram(mask));
    }
  }
  // The caller is expected to select this program itself, so the remembered mask would no longer
  // describe what GL has bound; the next useProgram looks its mask up afresh.
  resetCurrentProgram();
  return slot.get();
}

// Locations are the same in every program: 0 position, 2 colour, 5 + u texture coordinates, so
// unit 1 is at 6. Vertex pointers set up for one program therefore fit the next.
void ShaderCache::bindAttributes(GLuint program, uint32_t mask) {
  const auto& gl = host::gl::api();
  gl.glBindAttribLocation(program, 0, "vs_Position");
  if (mask & kVertexColour) gl.glBindAttribLocation(program, 2, "vs_Colour");
  char name[1024];
  for (int u = 0; u < kUnits && texCoordCode(mask, u) != 0; ++u) {
    std::snprintf(name, sizeof name, "vs_TexCoord%u", static_cast<unsigned>(u));
    gl.glBindAttribLocation(program, static_cast<GLuint>(5 + u), name);
  }
}

GLuint ShaderCache::link(GLuint vertexShader, GLuint fragmentShader, uint32_t mask) {
  const auto& gl = host::gl::api();
  const GLuint program = gl.glCreateProgram();
  gl.glAttachShader(program, vertexShader);
  gl.glAttachShader(program, fragmentShader);
  // Must precede glLinkProgram, as attribute bindings take effect only at the next link.
  bindAttributes(program, mask);
  gl.glLinkProgram(program);
  GLint status = GL_FALSE;
  gl.glGetProgramiv(program, GL_LINK_STATUS, &status);
  if (status != GL_TRUE) {
    const std::string log = programInfoLog(program);
    std::printf("Shader linkage error!\n%s", log.c_str());
    std::fflush(stdout);
    gl.glDeleteProgram(program);
    gl.glDeleteShader(vertexShader);
    gl.glDeleteShader(fragmentShader);
    reportFailure("link", log, ShaderGenerator::vertexSource(mask) + ShaderGenerator::fragmentSource(mask));
    return 0;
  }
  gl.glValidateProgram(program);
  // Attached shaders live as long as the program.
  gl.glDeleteShader(vertexShader);
  gl.glDeleteShader(fragmentShader);
  return program;
}

void ShaderCache::getUniformLocations(ShaderProgram& program, uint32_t mask) {
  program.worldViewProjection = program.world = program.uniformColour = -1;
  program.alphaThreshold = program.fogColour = program.fogParameter = -1;
  // Three slots per unit, as ShaderProgram::location reads them: the texture matrix of unit 1 is
  // at 1 * 3 + 1 = 4. Slots not filled below stay -1, a location GL silently ignores when a
  // uniform is set.
  program.textureLocations.assign(static_cast<size_t>(leadingSampledUnits(mask)) * 3, -1);
  if (!program.program) return;
  const auto& gl = host::gl::api();
  const GLuint p = program.program;
  program.worldViewProjection = gl.glGetUniformLocation(p, "g_WorldViewProjection");
  char name[1024];
  for (int u = 0; u < leadingSampledUnits(mask); ++u) {
    const size_t base = static_cast<size_t>(u) * 3;
    std::snprintf(name, sizeof name, "g_Texture%u", static_cast<unsigned>(u));
    program.textureLocations[base] = gl.glGetUniformLocation(p, name);
    std::snprintf(name, sizeof name, "g_TextureTransform%u", static_cast<unsigned>(u));
    program.textureLocations[base + 1] = gl.glGetUniformLocation(p, name);
    if (blendCode(mask, u) == 2) {
      std::snprintf(name, sizeof name, "g_TextureEnvColour%u", static_cast<unsigned>(u));
      program.textureLocations[base + 2] = gl.glGetUniformLocation(p, name);
    }
  }
  if (mask & kAlphaTest) program.alphaThreshold = gl.glGetUniformLocation(p, "g_AlphaThreshhold");
  if (fogCode(mask) != 0) {
    program.fogColour = gl.glGetUniformLocation(p, "g_FogColour");
    // Any code but 1 asks for the density, matching the generator, which emits exponential fog for
    // codes 2 and 3.
    program.fogParameter = gl.glGetUniformLocation(p, fogCode(mask) == 1 ? "g_Fog" : "g_FogDensity");
  }
  if (mask & kUniformColour) program.uniformColour = gl.glGetUniformLocation(p, "g_UniformColour");
}

int ShaderCache::failureCount() {
  std::lock_guard<std::mutex> lock(gShaderFailureMutex);
  return gShaderFailures;
}

// An empty handler turns the callback off; counting goes on regardless.
void ShaderCache::setFailureHandler(FailureHandler handler) {
  std::lock_guard<std::mutex> lock(gShaderFailureMutex);
  gShaderFailureHandler = std::move(handler);
}

void ShaderCache::reportFailure(const char* what, const std::string& log, const std::string& source) {
  FailureHandler handler;
  {
    std::lock_guard<std::mutex> lock(gShaderFailureMutex);
    ++gShaderFailures;
    // Copied under the lock and called after it is released, so a handler may itself call
    // failureCount or setFailureHandler without deadlocking.
    handler = gShaderFailureHandler;
  }
  if (handler) handler(what, log, source);
}
