// What persons and effect objects draw over the 3D view, watched through the UI renderer's
// recorder with the bundle's 2D animation timings: relationship icons by outcome level,
// blinking and rising, the speech bubble with its talk topic, posture effects, and effect
// objects that last as long as their animation.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

#include "LifeTestSupport.h"
#include "game/assets/AnimData2D.h"
#include "game/assets/ModelManager.h"
#include "game/life/GameTables.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/Graphics.h"
#include "runtime/Image.h"

using namespace lifetest;

namespace overlay {
constexpr int32_t kFrame = 16;
constexpr int32_t kIdleJoy = 15;

struct SpriteLog : UiRenderer::Recorder {
  struct Sprite {
    int32_t id;
    float x, y;
  };
  std::vector<Sprite> sprites;
  void sprite(int32_t id, float x, float y, float, float, float) override { sprites.push_back({id, x, y}); }
  void rendered() override {}
  int32_t count(int32_t id) const {
    return static_cast<int32_t>(std::count_if(sprites.begin(), sprites.end(), [&](const Sprite& s) { return s.id == id; }));
  }
};

class OverlayTest : public BundleSceneTest {
 protected:
  void SetUp() override {
    BundleSceneTest::SetUp();
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);
    world.setViewport(0, 0, 480, 320);
    world.setCameraTargetX(ZibWorld::tileCenterX(-2) / 65536.0f);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(ZibWorld::tileCenterY(0) / 65536.0f);
    world.setCameraYaw(35);
    world.setCameraPitch(45);
    world.setCameraDistance(400);
    world.updateCameraTransform();
    app.getUiRenderer()->setRecorder(&log);
  }
  void TearDown() override {
    app.getUiRenderer()->setRecorder(nullptr);
    BundleSceneTest::TearDown();
  }
  // One frame: the update, then the overlay of every object (as the world's painting does).
  void frame() {
    game->updateMapObjects(kFrame);
    log.sprites.clear();
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      game->getMapObjects()->elementAt(i)->paintOverlay(nullptr);
  }
  SpriteLog log;
};

// An outcome's level picks the icons over the reacting person: one to three plus icons for
// levels 2 to 0, minus icons for 4 to 6, nothing for the neutral 3. They show on even
// frames of the bubble animation and blink out on odd ones.
TEST_F(OverlayTest, OutcomeLevelsShowTheirIconsBlinking) {
  struct Case {
    int32_t level, sprite, icons;
  } cases[] = {{2, 242, 1}, {1, 242, 2}, {0, 242, 3}, {4, 243, 1}, {6, 243, 3}, {3, -1, 0}};
  for (const Case& c : cases) {
    MapObjectZib* ruth = placeZib(RUTH, -2, 0);
    ruth->startAction(kIdleJoy, nullptr, 0x10 | c.level, 0);  // outcome flags: the level in the low bits
    frame();
    const int32_t first = ruth->getEffectAnim();
    std::vector<int32_t> shown;  // icons drawn per frame while the bubble plays
    bool odd = false, even = false;
    for (int32_t i = 0; i < 60 && ruth->getEffectAnim() == first && first >= 0; ++i) {
      const int32_t f = ruth->getEffectAnimFrame();
      const int32_t drawn = c.sprite < 0 ? static_cast<int32_t>(log.sprites.size()) : log.count(c.sprite);
      if (f & 1) {
        odd = true;
        EXPECT_EQ(drawn, 0) << "level " << c.level << " frame " << f;
      } else {
        even = true;
        EXPECT_EQ(drawn, c.icons) << "level " << c.level << " frame " << f;
      }
      frame();
    }
    if (c.icons > 0) {
      EXPECT_TRUE(odd && even) << "level " << c.level;
    } else {
      EXPECT_TRUE(log.sprites.empty()) << "level " << c.level;
    }
    game->removeMapObject(ruth);
    game->updateMapObjects(0);
  }
}

// A rising bubble of a 2000 ms performance climbs while its time runs from 2000 to 1000 ms,
// then stays up; the icons of one bubble stand side by side, centred over the head.
TEST_F(OverlayTest, ARisingBubbleClimbsDuringItsFirstSecond) {
  MapObjectZib* ruth = placeZib(RUTH, -2, 0);
  ruth->playAction(-1, 2000, 2, true);
  auto iconsAt = [&]() {
    // The bubble's even frames show both icons.
    for (int32_t i = 0; i < 40; ++i) {
      frame();
      if (log.count(242) == 2) return log.sprites;
    }
    return std::vector<SpriteLog::Sprite>();
  };
  const auto start = iconsAt();
  ASSERT_EQ(start.size(), 2u);
  EXPECT_NEAR(start[0].y, start[1].y, 0.01f);
  EXPECT_LT(start[0].x, start[1].x);
  for (int32_t t = 0; t < 1100; t += kFrame) frame();
  const auto risen = iconsAt();
  ASSERT_EQ(risen.size(), 2u);
  EXPECT_LT(risen[0].y, start[0].y - 3.0f);  // higher on the screen
  for (int32_t t = 0; t < 300; t += kFrame) frame();
  const auto later = iconsAt();
  ASSERT_EQ(later.size(), 2u);
  EXPECT_NEAR(later[0].y, risen[0].y, 0.5f);
}

