// The home drawn headless on ES 2.0 with the game scene's persons and objects: the player
// holding a cup, a reader with her book in a chair, a person lying on the sofa and then
// half risen from it, and the garden's three plots ripe. Each picture is checked against
// its golden (ZIBS_UPDATE_GOLDEN=1 rewrites them); taking the held objects and crops away
// must change the pictures, whatever the goldens say.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

#include "LifeTestSupport.h"
#include "M3GSceneHarness.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/AnimTable3D.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "platform/engine/AppWorldServices.h"
#include "render/ImageIPhone.h"
#include "runtime/VectorSE.h"
#include "support/PictureCompare.h"
#include "support/TestSupport.h"

using namespace lifetest;
using host::gl::FrameImage;

namespace {

// The application's services by day; they outlive every simulation that wraps them.
class DayServices : public AppWorldServices {
 public:
  int32_t getMinuteOfDay() override { return 600; }
};
DayServices& services() {
  static DayServices s;
  return s;
}

constexpr int kFbW = 320, kFbH = 480;
constexpr picture::Match kMatch{28, 40};

class HeldPropsPicture : public GameSceneTest {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(std::filesystem::path(ZIBS_SAMPLE_BUNDLE) / "res" / "texture_tiles_house.m3g"))
      GTEST_SKIP() << "the sample bundle is not built";
    previous_ = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home_.path().string()});
    target_ = std::make_unique<m3g_scene::HeadlessTarget>(2, kFbW, kFbH);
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
int differing(const FrameImage& a, const FrameImage& b) {
  int n = 0;
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) n += !picture::closeColour(a.pixel(x, y), b.pixel(x, y), 8);
  return n;
}

// The player with a cup, a reader with her book in the comfy chair, a sleeper on the sofa
// and the garden's three plots ripe (tomatoes, lettuce, corn) with a puddle beside them; then the sleeper half
// risen from the sofa. Taking the held objects and crops away changes each picture where
// they stand.
TEST_F(HeldPropsPicture, PersonsHoldTheirThingsTheSofaIsLainOnAndTheGardenIsRipe) {
  constexpr int32_t kSofaRetro = 108, kComfyChair = 60, kSeedTomato = 8, kSeedLettuce = 7, kSeedCorn = 6;
  MapObject* sofa = find(kSofaRetro);
  MapObject* chair = find(kComfyChair);
  ASSERT_TRUE(sofa && chair);
  pose(0, player->getTileX(), player->getTileY(), 1, 84, 400);
  int32_t p[2];
  chair->getUsePoint(p, 0);
  MapObjectZib* ruth = pose(RUTH, p[0] >> 21, p[1] >> 21, chair->getFrontFacing(), 37, 400);
  MapObjectZib* tom = placeZib(TOM, sofa->getTileX(), sofa->getTileY() - 1);
  tom->sleep(sofa);
  tom->clearStateFlag(MapObject::STATE_LOOP);
  tom->playPostureAnim(81);
  tom->updateAnimation(400);
  std::vector<MapObject*> plots;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
    if (game->getMapObjects()->elementAt(i)->getType() == MapObject::TYPE_GARDEN_STAKE)
      plots.push_back(game->getMapObjects()->elementAt(i));
  ASSERT_EQ(plots.size(), 3u);
  const int32_t seeds[3] = {kSeedTomato, kSeedLettuce, kSeedCorn};
  for (size_t i = 0; i < plots.size(); ++i) {
    plots[i]->plantSeed(seeds[i]);
    if (!plots[i]->isQuickCrop()) {
      plots[i]->tendPlant();
      plots[i]->tendPlant();
    }
    plots[i]->update(16);
    EXPECT_EQ(plots[i]->getState(), plots[i]->isQuickCrop() ? 2 : 1);
  }
  // A puddle on the lawn beside the plots.
  constexpr int32_t kPuddle = 12;
  ASSERT_NE(game->createMapObjectOnTile(kPuddle, plots[1]->getTileX() + 2, 0, plots[1]->getTileY(), 0, -1), nullptr);
  // The room from above the player, the garden from above its middle plot.
  const float rx = player->getX() / 65536.0f, rz = player->getY() / 65536.0f;
  const float gx = plots[1]->getX() / 65536.0f, gz = plots[1]->getY() / 65536.0f;
  const FrameImage room = draw(rx, rz, 20, 330), garden = draw(gx, gz, 20, 260);
  picture::expectGolden(room, ZIBS_PROPS_GOLDEN_DIR, "held-props-room", kMatch);
  picture::expectGolden(garden, ZIBS_PROPS_GOLDEN_DIR, "held-props-garden", kMatch);

  // Without the cup, the book and the crops.
  player->setHeldObject(-1, -1, false);
  ruth->setHeldObject(-1, -1, false);
  for (MapObject* plot : plots) plot->clearCrops();
  const FrameImage bareRoom = draw(rx, rz, 20, 330), bareGarden = draw(gx, gz, 20, 260);
  picture::writeBeside(bareRoom, "held-props-room-bare.png");
  EXPECT_GT(differing(room, bareRoom), 150) << "the cup and the book are not drawn";
  EXPECT_GT(differing(garden, bareGarden), 400) << "the crops are not drawn";

  // Half risen from the sofa, on its use point.
  tom->clearStateFlag(MapObject::STATE_LOOP);
  tom->playPostureAnim(35);
  tom->updateAnimation(tom->getBodyAnimElapsed() + 300);
  const FrameImage rising = draw(rx, rz, 20, 330);
  picture::expectGolden(rising, ZIBS_PROPS_GOLDEN_DIR, "held-props-rising", kMatch);
  EXPECT_GT(differing(bareRoom, rising), 150) << "the sleeper has not moved";
}

}  // namespace
