// A person napping on the home's sofa, drawn by the house map's renderer with the game's
// model manager on ES 2.0: it lies along the sofa, head, hips and feet over the sofa's two
// tiles, and gets up again onto the tile it lay down from, facing the sofa's front. The
// picture, seen from in front of the sofa, is written beside the test (sofa-nap.png).
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "M3GSceneHarness.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/LifeTestSupport.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "m3g/Group.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/Transform.h"
#include "platform/engine/AppWorldServices.h"
#include "render/ImageIPhone.h"
#include "support/PictureCompare.h"
#include "support/TestSupport.h"

namespace {

using lifetest::GameSceneTest;

// The portrait framebuffer; the landscape view spans it turned by 90 degrees.
constexpr int kPicW = 240, kPicH = 360;
constexpr int32_t kFrame = 16, kSofaRetro = 108, kHips = 800, kHead = 702, kLeg = 806;
// From the hip joint down to the sole in the person models (tools/zibgen).
constexpr float kLegLength = 28;

class SofaPicture : public GameSceneTest {
 protected:
  void SetUp() override {
    const std::filesystem::path bundle = ZIBS_SAMPLE_BUNDLE;
    if (!std::filesystem::exists(bundle / "res" / "anim3d.bin"))
      GTEST_SKIP() << "the sample bundle is not built";
    previous = host::directoryRoots();
    host::setDirectoryRoots({bundle.string(), home.path().string()});
    // The map is built and lit with the application's services, as the game builds it.
    world.setServices(AppWorldServices::getInstance());
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    // The person models' posture animations come from the bundle's 3D animation table.
    readAnimationTable((bundle / "res" / "anim3d.bin").string());
  }
  void TearDown() override {
    if (game) removeAllMapObjects();
    midp::ModelManager::getInstance()->releaseResources();
    midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
    GameSceneTest::TearDown();
    if (!previous.bundle.empty()) host::setDirectoryRoots(previous);
  }
  // A skeleton node of the person in map units of the scene the model hangs in.
  static std::array<float, 3> bone(MapObjectZib* zib, uint32_t id, float down = 0) {
    zib->setInView(true);
    zib->updateModelTransforms();
    midp::Model* body = zib->getModel();
    auto* mesh = body ? midp::SkinnedMesh::cast(body->getGroup()->getChild(0)) : nullptr;
    midp::Node* node = mesh ? midp::Node::cast(mesh->getSkeleton()->find(id)) : nullptr;
    if (!node) return {NAN, NAN, NAN};
    midp::ReferenceCountedPointer<midp::Transform> t(new midp::Transform());
    EXPECT_TRUE(node->getTransformTo(body->getGroup()->getParent(), t.get()));
    float v[4] = {0, -down, 0, 1};
    t->transformRaw(v, 4);
    return {v[0] / v[3], v[1] / v[3], v[2] / v[3]};
  }
  static bool covers(MapObject* o, const std::array<float, 3>& at) {
    const int32_t tx = static_cast<int32_t>(std::floor(at[0] / 32.0f)),
                  ty = static_cast<int32_t>(std::floor(at[2] / 32.0f));
    return o->getTileX() - o->getFootprintWidth() < tx && tx <= o->getTileX() &&
           o->getTileY() - o->getFootprintDepth() < ty && ty <= o->getTileY();
  }
  // Runs the scene's map objects until the check holds (at most `ms`).
  template <class Done>
  void runUntil(Done done, int32_t ms) {
    for (int32_t t = 0; t < ms && !done(); t += kFrame) game->updateMapObjects(kFrame);
  }

  testsupport::TempDir home;
  host::DirectoryRoots previous;
};

TEST_F(SofaPicture, APersonNapsAlongTheSofaAndGetsUpWhereItLayDown) {
  m3g_scene::HeadlessTarget target(2, kPicW, kPicH);
  ASSERT_TRUE(target.ok());
  midp::ImageIPhone::installPlatform();
  midp::ModelManager* models = midp::ModelManager::getInstance();
  models->setGameSources(state.get(), &world);
  models->createAppearances();
  models->loadWorldTextures(midp::ModelManager::SET_HOUSE);
  world.resetForNewGame();
  world.setViewport(0, 0, kPicH, kPicW);
  ASSERT_TRUE(world.prepareWorldHouse(0));
  MapObject* sofa = find(kSofaRetro);
  ASSERT_NE(sofa, nullptr);
  const int32_t front = sofa->getFrontFacing();
  int32_t p[2];
  sofa->getUsePoint(p, 0);
  MapObjectZib* zib = placeZib(lifetest::RUTH, p[0] >> 21, p[1] >> 21);
  zib->setFacing(front);

  // Hips, head and feet all over the sofa's footprint, the body level: lying along the
  // sofa, not across it with the legs out over the floor.
  auto expectLyingAlongTheSofa = [&] {
    const auto hips = bone(zib, kHips), head = bone(zib, kHead), foot = bone(zib, kLeg, kLegLength);
    EXPECT_TRUE(covers(sofa, hips)) << hips[0] << ", " << hips[2];
    EXPECT_TRUE(covers(sofa, head)) << head[0] << ", " << head[2];
    EXPECT_TRUE(covers(sofa, foot)) << foot[0] << ", " << foot[2];
    EXPECT_LT(std::fabs(head[1] - hips[1]), 4.0f) << "lying, not sitting";
    EXPECT_LT(std::fabs(foot[1] - hips[1]), 4.0f) << "lying, not sitting";
  };
  zib->startAction(MapObjectZib::ACTION_NAP, sofa, 0, 0);
  runUntil([&] { return zib->getPosture() == 5 && zib->getMode() != MapObjectZib::MODE_POSTURE; }, 10000);
  ASSERT_EQ(zib->getPosture(), 5);
  game->updateMapObjects(400);
  expectLyingAlongTheSofa();

  // Seen from in front of the sofa, a little from above.
  world.setCameraTargetX(static_cast<float>(sofa->getX() + sofa->getModelOffsetX()) / 65536.0f);
  world.setCameraTargetY(8);
  world.setCameraTargetZ(static_cast<float>(sofa->getY() + sofa->getModelOffsetY()) / 65536.0f);
  world.setCameraPitch(35);
  world.setCameraDistance(200);
  world.setCameraYaw(static_cast<float>(90 * front - 90));
  world.updateCameraTransform();
  for (int i = 0; i < 20; ++i) world.update(100);
  world.cullAndRender(target.graphics.get());
  picture::writeBeside(host::gl::turnedImage(target.present(), 3), "sofa-nap.png");

  // Woken, it sits up and stands on the use point it lay down from, facing the sofa's front.
  zib->cancelAction(true);
  runUntil([&] { return zib->getPosture() == 0 && zib->getMode() != MapObjectZib::MODE_POSTURE; }, 10000);
  EXPECT_EQ(zib->getPosture(), 0);
  EXPECT_EQ(zib->getTileX(), p[0] >> 21);
  EXPECT_EQ(zib->getTileY(), p[1] >> 21);
  EXPECT_EQ(zib->getFacing(), front);

  // Falling asleep on the sofa at once lays it along the sofa too (the nap it starts then
  // sits it up on its first frames).
  zib->sleep(sofa);
  game->updateMapObjects(kFrame);
  expectLyingAlongTheSofa();
}

}  // namespace