// A bubble hangs over the head of the person wherever that person stands in the room: the
// model's head node is a map position only when taken relative to the models' group.
TEST_F(OverlayTest, TheBubbleHangsOverTheHeadWhereverThePersonStands) {
  midp::ModelManager* models = midp::ModelManager::getInstance();
  models->setGameSources(state.get(), &world);
  for (const auto& [tx, ty] : {std::pair{-4, -2}, std::pair{-2, 0}, std::pair{0, 1}}) {
    MapObjectZib* ruth = placeZib(RUTH, tx, ty);
    ASSERT_TRUE(ruth->getModel() && ruth->getModel()->getNode(702)) << "a person's model with its head node";
    ruth->updateModelTransforms();  // the model placed at the person, as the world's painting does
    ruth->playAction(-1, 2000, 15, false);
    frame();
    ASSERT_EQ(log.count(377), 1) << tx << "," << ty;
    midp::array<int32_t> feet(3);
    world.worldToScreen(feet, ruth->getX(), 0, ruth->getY());
    const SpriteLog::Sprite& bubble = log.sprites[0];
    EXPECT_NEAR(bubble.x, static_cast<float>(feet[0]), 12.0f) << tx << "," << ty;
    EXPECT_LT(bubble.y, static_cast<float>(feet[1]) - 30.0f) << "over the head at " << tx << "," << ty;
    EXPECT_GT(bubble.y, static_cast<float>(feet[1]) - 200.0f) << tx << "," << ty;
    game->removeMapObject(ruth);
    game->updateMapObjects(0);
  }
  removeAllMapObjects();
  models->releaseResources();
  models->setGameSources(nullptr, nullptr);
}

// A chat's speaker shows the speech bubble with a talk topic over it; a posture effect
// shows one of its four sprites by frame.
TEST_F(OverlayTest, AChatShowsTheSpeechBubbleWithATopic) {
  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  MapObjectZib* bernie = placeZib(BERNIE, -1, 0);
  ruth->startAction(CHAT, bernie, 0, 0);
  bool bubble = false, topic = false;
  for (int32_t t = 0; t < 15000 && ruth->getCompletedActionCount() == 0; t += kFrame) {
    frame();
    for (size_t i = 0; i < log.sprites.size(); ++i) {
      if (log.sprites[i].id != 377) continue;
      bubble = true;
      if (i + 1 < log.sprites.size() && log.sprites[i + 1].id >= 460 && log.sprites[i + 1].id <= 523) {
        topic = true;
        EXPECT_NEAR(log.sprites[i + 1].y, log.sprites[i].y + 7.0f, 0.01f);  // inside the bubble
      }
    }
  }
  EXPECT_TRUE(bubble);
  EXPECT_TRUE(topic);

  bernie->playPostureAnim(45);
  log.sprites.clear();
  bernie->paintOverlay(nullptr);
  ASSERT_EQ(log.sprites.size(), 1u);
  EXPECT_EQ(log.sprites[0].id, 29 + bernie->getEffectAnimFrame());
}

// Effect objects last as long as what they show: an animation effect until its animation
// ends, a money effect a second and a half.
TEST_F(OverlayTest, EffectObjectsEndWithTheirAnimationOrAfterTheirTime) {
  struct Case {
    int32_t type;
    int32_t minMs, maxMs;
  } cases[] = {{MapObject::TYPE_EFFECT_ANIM, 1900, 2300}, {MapObject::TYPE_EFFECT_MONEY, 1500, 1540}};
  for (const Case& c : cases) {
    if (c.type == MapObject::TYPE_EFFECT_ANIM)
      game->spawnEffectAnim(ZibWorld::tileCenterX(-2), 0, ZibWorld::tileCenterY(0), 1);
    else
      game->spawnMoneyEffect(ZibWorld::tileCenterX(-2), ZibWorld::tileCenterY(0), -200);
    ASSERT_NE(find(c.type), nullptr);
    int32_t ms = 0;
    while (ms < 5000 && find(c.type)) {
      frame();
      ms += kFrame;
    }
    EXPECT_GE(ms, c.minMs) << c.type;
    EXPECT_LE(ms, c.maxMs) << c.type;
  }
}

