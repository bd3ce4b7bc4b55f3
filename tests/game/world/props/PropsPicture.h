#pragma once
// The home built by the house set-up with the game scene's persons and objects, drawn
// headless by the town's renderer with the sample bundle's models and textures, on one GL
// version (ES 2.0 unless a test asks for ES 1.1).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "LifeTestSupport.h"
#include "M3GSceneHarness.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "platform/engine/AppWorldServices.h"
#include "render/ImageIPhone.h"
#include "support/PictureCompare.h"
#include "support/TestSupport.h"

namespace propspicture {

using namespace lifetest;
using host::gl::FrameImage;

// The application's services by day; they outlive every simulation that wraps them.
class DayServices : public AppWorldServices {
 public:
  int32_t getMinuteOfDay() override { return 600; }
};
inline DayServices& services() {
  static DayServices s;
  return s;
}

inline constexpr int kFbW = 320, kFbH = 480;
inline constexpr picture::Match kMatch{28, 40};

class PropsPicture : public GameSceneTest {
 protected:
  // The GL version the pictures are drawn with.
  virtual int glVersion() const { return 2; }
  void SetUp() override {
    if (!std::filesystem::exists(std::filesystem::path(ZIBS_SAMPLE_BUNDLE) / "res" / "texture_tiles_house.m3g"))
      GTEST_SKIP() << "the sample bundle is not built";
    previous_ = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home_.path().string()});
    target_ = std::make_unique<m3g_scene::HeadlessTarget>(glVersion(), kFbW, kFbH);
    ASSERT_TRUE(target_->ok());
    midp::ImageIPhone::installPlatform();  // the persons' textures are composited from PNGs
    // The simulation's services wrap the application's, which build the house.
    services().setModelManager(midp::ModelManager::getInstance());
    world.setServices(&services());
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    readAnimationTable(ZIBS_ANIM3D_FILE);
    if (HasFatalFailure()) return;
    midp::ModelManager* models = midp::ModelManager::getInstance();
    models->setGameSources(state.get(), &world);
    models->createAppearances();
    models->loadWorldTextures(midp::ModelManager::SET_HOUSE);
    world.resetForNewGame();
    world.setViewport(0, 0, kFbH, kFbW);
    ASSERT_TRUE(world.prepareWorldHouse(0));
    player = game->getPlayerZib();
    ASSERT_NE(player, nullptr);
  }
  void TearDown() override {
    removeAllMapObjects();
    world.unload();
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    GameSceneTest::TearDown();
    target_.reset();
    if (!previous_.bundle.empty()) host::setDirectoryRoots(previous_);
  }
  // A person placed on a tile, facing f, playing posture animation `index` `ms` into it.
  MapObjectZib* pose(int32_t person, int32_t tx, int32_t ty, int32_t f, int32_t index, int32_t ms) {
    MapObjectZib* z = person == 0 ? player : placeZib(person, tx, ty);
    z->setPosition(ZibWorld::tileCenterX(tx), ZibWorld::tileCenterY(ty));
    z->setFacing(f);
    z->snapFacingAngle();
    z->clearStateFlag(MapObject::STATE_LOOP);
    z->playPostureAnim(index);
    z->updateAnimation(ms);
    return z;
  }
  // Draws the shown map from above (x, z) in map units.
  FrameImage draw(float x, float z, float yaw, float distance = 560) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      o->setInView(true);
      o->updateModelTransforms();
      o->updateLight();
    }
    world.setCameraTargetX(x);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(z);
    world.setCameraPitch(50);
    world.setCameraDistance(distance);
    world.setCameraYaw(yaw);
    world.updateCameraTransform();
    for (int i = 0; i < 20; ++i) world.update(100);
    world.cullAndRender(target_->graphics.get());
    EXPECT_EQ(target_->device->getError(), GLenum(GL_NO_ERROR));
    return target_->present();
  }

  testsupport::TempDir home_;
  host::DirectoryRoots previous_;
  std::unique_ptr<m3g_scene::HeadlessTarget> target_;
  MapObjectZib* player = nullptr;
};

// Pixels that differ between two pictures of the same scene.
inline int differing(const FrameImage& a, const FrameImage& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += !picture::closeColour(a.pixel(x, y), b.pixel(x, y), 8);
  return n;
}

}  // namespace propspicture
