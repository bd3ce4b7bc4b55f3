// The sample home built by the house set-up with the game's model manager and the sample
// bundle's house atlas, drawn by the town's cullAndRender headless on ES 1.1 and ES 2.0:
// by day, by night with one room's lamp lit, and from a side whose walls are cut away.
// The versions agree but for a few pixels along the wall tops, and each matches its
// golden picture house-*-es1.png / house-*-es2.png; ZIBS_UPDATE_GOLDEN=1 rewrites them. The application's services also read scene files Documents first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>

#include "GraphicsGLTestScene.h"
#include "M3GSceneHarness.h"
#include "WorldTestSupport.h"
#include "game/assets/ModelManager.h"
#include "host/foundation/Directories.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
#include "m3g/Graphics3D.h"
#include "m3gwriter/M3GJson.h"
#include "m3gwriter/M3GWriter.h"
#include "platform/engine/AppWorldServices.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "runtime/ScreenAdapter.h"
#include "support/PictureCompare.h"
#include "support/TestSupport.h"

namespace {

using host::gl::FrameImage;
using midp::ReferenceCountedPointer;

// The portrait framebuffer; the landscape view spans it turned by 90 degrees.
constexpr int kFbW = 160, kFbH = 240;
// The atlas marks each cell's first column and row an eighth darker or lighter; the two
// versions sample those thin marks on minified ground a texel apart, which stays within
// this tolerance (and two pixels of slack at wall edges), while a missing wall or a wrong pattern (cells differ by far more) does not.
constexpr picture::Match kMatch{28, 2};

// Both versions' pictures written beside the test, and the two in agreement: coplanar wall
// caps and bands meet along the wall tops, where the two versions' depth tests settle a few
// pixels differently, up to 1% of the picture.
void expectVersionsAgree(const FrameImage& es1, const FrameImage& es2, const std::string& name) {
  ASSERT_EQ(es2.width, kFbW) << name;
  ASSERT_EQ(es1.width, kFbW) << name;
  picture::writeBeside(es2, name + "-gles2.png");
  picture::writeBeside(es1, name + "-gles1.png");
  FrameImage diff;
  const int bad = picture::disagreements(es1, es2, &diff, kMatch);
  if (bad) picture::writeBeside(diff, name + "-es1-es2-diff.png");
  EXPECT_LE(bad, kFbW * kFbH / 100) << name << ": ES 1.1 and ES 2.0 disagree in " << bad << " pixels";
}

// The off-screen target of the scene harness, at this test's size.
struct Target : m3g_scene::HeadlessTarget {
  explicit Target(int version) : HeadlessTarget(version, kFbW, kFbH) {}
};

// The application's services with the test's clock.
class ClockServices : public AppWorldServices {
 public:
  int32_t minute = 600;
  int32_t getMinuteOfDay() override { return minute; }
};

struct Shot {
  const char* name;
  int minute;
  float yaw;
  bool lamp;  // room 0's lamp lit
};

// The home at level 0, drawn from above its middle.
class HousePicture : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = ZIBS_SAMPLE_BUNDLE;
    if (!std::filesystem::exists(bundle / "res" / "texture_tiles_house.m3g"))
      GTEST_SKIP() << "the sample bundle is not built";
    previous = host::directoryRoots();
    host::setDirectoryRoots({bundle.string(), home.path().string()});
    std::vector<uint8_t> file = worldtest::bundleGameData();
    ASSERT_TRUE(worldtest::loadWorld(world, file, worldtest::worldOffset(file)));
    world.resetForNewGame();
    world.setServices(&services);
  }
  void TearDown() override {
    world.setServices(nullptr);
    world.unload();
    if (!previous.bundle.empty()) host::setDirectoryRoots(previous);
  }

  FrameImage draw(int version, const Shot& s) {
    Target target(version);
    EXPECT_TRUE(target.ok());
    if (!target.ok()) return {};
    // Textures belong to the GL context they were first drawn in: each picture gets its
    // own model manager.
    models = std::make_unique<midp::ModelManager>();
    models->setGameSources(nullptr, &world);
    models->createAppearances(0);
    models->loadWorldTextures(midp::ModelManager::SET_HOUSE);
    services.setModelManager(models.get());
    services.minute = s.minute;
    world.setViewport(0, 0, kFbH, kFbW);
    EXPECT_TRUE(world.prepareWorldHouse(0));
    world.setCameraTargetX(32);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(-16);
    world.setCameraPitch(50);
    world.setCameraDistance(760);
    world.setCameraYaw(s.yaw);
    world.updateCameraTransform();
    if (s.lamp) world.getRoom(0)->addLitLamp();
    // The walls fade to their levels over several frames.
    for (int i = 0; i < 20; ++i) world.update(100);
    world.cullAndRender(target.graphics.get());
    EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << s.name << " on ES " << version;
    FrameImage picture = target.present();
    world.unload();
    models.reset();
    return picture;
  }

  std::filesystem::path bundle;
  testsupport::TempDir home;
  host::DirectoryRoots previous;
  ZibWorld world{nullptr};
  std::unique_ptr<midp::ModelManager> models;
  ClockServices services;
};

