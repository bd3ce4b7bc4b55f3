// The generated GLSL ES programs: their sources for chosen masks, the cache's look-ups and
// failure handling over the recording GL, and every program the renderers can ask for
// compiled and linked on Mesa.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ShaderGuard.h"
#include "host/gl/Context.h"
#include "host/gl/RecordingGL.h"
#include "render/GLES2Device.h"
#include "render/ShaderCache.h"

namespace shader_cache_test {

using namespace shadermask;

bool contains(const std::string& text, const std::string& piece) {
  return text.find(piece) != std::string::npos;
}

// A mask with unit u's texture-coordinate and blend codes.
uint32_t withUnit(uint32_t mask, int u, uint32_t texCoord, uint32_t blend) {
  return withBlendCode(withTexCoordCode(mask, u, texCoord), u, blend);
}

// Both sources are compared whole, so a change to a space, a tab or the order of declarations
// fails here. The other generator tests look only for pieces of the text.
TEST(ShaderGenerator, ConstantColourProgram) {
  const std::string vs = ShaderGenerator::vertexSource(0x1000);
  const std::string fs = ShaderGenerator::fragmentSource(0x1000);
  EXPECT_EQ(vs,
            "uniform highp mat4 g_WorldViewProjection;\nattribute highp vec3 vs_Position;\nvoid main()\n{\n"
            "\thighp mat4 transform = g_WorldViewProjection;\n\tgl_Position = transform * vec4(vs_Position, "
            "1.0);\n}\n");
  EXPECT_EQ(fs,
            "precision highp float;\nuniform mediump vec4 g_UniformColour;\nvoid main()\n{\n"
            "\tmediump vec4 colour = vec4(1.0, 1.0, 1.0, 1.0);\n\tcolour *= g_UniformColour;\n"
            "\tgl_FragColor = colour;\n}\n");
}

// A unit counts only when the units before it have coordinates too: with unit 0 empty, unit 1's
// codes add nothing to either source.
TEST(ShaderGenerator, TextureUnitsAreLeading) {
  struct Case {
    const char* what;
    uint32_t mask;
    std::vector<std::string> vertexHas, vertexLacks, fragmentHas, fragmentLacks;
  };
  const uint32_t base = kUniformColour;
  // Between them the rows show what each blend code does to the colour so far: 1 adds the texel, 2
  // brings in the environment colour, 3 weights the texel by its own alpha, 4 multiplies and 5
  // replaces. Two-component coordinates are padded with 0 and 1, three-component ones with 1
  // alone.
  const Case cases[] = {
      {"unit 1 without unit 0", withUnit(base, 1, 1, 4), {}, {"vs_TexCoord"}, {}, {"texture2D", "g_Texture"}},
      {"three-component coordinates",
       withUnit(base, 0, 2, 4),
       {"attribute highp vec3 vs_TexCoord0;", "vec4(vs_TexCoord0, 1)).xy;"},
       {"vs_TexCoord1"},
       {"\tcolour *= tcol0;\n", "texture2D(g_Texture0, v_TexCoord0, -.3)"},
       {}},
      {"code 3 reads as two components",
       withUnit(base, 0, 3, 5),
       {"attribute highp vec2 vs_TexCoord0;", "vec4(vs_TexCoord0, 0, 1)).xy;"},
       {},
       {"\tcolour = tcol0;\n"},
       {}},
      {"blend code 2 takes the environment colour",
       withUnit(withUnit(base, 0, 1, 2), 1, 1, 3),
       {"vs_TexCoord1"},
       {},
       {"uniform mediump vec3 g_TextureEnvColour0;", "g_TextureEnvColour0 * tcol0.rgb",
        "tcol1.a * tcol1.rgb"},
       {"g_TextureEnvColour1"}},
      {"linear fog, alpha test and vertex colour",
       withUnit(base | kFogLinear | kAlphaTest | kVertexColour, 0, 1, 1),
       {"varying highp float v_Z;", "\tv_Z = gl_Position.w;\n", "\tv_Colour = vs_Colour;\n"},
       {},
       {"uniform highp vec2 g_Fog;",
        "\tcolour = Fog(colour);\n\tif (colour.a < g_AlphaThreshhold)\n\t\tdiscard;\n",
        "\tcolour *= v_Colour;\n\tcolour *= g_UniformColour;\n"},
       {"g_FogDensity"}},
      {"exponential fog", base | kFogExponential, {"v_Z"}, {}, {"exp(-g_FogDensity * v_Z)"}, {"g_Fog;"}},
      {"blend code 1 adds the texel's colour and multiplies its alpha",
       withUnit(base, 0, 1, 1),
       {},
       {},
       {"\tcolour = vec4((colour.rgb + tcol0.rgb), colour.a * tcol0.a);\n"},
       {}},
  };
  for (const Case& c : cases) {
    const std::string vs = ShaderGenerator::vertexSource(c.mask),
                      fs = ShaderGenerator::fragmentSource(c.mask);
    for (const auto& s : c.vertexHas)
      EXPECT_TRUE(contains(vs, s)) << c.what << ": vertex lacks " << s << "\n" << vs;
    for (const auto& s : c.vertexLacks) EXPECT_FALSE(contains(vs, s)) << c.what << ": vertex has " << s;
    for (const auto& s : c.fragmentHas)
      EXPECT_TRUE(contains(fs, s)) << c.what << ": fragment lacks " << s << "\n" << fs;
    // Absent pieces need enough punctuation to be exact. The exponential fog row looks for
    // "g_Fog;" because a bare "g_Fog" would also match g_FogDensity, which that source does
    // contain.
    for (const auto& s : c.fragmentLacks) EXPECT_FALSE(contains(fs, s)) << c.what << ": fragment has " << s;
  }
}

// The cache is one shared instance that outlives each fixture, so every test hands it a new device
// before using it. Counts kept by the cache carry over between tests and have to be compared as
// differences.
class ShaderCacheRecording : public ::testing::Test {
 protected:
  void SetUp() override {
    device_.reset(GLES2Device::create());
    ShaderCache::getInstance()->setDevice(device_.get());
  }
  host::gl::RecordingGL gl_{2};
  // Declared after gl_, so it is destroyed first, while the recorder still exists.
  std::unique_ptr<GLES2Device> device_;
};

TEST_F(ShaderCacheRecording, RepeatedMaskIsLookedUpOnceAndTwoDProgramsForgetIt) {
  ShaderCache* cache = ShaderCache::getInstance();
  const uint32_t mask = withUnit(kUniformColour, 0, 1, 4);
  const int64_t before = cache->lookups();
  ShaderProgram* first = cache->useProgram(mask);
  // The mask is still the current one, so the cache returns its program without a second look-up.
  ShaderProgram* second = cache->useProgram(mask);
  EXPECT_EQ(first, second);
  EXPECT_EQ(cache->lookups() - before, 1);
  EXPECT_EQ(gl_.count("glUseProgram"), 1);  // the device skips the program already in use

  ShaderProgram* twoD = cache->get2DProgram(4);
  EXPECT_EQ(twoD->mask, 0x1008u);
  // Taking a 2D program clears the remembered mask, so the next useProgram has to search again.
  // The total of 2 below also shows that get2DProgram adds no look-up of its own.
  EXPECT_EQ(cache->getCurrentMask(), -1);
  EXPECT_EQ(cache->useProgram(mask), first);
  EXPECT_EQ(cache->lookups() - before, 2);
  // 2D programs live in their slots, not under their masks.
  EXPECT_NE(cache->get2DProgram(1), cache->useProgram(0x41010));
}

TEST_F(ShaderCacheRecording, UniformLocationsFollowTheMask) {
  gl_.setLocation("g_TextureEnvColour0", 7);
  // Unit 1 gets a location although its blend code is 4, so the -1 expected below can only mean
  // that the cache never asked for it.
  gl_.setLocation("g_TextureEnvColour1", 8);
  gl_.setLocation("g_Fog", 3);
  gl_.setLocation("g_FogDensity", 4);
  ShaderCache* cache = ShaderCache::getInstance();
  const ShaderProgram* p =
      cache->findOrCreateProgram(withUnit(withUnit(kUniformColour, 0, 1, 2), 1, 2, 4) | kFogLinear);
  ASSERT_EQ(p->textureLocations.size(), 6u);
  EXPECT_EQ(p->textureEnvColour(0), 7);
  EXPECT_EQ(p->textureEnvColour(1), -1);  // only blend code 2 looks it up
  // Linear fog reads g_Fog, hence 3 and not the 4 given to g_FogDensity.
  EXPECT_EQ(p->fogParameter, 3);
  EXPECT_EQ(p->world, -1);
}

TEST_F(ShaderCacheRecording, FailedLinkIsReportedOnceAndStaysInTheCache) {
  int failures = 0;
  std::string stage;
  ShaderCache::setFailureHandler([&](const char* what, const std::string&, const std::string&) {
    ++failures;
    stage = what;
  });
  gl_.setProgramParameter(GL_LINK_STATUS, GL_FALSE);
  ShaderCache* cache = ShaderCache::getInstance();
  // Output is captured only around the two calls. The expectations wait until the capture ends,
  // otherwise their own messages would be swallowed with it.
  testing::internal::CaptureStdout();
  ShaderProgram* p = cache->useProgram(kUniformColour | kAlphaTest);
  // Without the reset the repeated mask would be answered from the current program. Forcing a
  // look-up shows that the failed entry is found in the cache and not built again.
  ShaderProgram* again = (cache->resetCurrentProgram(), cache->useProgram(kUniformColour | kAlphaTest));
  const std::string printed = testing::internal::GetCapturedStdout();
  // The handler set above refers to this test's locals, so it must be replaced before they go out
  // of scope.
  shader_guard::install();
  EXPECT_EQ(p, again);
  // A failed build still yields an entry, not null: its program is 0 and its uniform locations are
  // -1, even for the alpha threshold that this mask uses.
  EXPECT_EQ(p->program, 0u);
  EXPECT_EQ(p->alphaThreshold, -1);
  EXPECT_EQ(failures, 1);
  EXPECT_EQ(stage, "link");
  EXPECT_TRUE(contains(printed, "Shader linkage error!\n")) << printed;
  EXPECT_EQ(gl_.count("glDeleteProgram"), 1);
}

TEST_F(ShaderCacheRecording, FailedCompileIsPrintedWithItsSource) {
  int failures = 0;
  ShaderCache::setFailureHandler([&](const char*, const std::string&, const std::string&) { ++failures; });
  gl_.setShaderParameter(GL_COMPILE_STATUS, GL_FALSE);
  testing::internal::CaptureStdout();
  const ShaderProgram* p = ShaderCache::getInstance()->findOrCreateProgram(kUniformColour | kFogExponential);
  const std::string printed = testing::internal::GetCapturedStdout();
  shader_guard::install();
  EXPECT_EQ(p->program, 0u);
  // The fragment shader is compiled even though the vertex shader has already failed, so one
  // program reports twice. Linking is then skipped.
  EXPECT_EQ(failures, 2);  // both stages
  EXPECT_TRUE(contains(printed, "Shader compilation error!\n")) << printed;
  EXPECT_TRUE(
      contains(printed, "SOURCE ==>\n" + ShaderGenerator::vertexSource(kUniformColour | kFogExponential)));
  EXPECT_EQ(gl_.count("glLinkProgram"), 0);
}

// Every mask the renderers derive: vertex colour, alpha test, fog none, linear or
// exponential, and each of the two drawn units without a texture or with two- or
// three-component coordinates and one of the five blend codes; plus the six 2D programs.
std::vector<uint32_t> rendererMasks() {
  // Each option packs a coordinate code in the low two bits and a blend code from bit 8 up, so
  // codes 2 and 5 give 0x502. This packing is local to the function; withUnit places the codes in
  // the real mask. There are 1 + 2 * 5 = 11 options.
  std::vector<uint32_t> unitOptions = {0};
  for (uint32_t tc = 1; tc <= 2; ++tc)
    for (uint32_t blend = 1; blend <= 5; ++blend) unitOptions.push_back(tc | blend << 8);
  std::vector<uint32_t> masks;
  // The loops give 2 * 2 * 3 * 11 * 11 = 1452 masks.
  for (uint32_t colour = 0; colour < 2; ++colour)
    for (uint32_t alpha = 0; alpha < 2; ++alpha)
      for (uint32_t fog = 0; fog < 3; ++fog)
        for (uint32_t u0 : unitOptions)
          for (uint32_t u1 : unitOptions) {
            uint32_t m =
                kUniformColour | (colour ? kVertexColour : 0) | (alpha ? kAlphaTest : 0) | (fog << 14);
            m = withUnit(m, 0, u0 & 3, u0 >> 8);
            m = withUnit(m, 1, u1 & 3, u1 >> 8);
            masks.push_back(m);
          }
  return masks;
}

TEST(ShaderCacheOnMesa, EveryRendererProgramCompilesAndLinks) {
  auto context = host::gl::Context::create(2);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  // The context has to be current before the device is created and the first shader compiled.
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  ShaderCache* cache = ShaderCache::getInstance();
  cache->setDevice(device.get());
  // The failure count runs on across tests, so only its change is checked at the end.
  const int failuresBefore = ShaderCache::failureCount();
  const auto& gl = host::gl::api();
  // Programs whose two sources are the same compile once: masks that differ only in
  // units past the first missing one generate the same text.
  std::set<std::string> seen;
  int built = 0;
  for (uint32_t mask : rendererMasks()) {
    // With unit 0 empty, all 11 choices for unit 1 give the same text. That leaves at most 12 * (1
    // + 10 * 11) = 1332 different programs, which is why the floor below is 1000 and not 1452.
    if (!seen.insert(ShaderGenerator::vertexSource(mask) + ShaderGenerator::fragmentSource(mask)).second)
      continue;
    const ShaderProgram* p = cache->findOrCreateProgram(mask);
    ++built;
    // Stops the test at the first failure, since the attribute queries below need a real program.
    ASSERT_NE(p->program, 0u) << "mask 0x" << std::hex << mask;
    // Inputs a program does not read are optimised away; those it reads sit where bound.
    EXPECT_NE(p->worldViewProjection, -1) << "mask 0x" << std::hex << mask;
    EXPECT_EQ(gl.glGetAttribLocation(p->program, "vs_Position"), 0);
    for (const auto& [name, location] :
         {std::pair<const char*, GLint>{"vs_Colour", 2}, {"vs_TexCoord0", 5}, {"vs_TexCoord1", 6}}) {
      const GLint found = gl.glGetAttribLocation(p->program, name);
      // GL answers -1 for an attribute the linked program does not use, so the fixed slot is
      // checked only when the attribute is active.
      if (found != -1) {
        EXPECT_EQ(found, location) << name << " of mask 0x" << std::hex << mask;
      }
    }
    if (mask & kAlphaTest) {
      EXPECT_NE(p->alphaThreshold, -1);
    }
  }
  EXPECT_GT(built, 1000);
  // The 2D programs are fetched by slot, so the mask loop above does not cover them.
  for (int i = 0; i < 6; ++i) EXPECT_NE(cache->get2DProgram(i)->program, 0u) << "2D program " << i;
  EXPECT_NE(cache->get2DProgram(2)->uniformColour, -1);
  EXPECT_EQ(ShaderCache::failureCount(), failuresBefore);
  EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
  // The device goes while the context is still current, so any GL call made in its destructor has
  // a context to run in.
  device.reset();
  host::gl::Context::clearCurrent();
}

}  // namespace shader_cache_test