// A broken object's breakdown animation loops, and each of its frames puts a spark (an
// effect model) at the object.
TEST_F(OverlayTest, ABrokenObjectSparksAtEachFrameOfItsBreakdown) {
  constexpr int32_t kOven = 94;
  MapObject* oven = nullptr;
  for (int32_t ty = -3; ty <= 1 && !oven; ++ty)
    for (int32_t tx = -4; tx <= 1 && !oven; ++tx)
      if (!game->findObjectCoveringTile(tx, ty)) oven = game->createMapObjectOnTile(kOven, tx, 0, ty, 0, -1);
  ASSERT_NE(oven, nullptr);
  ASSERT_TRUE(oven->hasDefFlag(MapObject::DEF_BREAKABLE));
  oven->breakDown();
  EXPECT_EQ(oven->getEffectAnimId(), 11);
  int32_t framesWithSparks = 0;
  for (int32_t t = 0; t < 2000; t += kFrame) {
    frame();
    if (find(MapObject::TYPE_EFFECT_MODEL)) ++framesWithSparks;
  }
  EXPECT_GE(framesWithSparks, 6);  // 220 ms a frame: about nine in two seconds
  oven->clearBroken();
  for (int32_t t = 0; t < 500; t += kFrame) frame();
  EXPECT_EQ(find(MapObject::TYPE_EFFECT_MODEL), nullptr);
}

// Every relationship state's change effect is one of the overlay's 2D animations, and a
// first greeting that makes the player an acquaintance shows it over the person greeted:
// an effect object that plays the animation through and draws on the picture while it lasts.
TEST_F(OverlayTest, ARelationshipChangeDrawsItsEffectOverThePerson) {
  const GameTables& tables = state->getTables();
  for (int32_t s = 0; s < tables.relStateChangeIds.length; ++s)
    EXPECT_GT(app.getAnimData2D()->getFrameCount(tables.relStateChangeIds[s]), 0)
        << "state " << s << "'s change effect " << tables.relStateChangeIds[s] << " is no animation";

  midp::ImageIPhone::installPlatform();
  constexpr int32_t kW = 480, kH = 320, kWhite = 0xFFFFFF;
  midp::ReferenceCountedPointer<midp::Image> picture(midp::Image::createImage(kW, kH));
  ASSERT_NE(picture.get(), nullptr);
  midp::ReferenceCountedPointer<midp::Graphics> g(picture->getGraphics());
  ASSERT_NE(g.get(), nullptr);
  midp::array<int32_t> pixels(kW * kH);
  // The pixels the overlays of one frame draw on a white picture.
  auto drawnPixels = [&] {
    g->setColor(kWhite);
    g->fillRect(0, 0, kW, kH);
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      game->getMapObjects()->elementAt(i)->paintOverlay(g.get());
    picture->getRGB(pixels, 0, kW, 0, 0, kW, kH);
    return static_cast<int32_t>(
        std::count_if(pixels.begin(), pixels.end(), [&](int32_t c) { return (c & 0xFFFFFF) != kWhite; }));
  };

  MapObjectZib* player = placeZib(0, -3, 0);
  MapObjectZib* ruth = placeZib(RUTH, -2, 0);
  ASSERT_EQ(state->getRelationship(RUTH), 0);
  ruth->onEvent(GREET, player);
  const int32_t now = state->getRelationship(RUTH);
  ASSERT_NE(now, 0) << "the greeting changed nothing";
  MapObject* effect = find(MapObject::TYPE_EFFECT_ANIM);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(effect->getEffectAnimId(), tables.relStateChangeIds[now]);
  int32_t frames = 0, framesDrawn = 0, mostPixels = 0;
  for (; frames < 500 && find(MapObject::TYPE_EFFECT_ANIM); ++frames) {
    game->updateMapObjects(kFrame);
    if (!find(MapObject::TYPE_EFFECT_ANIM)) break;
    // Ruth's own bubble is drawn too: the effect alone is the difference without it.
    const int32_t withEffect = drawnPixels();
    effect->hide();
    const int32_t without = drawnPixels();
    effect->show();
    framesDrawn += withEffect > without;
    mostPixels = std::max(mostPixels, withEffect - without);
  }
  EXPECT_GT(frames, 10) << "the effect ended at once";
  EXPECT_GT(framesDrawn, frames / 3) << "frames the effect drew on, of " << frames;
  EXPECT_GT(mostPixels, 20);
}

}  // namespace overlay
