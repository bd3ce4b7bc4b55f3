// The sample player Zib in the previews' stance (keyframe 2262), rendered headless on
// ES 1.1 and ES 2.0 from the sample bundle with its body textures PVRTC-compressed
// (decoded in software on Mesa) and uncompressed. Each picture matches its golden PNG under
// tests/game/assets/golden (ZIBS_UPDATE_GOLDEN=1 rewrites them); the versions agree within
// a mean of 1.5 levels with at most 5 % of the channel values more than 3 apart, and the compressed Zib stays
// within a mean of 4 levels of the uncompressed one with at most 2 % of the values 64 or more apart.
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>

#include "AssetGolden.h"
#include "M3GSceneHarness.h"
#include "SampleZibSupport.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "runtime/ScreenAdapter.h"

#ifndef ZIBS_ASSETS_GOLDEN_DIR
#define ZIBS_ASSETS_GOLDEN_DIR "golden"
#endif

using host::gl::FrameImage;
using midp::Model;
using samplezib::ReferenceCountedPointer;
using samplezib::SampleZibTest;

namespace {
using assetgolden::difference;
using assetgolden::expectGolden;

// The portrait framebuffer; the pictures, turned upright, are landscape (kFbH x kFbW).
constexpr int kFbW = 120, kFbH = 180;
constexpr int kQuarterTurns = 3;

using PictureTarget = m3g_scene::HeadlessTarget;

// The model's group seen by a perspective camera (38 degrees, near 32, far 2600 as the
// previews use) placed by the given steps, over a plain background.
FrameImage render(PictureTarget& target, Model& model, int width, int height,
                  const std::function<void(midp::Transform&)>& place) {
  ReferenceCountedPointer<midp::World> world(new midp::World());
  // As the previews draw: a landscape view across the portrait framebuffer, the camera
  // rolled a quarter turn; the picture is then turned upright as the player sees it.
  ReferenceCountedPointer<midp::Camera> camera(new midp::Camera());
  camera->setPerspective(38.0f, static_cast<float>(width) / height, 32.0f, 2600.0f);
  midp::Transform t;
  place(t);
  t.postRotate(90, 0, 0, 1);
  camera->setTransform(&t);
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  ReferenceCountedPointer<midp::Background> background(new midp::Background());
  background->setColor(static_cast<int32_t>(0xFF405060u));
  world->setBackground(background.get());
  world->addChild(model.getGroup());
  midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
  g3d->bindTarget(target.graphics.get());
  g3d->setViewport(0, 0, height, width);
  g3d->render(world.get());
  g3d->releaseTarget();
  world->removeChild(model.getGroup());
  host::gl::api().glFinish();
  EXPECT_TRUE(target.context->presentRenderbuffer());
  return host::gl::turnedImage(target.context->frameSink().lastFrame(), kQuarterTurns);
}

// Share of channel values of two pictures that differ by more than `by`.
double shareApart(const FrameImage& a, const FrameImage& b, int by) {
  size_t apart = 0, n = 0;
  for (size_t i = 0; i < a.rgba.size() && i < b.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    ++n;
    apart += std::abs(int(a.rgba[i]) - int(b.rgba[i])) > by;
  }
  return n ? static_cast<double>(apart) / n : 1.0;
}


struct Rgb {
  int r, g, b;
};
Rgb at(const FrameImage& p, int x, int y) {
  const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
  return {p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
}
bool isBackground(const Rgb& c) {
  return std::abs(c.r - 0x40) + std::abs(c.g - 0x50) + std::abs(c.b - 0x60) < 6;
}

}  // namespace

class ZibPicture : public SampleZibTest {
 protected:
  void SetUp() override {
    SampleZibTest::SetUp();
    midp::ImageIPhone::installPlatform();
    mm = midp::ModelManager::getInstance();
    mm->setGameSources(state.get(), &world);
    mm->setResourceLoader(&loader);
  }
  void TearDown() override {
    mm->releaseResources();
    mm->useEngineSources();
    mm->setResourceLoader(nullptr);
    SampleZibTest::TearDown();
  }
  midp::ModelManager* mm = nullptr;
};

TEST_F(ZibPicture, ThePlayerZibAtKeyframe2262OnBothVersionsCompressedAndNot) {
  std::map<std::string, FrameImage> pictures;
  for (bool compress : {true, false}) {
    for (int version : {1, 2}) {
      PictureTarget target(version, kFbW, kFbH);
      ASSERT_TRUE(target.ok());
      {
        Model model(nullptr);
        // The game's persons are compressed; the create-a-person screen's are not.
        model.assembleZib(0, !compress, false);
        midp::ModelManager::prepareTree(model.getGroup());
        ASSERT_EQ(model.getGroup()->getChildCount(), 1);
        model.getBodyAnimPlayer()->seek(2262 * 40);
        const std::string name =
            std::string("zib-player-") + (compress ? "pvrtc" : "rgb565") + "-gles" + std::to_string(version);
        pictures[name] = render(target, model, kFbW, kFbH, [](midp::Transform& t) {
          // The preview's angles, from further away so that the whole Zib shows.
          t.postTranslate(0, 28, 0);
          t.postRotate(10, 0, 1, 0);
          t.postRotate(-20, 1, 0, 0);
          t.postTranslate(0, 0, 150);
        });
        ASSERT_EQ(pictures[name].width, kFbH);
        expectGolden(pictures[name], name);
      }
      mm->releaseResources();
    }
  }
  for (const char* kind : {"pvrtc", "rgb565"}) {
    const auto [most, mean] = difference(pictures[std::string("zib-player-") + kind + "-gles1"],
                                         pictures[std::string("zib-player-") + kind + "-gles2"]);
    std::cout << kind << ": ES 1.1 against ES 2.0: largest " << most << ", mean " << mean << "\n";
    EXPECT_LE(mean, 1.5) << kind << ": ES 1.1 and ES 2.0 disagree";
    EXPECT_LE(shareApart(pictures[std::string("zib-player-") + kind + "-gles1"],
                         pictures[std::string("zib-player-") + kind + "-gles2"], 3),
              0.05)
        << kind << ": ES 1.1 and ES 2.0 disagree";
  }
  const auto [most, mean] =
      difference(pictures["zib-player-pvrtc-gles2"], pictures["zib-player-rgb565-gles2"]);
  std::cout << "compressed against uncompressed Zib: mean " << mean << ", largest " << most << "\n";
  EXPECT_LE(mean, 4.0);
  EXPECT_LE(shareApart(pictures["zib-player-pvrtc-gles2"], pictures["zib-player-rgb565-gles2"], 64), 0.02);

  // The figure stands tall in the middle: dark hair on top, the blue jacket across the
  // middle, the legs' and shoes' colours below.
  const FrameImage& p = pictures["zib-player-rgb565-gles2"];
  int top = -1, bottom = -1, left = p.width, right = -1;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (!isBackground(at(p, x, y))) {
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, x);
        right = std::max(right, x);
      }
  ASSERT_GE(top, 0);
  EXPECT_GT(bottom - top, p.height / 2) << "the Zib fills more than half the height";
  EXPECT_NEAR((left + right) / 2.0, p.width / 2.0, p.width / 6.0);
  int blue = 0;
  for (int y = top; y <= bottom; ++y) {
    const Rgb c = at(p, (left + right) / 2, y);
    if (c.b > c.r + 40 && c.b > c.g + 20) ++blue;
  }
  EXPECT_GT(blue, (bottom - top) / 8) << "the jacket";
  int x0 = (left + right) / 2;
  int y0 = top;
  while (y0 < bottom && isBackground(at(p, x0, y0))) ++y0;
  const Rgb hair = at(p, x0, y0 + 1);
  EXPECT_LT(hair.r + hair.g + hair.b, 3 * 90) << "dark hair on top";
}