TEST_F(HousePicture, TheHomeIsDrawnAlikeOnBothVersionsByDayByNightAndCutAway) {
  const Shot shots[] = {
      {"house-day", 600, 20, false},
      {"house-night-lamp", 1300, 20, true},
      {"house-cut", 600, 160, false},
  };
  for (const Shot& s : shots) {
    const FrameImage es2 = draw(2, s);
    const FrameImage es1 = draw(1, s);
    ASSERT_NO_FATAL_FAILURE(expectVersionsAgree(es1, es2, s.name));
    picture::expectGolden(es2, ZIBS_RENDER_GOLDEN_DIR, std::string(s.name) + "-es2", kMatch);
    picture::expectGolden(es1, ZIBS_RENDER_GOLDEN_DIR, std::string(s.name) + "-es1", kMatch);
  }
}

// The town map from the sample bundle's scene file with the town textures, by day and by
// night (the street lamps' glow is the night part), on both versions. The buildings stay
// in the town model here (no scene takes them over as map objects), where they stand.
TEST_F(HousePicture, TheTownIsDrawnWithItsTexturesByDayAndByNight) {
  // The atlas's grass and asphalt, the cream plaster and red roof of the player's home, the
  // lamps' warm glow (added to the night picture).
  constexpr uint32_t kGrass = 0x5E9A3C, kAsphalt = 0x4A4C52, kRoofRed = 0xB0402E;
  struct TownShot {
    const char* name;
    int minute;
  };
  for (const TownShot& s : {TownShot{"town-day", 600}, TownShot{"town-night", 1300}}) {
    FrameImage pictures[2];
    for (int version : {2, 1}) {
      Target target(version);
      ASSERT_TRUE(target.ok());
      models = std::make_unique<midp::ModelManager>();
      models->setGameSources(nullptr, &world);
      models->createAppearances(0);
      models->loadWorldTextures(midp::ModelManager::SET_TOWN_MAP);
      services.setModelManager(models.get());
      services.minute = s.minute;
      world.setViewport(0, 0, kFbH, kFbW);
      ASSERT_TRUE(world.prepareWorldMacro(false, 0));
      world.setCameraTargetX(256);
      world.setCameraTargetY(0);
      world.setCameraTargetZ(-40);
      world.setCameraPitch(45);
      world.setCameraDistance(520);
      world.setCameraYaw(20);
      world.updateCameraTransform();
      world.update(100);
      world.cullAndRender(target.graphics.get());
      EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << s.name << " on ES " << version;
      pictures[version - 1] = target.present();
      world.unload();
      models.reset();
    }
    const FrameImage& es1 = pictures[0];
    const FrameImage& es2 = pictures[1];
    ASSERT_NO_FATAL_FAILURE(expectVersionsAgree(es1, es2, s.name));
    for (const FrameImage* p : {&es1, &es2}) {
      int grass = 0, asphalt = 0, roof = 0;
      for (int y = 0; y < p->height; ++y)
        for (int x = 0; x < p->width; ++x) {
          const uint32_t c = p->pixel(x, y);
          // By night the light is 0x4F4F7F: every surface a third as bright, bluer.
          auto near = [&](uint32_t rgb) {
            const uint32_t want = s.minute == 600 ? rgb
                                                  : (((rgb >> 16 & 0xFF) * 0x4F / 255) << 16) |
                                                        (((rgb >> 8 & 0xFF) * 0x4F / 255) << 8) |
                                                        ((rgb & 0xFF) * 0x7F / 255);
            return picture::closeColour(c, want << 8 | 0xFF, s.minute == 600 ? 36 : 16);
          };
          grass += near(kGrass);
          asphalt += near(kAsphalt);
          roof += near(kRoofRed);
        }
      std::cerr << s.name << ": grass " << grass << ", asphalt " << asphalt << ", roof " << roof << "\n";
      EXPECT_GT(grass, kFbW * kFbH / 5) << s.name;
      EXPECT_GT(asphalt, 400) << s.name;
      EXPECT_GT(roof, 200) << s.name;
    }
    picture::expectGolden(es2, ZIBS_RENDER_GOLDEN_DIR, std::string(s.name) + "-es2", kMatch);
    picture::expectGolden(es1, ZIBS_RENDER_GOLDEN_DIR, std::string(s.name) + "-es1", kMatch);
  }
}

// A scene file in Documents takes the bundle's place: one without its model root, or one
// that does not read at all, fails the town's set-up cleanly.
TEST_F(HousePicture, ADamagedTownSceneInDocumentsFailsTheSetUpCleanly) {
  const std::filesystem::path documents = host::documentsDirectory();
  std::filesystem::create_directories(documents);
  const std::filesystem::path copy = documents / "scene_town_map.m3g";
  m3gw::Document doc;
  std::string error;
  ASSERT_TRUE(m3gw::documentFromJsonText(
      R"({"objects": [{"type": "Group", "name": "other", "userId": 5009},
                      {"type": "Group", "name": "root", "userId": 1, "children": ["other"]}]})",
      doc, &error))
      << error;
  ASSERT_TRUE(m3gw::writeDocumentFile(doc, copy.string(), &error)) << error;
  EXPECT_FALSE(world.prepareWorldMacro(false, 0));
  EXPECT_EQ(world.getTownModel(), nullptr);
  EXPECT_EQ(world.getTileAttributes(0, 0), ZibWorld::TILE_WALLS);

  std::ofstream(copy, std::ios::binary | std::ios::trunc) << "not a scene file";
  EXPECT_FALSE(world.prepareWorldMacro(false, 0));
  EXPECT_EQ(world.getTownModel(), nullptr);
}

}  // namespace