// A piece of furniture as the buy catalogue's preview frames it: the modern sofa (resource
// 153) with the home's object atlas, which the house's texture set loads. Without that set
// the sofa's placeholder appearances have no texture to show.
TEST_F(ZibPicture, TheModernSofaWithTheHomesObjectAtlasOnBothVersions) {
  std::map<int, FrameImage> pictures;
  for (int version : {1, 2}) {
    PictureTarget target(version, kFbW, kFbH);
    ASSERT_TRUE(target.ok());
    {
      mm->loadWorldTextures(2);
      Model model(nullptr);
      model.assembleModel(153);
      ASSERT_EQ(model.getGroup()->getChildCount(), 1) << "the sofa's model did not load";
      int32_t b[6] = {0, 0, 0, 0, 0, 0};
      midp::ModelManager::computeSceneBounds(b, model.getGroup(), model.getGroup());
      EXPECT_EQ((b[3] >> 16) - (b[0] >> 16), 64) << "width";
      const std::string name = "furniture-sofa-gles" + std::to_string(version);
      pictures[version] = render(target, model, kFbW, kFbH, [](midp::Transform& t) {
        // The catalogue preview's placement for a piece 34 high, 64 wide and 28 deep.
        t.postTranslate(0, 17, 0);
        t.postRotate(45, 0, 1, 0);
        t.postRotate(-20, 1, 0, 0);
        t.postTranslate(0, 0, 170.6f);
      });
      ASSERT_EQ(pictures[version].width, kFbH);
      expectGolden(pictures[version], name);
    }
    mm->releaseResources();
  }
  const auto [most, mean] = difference(pictures[1], pictures[2]);
  EXPECT_LE(mean, 1.5) << "ES 1.1 and ES 2.0 disagree (largest " << most << ")";
  // The chrome feet show lighter on ES 1.1 (about 2% of the values): their environment
  // map is minified, and ES 1.1 samples it with a level-of-detail bias of -2 where the ES
  // 2.0 shader uses -0.3, so it reads a finer, brighter level. With -0.3 on both the share
  // falls below 0.5%.
  EXPECT_LE(shareApart(pictures[1], pictures[2], 3), 0.04);

  // The sofa covers the middle of the picture in the atlas's blue and yellow tiles, not
  // the untextured white of a missing texture.
  const FrameImage& p = pictures[2];
  int covered = 0, blue = 0, yellow = 0, white = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = at(p, x, y);
      if (isBackground(c)) continue;
      ++covered;
      blue += c.b > c.r + 40 && c.b > c.g + 20;
      yellow += c.r > c.b + 60 && c.g > c.b + 40;
      white += c.r > 235 && c.g > 235 && c.b > 235;
    }
  EXPECT_GT(covered, p.width * p.height / 12) << "the sofa is seen";
  EXPECT_GT(blue, covered / 3) << "the frame's tile";
  EXPECT_GT(yellow, covered / 20) << "the seat cushions' tile";
  EXPECT_LT(white, covered / 50);
}
