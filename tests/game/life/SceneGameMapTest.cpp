// The game scene's camera and the touches on its map, on the sample home: drags, glide,
// twists and tilts, the zoom slider, framing until settled, picking radius and ties, the
// walk order of a floor tap, the random destination walk, the pointer mapping, and a
// followed person leaving the map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LifeTestSupport.h"
#include "game/world/ObjectDef.h"
#include "game/world/Room.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/array.h"

using namespace lifetest;

namespace scenegamemap {

constexpr int32_t kFrame = 16;
constexpr int32_t kTrashCan = 128;
constexpr int32_t kFridge = 82;

// A screen whose layout scale is not 1, so that device and logical pixels differ; the
// usual screen comes back when it goes.
struct ScaledScreen {
  midp::ScreenAdapter* screen;
  ScaledScreen() {
    midp::ScreenAdapter::setMainScreen(4.0f, 0);
    screen = midp::ScreenAdapter::create(1280, 1920);
  }
  ~ScaledScreen() {
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(320, 480);
  }
};

class SceneGameMapTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);
    world.setViewport(0, 0, 480, 320);
    aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, 0, 400);
    game->setGameState(SceneGame::STATE_PLAY);
  }
  void aim(float x, float z, float pitch, float yaw, float distance) {
    world.setCameraTargetX(x);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(z);
    world.setCameraPitch(pitch);
    world.setCameraYaw(yaw);
    world.setCameraDistance(distance);
    world.updateCameraTransform();
  }
  // A gesture's data: [1..8] the points, [9] the elapsed milliseconds.
  static midp::array<int32_t> gesture(std::vector<int32_t> v, int32_t dt) {
    midp::array<int32_t> a(10);
    for (size_t i = 0; i < v.size() && i < 8; ++i) a[static_cast<int32_t>(i) + 1] = v[i];
    a[9] = dt;
    return a;
  }
  static midp::array<int32_t> pointer(int32_t x, int32_t y) {
    midp::array<int32_t> a(3);
    a[0] = 0, a[1] = x, a[2] = y;
    return a;
  }
  float targetMoved(float x0, float z0) const {
    return std::hypot(world.getCameraTargetX() - x0, world.getCameraTargetZ() - z0);
  }
};

// A one-finger drag moves the target by the pixels times 0.5 + 0.001 (d - 200) in a house
// and 1.5 + 0.001 (d - 800) on the town map, away from the finger; afterwards the camera
// glides 700 ms at a linearly falling speed unless a finger comes down again.
TEST_F(SceneGameMapTest, DragsPanByTheDistanceAndGlideSevenHundredMilliseconds) {
  struct Case {
    int32_t map;
    float distance, moved;
  } cases[] = {{SceneGame::MAP_HOUSE, 200, 50},
               {SceneGame::MAP_HOUSE, 750, 105},
               {SceneGame::MAP_TOWN, 800, 150},
               {SceneGame::MAP_TOWN, 1800, 250}};
  for (const Case& c : cases) {
    game->setMapKind(c.map);
    const float x0 = world.getLimitCentreX(), z0 = world.getLimitCentreY();
    aim(x0, z0, 45, 0, c.distance);
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 300, 100}, kFrame));
    EXPECT_NEAR(targetMoved(x0, z0), c.moved, 0.01f) << c.distance;
    EXPECT_LT(world.getCameraTargetX(), x0);  // the map follows the finger
    EXPECT_EQ(game->getCameraInertiaMs(), SceneGame::kGlideMs);
  }
  game->setMapKind(SceneGame::MAP_HOUSE);
  EXPECT_EQ(game->getTutorialGestures() & SceneGame::GESTURE_PAN, SceneGame::GESTURE_PAN);

  // The glide after a 16 ms drag at distance 200: 50 units per 16 ms at first, each frame
  // a little less, nothing after 700 ms. It runs towards the map's centre from far out,
  // where the pan limiter never slows a move.
  const float x0 = world.getLimitCentreX() + 1000, z0 = world.getLimitCentreY();
  aim(x0, z0, 45, 0, 200);
  game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 300, 100}, kFrame));
  std::vector<float> steps;
  for (int32_t t = 0; t < 800; t += kFrame) {
    const float before = world.getCameraTargetX();
    game->updateCameraMode(kFrame);
    steps.push_back(before - world.getCameraTargetX());
  }
  // Each frame's step is cut to whole units, so the last few steps below one unit are
  // dropped.
  EXPECT_NEAR(steps[0], 50, 1.0f);
  const size_t gliding = (SceneGame::kGlideMs + kFrame - 1) / kFrame;  // 44 frames
  for (size_t i = 1; i < gliding; ++i) EXPECT_LE(steps[i], steps[i - 1] + 1.0f) << i;
  for (size_t i = 0; i < 38; ++i) EXPECT_GT(steps[i], 0) << i;
  EXPECT_NEAR(steps[22], 25, 2.0f);  // half way, half the speed
  for (size_t i = gliding; i < steps.size(); ++i) EXPECT_EQ(steps[i], 0) << i;

  // A finger coming down stops the glide where it is.
  aim(x0, z0, 45, 0, 200);
  game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 300, 100}, kFrame));
  game->updateCameraMode(kFrame);
  game->handleEvent(Scene::EVENT_POINTER_PRESSED, pointer(100, 100));
  const float held = world.getCameraTargetX();
  game->updateCameraMode(kFrame);
  EXPECT_EQ(world.getCameraTargetX(), held);
}

// Each glide frame moves the target by the frame's step cut to whole units, the speed taken
// from the glide time left before the frame: a step below one unit leaves the target where
// it is, in either direction and whatever its fraction, and a glide one way mirrors the
// same glide the other way. The drags at distance 200 give 0.5 units per pixel over 16 ms.
TEST_F(SceneGameMapTest, AGlideMovesByWholeUnitsTheSameEitherWay) {
  struct Case {
    const char* name;
    int32_t fingerX, fingerZ;    // the drag, in pixels
    std::vector<int32_t> frames;  // the glide frames' lengths, in ms
    float movedX, movedZ;         // from where the target stood before the glide
  } cases[] = {
      {"half a unit left", 1, 0, {16}, 0, 0},
      {"half a unit right", -1, 0, {16}, 0, 0},
      {"half a unit down, twice", 0, -1, {16, 16}, 0, 0},
      {"twenty left, ten down", 40, -20, {16}, -20, 10},
      // 0.0625 units per ms: 350 ms at full speed (21.875), then at half speed (10.9375),
      // then the glide is over. 1.5 units a frame at first: whole units for 15 frames.
      {"long frames", 2, 0, {350, 350, 350}, -31, 0},
      {"long frames back", -2, 0, {350, 350, 350}, 31, 0},
      {"slow to the end", 0, 3, std::vector<int32_t>(50, 16), 0, -15},
      {"slow to the end back", 0, -3, std::vector<int32_t>(50, 16), 0, 15},
  };
  for (const Case& c : cases) {
    for (float fraction : {0.25f, 0.75f}) {
      SCOPED_TRACE(testing::Message() << c.name << ", from a fraction " << fraction);
      aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, 0, 200);
      game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 200 + c.fingerX, 100 + c.fingerZ}, kFrame));
      // From a start off the whole units.
      const float x0 = std::floor(world.getLimitCentreX()) + fraction;
      const float z0 = std::floor(world.getLimitCentreY()) + fraction;
      aim(x0, z0, 45, 0, 200);
      for (int32_t ms : c.frames) game->updateCameraMode(ms);
      EXPECT_FLOAT_EQ(world.getCameraTargetX() - x0, c.movedX);
      EXPECT_FLOAT_EQ(world.getCameraTargetZ() - z0, c.movedZ);
    }
  }
}

// Two fingers: a twist turns the yaw by the change of the fingers' angle (the short way
// round) with a glide speed of at most 0.5 degrees per ms; both fingers moving the same way
// only tilt; the tilt follows the fingers' mean height times 0.7 within 15-75 degrees.
TEST_F(SceneGameMapTest, TwoFingersTwistAndTiltWithinTheirLimits) {
  struct Case {
    const char* name;
    std::vector<int32_t> points;  // A before, B before, A now, B now
    int32_t dt;
    float pitch, yawTurn, yawSpeed, pitchAfter;
  } cases[] = {
      // A rests, B circles a quarter turn about it.
      {"one resting", {100, 100, 200, 100, 100, 100, 100, 200}, 1000, 30, 90, 0.09f, 30 + 50 * 0.7f},
      // Both turn about their middle: opposite sides of the line through them.
      {"both circling", {100, 100, 200, 100, 150, 50, 150, 150}, 1000, 45, 90, 0.09f, 45},
      // A fast turn: the glide speed stops at 0.5 degrees per ms.
      {"fast", {100, 100, 200, 100, 100, 100, 100, 200}, 16, 45, 90, 0.5f, 75},
      // B crosses the atan2 seam: a small turn, not nearly a whole one.
      {"across the seam", {200, 100, 100, 101, 200, 100, 100, 99}, 1000, 45, 1.146f, 0.001146f, 44.3f},
      // Both move down in parallel: no twist, tilted, stopped at 75 and at 15.
      {"parallel down", {100, 100, 200, 100, 100, 200, 200, 200}, 16, 45, 0, 0, 75},
      {"parallel up", {100, 300, 200, 300, 100, 100, 200, 100}, 16, 45, 0, 0, 15},
  };
  for (const Case& c : cases) {
    aim(world.getLimitCentreX(), world.getLimitCentreY(), c.pitch, 10, 400);
    game->onMapGesture(Scene::EVENT_TWO_FINGER_DRAG_MOVE, gesture(c.points, c.dt));
    EXPECT_NEAR(world.getCameraYaw() - 10, c.yawTurn, 0.05f) << c.name;
    EXPECT_NEAR(game->getCameraYawVelocity(), c.yawSpeed, 0.0005f) << c.name;
    EXPECT_NEAR(world.getCameraPitch(), c.pitchAfter, 0.001f) << c.name;
    EXPECT_EQ(game->getCameraInertiaMs(), SceneGame::kGlideMs) << c.name;
  }
  // The tilt glides at half its speed and never past the limits either.
  aim(world.getLimitCentreX(), world.getLimitCentreY(), 70, 0, 400);
  game->onMapGesture(Scene::EVENT_TWO_FINGER_DRAG_MOVE, gesture({100, 100, 200, 100, 100, 110, 200, 110}, 10));
  EXPECT_FLOAT_EQ(world.getCameraPitch(), 75);
  EXPECT_FLOAT_EQ(game->getCameraPitchVelocity(), 0.25f);
  for (int32_t t = 0; t < 800; t += kFrame) game->updateCameraMode(kFrame);
  EXPECT_FLOAT_EQ(world.getCameraPitch(), 75);
}

// The zoom slider: a press on it (or just above or below) makes drags set the distance
// from the finger's height, top 200 and bottom 750, on the town map 800 and 1800; a press
// beside it pans.
TEST_F(SceneGameMapTest, TheZoomSliderSetsTheDistanceFromTopToBottom) {
  game->setZoomSliderRect(440, 45, 30, 150, 50, 140);
  struct Case {
    int32_t map, pressY, dragY;
    float distance;
  } cases[] = {{SceneGame::MAP_HOUSE, 100, 50, 200},   {SceneGame::MAP_HOUSE, 100, 190, 750},
               {SceneGame::MAP_HOUSE, 40, 0, 200},     {SceneGame::MAP_HOUSE, 200, 300, 750},
               {SceneGame::MAP_HOUSE, 100, 120, 475},  {SceneGame::MAP_TOWN, 100, 50, 800},
               {SceneGame::MAP_TOWN, 100, 190, 1800}};
  for (const Case& c : cases) {
    game->setMapKind(c.map);
    aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, 0, 500);
    game->onMapGesture(Scene::EVENT_POINTER_PRESSED, pointer(450, c.pressY));
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({450, c.pressY, 0, 0, 450, c.dragY}, kFrame));
    EXPECT_FLOAT_EQ(world.getCameraDistance(), c.distance) << c.pressY << " " << c.dragY;
    EXPECT_FLOAT_EQ(world.getCameraTargetX(), world.getLimitCentreX());
  }
  game->setMapKind(SceneGame::MAP_HOUSE);
  // Beside the slider the same drag pans and leaves the distance.
  aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, 0, 500);
  game->onMapGesture(Scene::EVENT_POINTER_PRESSED, pointer(430, 100));
  game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({430, 100, 0, 0, 430, 150}, kFrame));
  EXPECT_FLOAT_EQ(world.getCameraDistance(), 500);
  EXPECT_NE(world.getCameraTargetZ(), world.getLimitCentreY());
}

// At an interface scale other than 1 the in-game menu hands the map logical points, play
// device ones: the same finger path sets the same zoom on the slider (down to its bottom)
// and pans the view as far in build mode as in play.
TEST_F(SceneGameMapTest, BuildModeGesturesFollowTheFingerAtAnyInterfaceScale) {
  const ScaledScreen scaled;
  midp::ScreenAdapter* screen = scaled.screen;
  ASSERT_NE(screen, nullptr);
  ASSERT_NE(screen->getScale(), 1.0f);
  game->setZoomSliderRect(440, 45, 30, 150, 50, 140);
  // The finger's path in device pixels, and what the scene gets in each state.
  auto inState = [&](int32_t state, int32_t x, int32_t y) {
    game->setGameState(state);
    game->transformPointer(x, y);
    return std::make_pair(x, y);
  };
  auto device = [&](int32_t x, int32_t y) {
    screen->logicalToDevice(x, y);
    return std::make_pair(x, y);
  };
  // Slider: pressed on the knob's track, dragged to logical heights on the track and past
  // its bottom.
  struct SliderCase {
    int32_t dragY;
    float distance;
  } sliderCases[] = {{120, 475}, {190, 750}, {260, 750}};
  for (int32_t state : {SceneGame::STATE_PLAY, SceneGame::STATE_INGAME_MENU}) {
    for (const SliderCase& c : sliderCases) {
      SCOPED_TRACE(std::to_string(state) + " drag to " + std::to_string(c.dragY));
      aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, 0, 500);
      const auto from = device(450, 100), to = device(450, c.dragY);
      const auto p = inState(state, from.first, from.second), q = inState(state, to.first, to.second);
      game->onMapGesture(Scene::EVENT_POINTER_PRESSED, pointer(p.first, p.second));
      game->onMapGesture(Scene::EVENT_DRAG_MOVE,
                         gesture({p.first, p.second, 0, 0, q.first, q.second}, kFrame));
      EXPECT_NEAR(world.getCameraDistance(), c.distance, 5.0f);
    }
  }
  // Pan and tilt: the same finger path moves the view as far in both states.
  float moved[2] = {}, tilted[2] = {};
  int32_t k = 0;
  for (int32_t state : {SceneGame::STATE_PLAY, SceneGame::STATE_INGAME_MENU}) {
    const float x0 = world.getLimitCentreX(), z0 = world.getLimitCentreY();
    aim(x0, z0, 45, 0, 400);
    const auto a = inState(state, 800, 900), b = inState(state, 1000, 900);
    game->onMapGesture(Scene::EVENT_POINTER_PRESSED, pointer(a.first, a.second));
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({a.first, a.second, 0, 0, b.first, b.second}, kFrame));
    moved[k] = targetMoved(x0, z0);
    const auto a0 = inState(state, 800, 900), b0 = inState(state, 1000, 900);
    const auto a1 = inState(state, 800, 930), b1 = inState(state, 1000, 930);
    game->onMapGesture(Scene::EVENT_TWO_FINGER_DRAG_MOVE, gesture({a0.first, a0.second, b0.first, b0.second,
                                                                   a1.first, a1.second, b1.first, b1.second},
                                                                  kFrame));
    tilted[k++] = world.getCameraPitch() - 45;
  }
  EXPECT_NEAR(moved[0], 200 * 0.7f, 0.5f);  // 200 device pixels at distance 400
  EXPECT_NEAR(moved[1], moved[0], 1.0f);
  EXPECT_NEAR(tilted[0], 30 * 0.7f, 0.01f);
  EXPECT_NEAR(tilted[1], tilted[0], 0.5f);
}

// Framing a point glides through the filters and counts as settled only once the six
// differences add up to less than 1.0; then the camera is free again. A person followed
// while an action menu is open is not taken.
TEST_F(SceneGameMapTest, FramingSettlesBelowOneAndFreesTheCamera) {
  const float x0 = world.getLimitCentreX(), z0 = world.getLimitCentreY();
  game->frameCameraOn(x0 + 100, z0 - 50, 300);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FRAME_POINT);
  EXPECT_FLOAT_EQ(game->getSavedCameraView(SceneGame::CAM_DISTANCE), 400);
  auto difference = [&] {
    return std::fabs(world.getCameraTargetX() - (x0 + 100)) + std::fabs(world.getCameraTargetZ() - (z0 - 50)) +
           std::fabs(world.getCameraDistance() - 300) + std::fabs(world.getCameraTargetY()) +
           std::fabs(world.getCameraPitch() - 45) + std::fabs(world.getCameraYaw());
  };
  int32_t frames = 0;
  float last = difference();
  while (game->getCameraMode() == SceneGame::CAMERA_FRAME_POINT && frames < 500) {
    game->updateCameraMode(kFrame);
    ++frames;
    if (game->getCameraMode() == SceneGame::CAMERA_FRAME_POINT) {
      EXPECT_GE(difference(), 1.0f) << frames;
    }
    last = difference();
  }
  EXPECT_LT(last, 1.0f);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
  EXPECT_GT(frames * kFrame, 300);   // a glide, not a jump
  EXPECT_LT(frames * kFrame, 3000);  // within the filter's window and a little

  // Back to the saved view.
  game->restoreCamera();
  for (int32_t t = 0; t < 3000; t += kFrame) game->updateCameraMode(kFrame);
  EXPECT_NEAR(world.getCameraDistance(), 400, 1.0f);

  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  MapObject* can = game->createMapObjectOnTile(kTrashCan, -1, -1, 0, 0, -1);
  ASSERT_NE(can, nullptr);
  game->setActionMenuTarget(can);
  game->setCameraFollowTarget(ruth);
  EXPECT_EQ(game->getCameraFollowTarget(), nullptr);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_RESTORE);
  game->setActionMenuTarget(nullptr);
  game->setCameraFollowTarget(ruth);
  EXPECT_EQ(game->getCameraFollowTarget(), ruth);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FOLLOW_PERSON);
}

// An action menu frames its object and ignores drags; once closed, by the player or by a
// hint that shows itself over it, the camera is free and a drag pans again.
TEST_F(SceneGameMapTest, AClosedActionMenuLeavesTheCameraFree) {
  MapObject* fridge = game->createMapObjectOnTile(kFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  for (int32_t closer = 0; closer < 2; ++closer) {
    SCOPED_TRACE(closer == 0 ? "closed" : "a hint");
    game->setCameraFocus(fridge);
    game->openActionMenu(fridge);
    ASSERT_TRUE(game->isActionMenuOpen());
    ASSERT_EQ(game->getCameraMode(), SceneGame::CAMERA_FRAME_FOCUS);
    float x0 = world.getCameraTargetX(), z0 = world.getCameraTargetZ();
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 300, 100}, kFrame));
    EXPECT_EQ(targetMoved(x0, z0), 0.0f) << "framing ignores drags";
    if (closer == 0) {
      game->closeActionMenu();
    } else {
      game->queueHint(9);
      ASSERT_TRUE(game->showNextPopup());
      ASSERT_TRUE(game->isPopupShowing());
      game->acknowledgePopup();
    }
    EXPECT_FALSE(game->isActionMenuOpen());
    EXPECT_EQ(game->getCameraFocus(), nullptr);
    EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
    x0 = world.getCameraTargetX(), z0 = world.getCameraTargetZ();
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, gesture({200, 100, 0, 0, 300, 100}, kFrame));
    EXPECT_GT(targetMoved(x0, z0), 1.0f);
  }
}

// In play, an action wheel on any of the home's objects, seen from any side, frames a point
// in the object's own room: the wheel's sideways shift used to carry the target through the
// room's wall, where the walls facing the camera stay up and hide the object.
TEST_F(SceneGameMapTest, AnActionWheelFramesAPointInItsObjectsRoom) {
  world.resetForNewGame();  // the home as a new game furnishes it
  ASSERT_TRUE(world.prepareWorldHouse(0));
  auto roomAt = [this](float x, float z) {
    return world.getRoomIndexAt(static_cast<int32_t>(std::floor(x / 32.0f)), static_cast<int32_t>(std::floor(z / 32.0f)));
  };
  int32_t framed = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->hasDefFlag(MapObject::DEF_PERSON | MapObject::DEF_MARKER) || o == game->getWalkToMarker()) continue;
    int32_t p[3];
    o->getAttachPoint(p, 0);
    const int32_t room = roomAt(static_cast<float>(p[0]) / 65536.0f, static_cast<float>(p[2]) / 65536.0f);
    if (room < 0) continue;  // out in the garden: no walls to cross
    for (float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
      aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, yaw, 400);
      game->setCameraFocus(o);
      game->openActionMenu(o);
      ASSERT_TRUE(game->isActionMenuOpen());
      game->updateCameraMode(kFrame);
      EXPECT_EQ(roomAt(game->getDesiredCamera(SceneGame::CAM_X), game->getDesiredCamera(SceneGame::CAM_Z)), room)
          << "type " << o->getType() << " at (" << o->getTileX() << ", " << o->getTileY() << "), yaw " << yaw;
      game->closeActionMenu();
      ++framed;
    }
  }
  EXPECT_GE(framed, 4 * 5);
  removeAllMapObjects();
}

// In play, while an action wheel is open on any of the home's pieces and its camera glides
// there from any room, seen from any side, no standing wall lies between the eye and the
// piece: on its way the target crosses other rooms, whose far walls stood in between (the
// bed's wheel, the camera coming from over the bathroom, hid the bed behind the
// bathroom's wall). A door or window is shown in its wall; the garden has no walls.
TEST_F(SceneGameMapTest, NoStandingWallHidesAPieceWhileItsWheelFramesIt) {
  world.resetForNewGame();  // the home as a new game furnishes it
  ASSERT_TRUE(world.prepareWorldHouse(0));
  std::vector<std::pair<float, float>> starts;
  for (int32_t r = 0; r < world.getRoomCount(); ++r)
    if (Room* room = world.getRoom(r))
      starts.emplace_back(32.0f * (room->getX() + room->getWidth() / 2.0f),
                          32.0f * (room->getY() + room->getHeight() / 2.0f));
  ASSERT_GE(starts.size(), 2u);
  int32_t framed = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->hasDefFlag(MapObject::DEF_PERSON | MapObject::DEF_MARKER | OBJECT_FLAG_WALL_ITEM) ||
        o == game->getWalkToMarker())
      continue;
    int32_t p[3];
    o->getAttachPoint(p, 0);
    if (world.getRoomIndexAt(p[0] >> 21, p[2] >> 21) < 0) continue;
    p[1] += 16 << 16;  // the middle of the piece, where the framing aims
    for (const auto& start : starts)
      for (float yaw = -180.0f; yaw < 180.0f; yaw += 45.0f) {
        aim(start.first, start.second, 45, yaw, 400);
        game->setCameraFocus(o);
        game->openActionMenu(o);
        ASSERT_TRUE(game->isActionMenuOpen());
        int32_t hidden = 0, t = 0;
        for (; t < 3000 && (t < 100 || !game->isCameraSettled()); t += kFrame) {
          game->updateCameraMode(kFrame);
          world.updateCameraTransform();  // as each frame's drawing does
          if (world.isBehindWall(p[0], p[1], p[2], 4 << 16)) ++hidden;
        }
        EXPECT_TRUE(game->isCameraSettled());
        EXPECT_EQ(hidden, 0) << "type " << o->getType() << " at (" << o->getTileX() << ", " << o->getTileY()
                             << "), from (" << start.first << ", " << start.second << "), yaw " << yaw << ": hidden "
                             << hidden * kFrame << " of " << t << " ms";
        game->closeActionMenu();
        ++framed;
      }
  }
  EXPECT_GE(framed, 8 * 3 * 10);
  removeAllMapObjects();
}

// A door's or window's wheel leaves the piece in its wall: the wall it lies in stands or is
// cut as the camera alone would have it, not cut for standing "between" the eye and it.
TEST_F(SceneGameMapTest, ADoorOrWindowWhoseWheelIsOpenStaysInItsWall) {
  world.resetForNewGame();
  ASSERT_TRUE(world.prepareWorldHouse(0));
  int32_t checked = 0, standing = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (!o->hasDefFlag(OBJECT_FLAG_WALL_ITEM)) continue;
    for (float yaw = -180.0f; yaw < 180.0f; yaw += 45.0f) {
      aim(world.getLimitCentreX(), world.getLimitCentreY(), 45, yaw, 400);
      game->setCameraFocus(o);
      game->openActionMenu(o);
      for (int32_t t = 0; t < 3000; t += kFrame) game->updateCameraMode(kFrame);
      ASSERT_TRUE(game->isCameraSettled());
      int32_t p[3];
      o->getAttachPoint(p, 0);
      const float px = p[0] / 65536.0f, pz = p[2] / 65536.0f;
      std::vector<int32_t> framedLevels, plainLevels;
      auto levels = [&](std::vector<int32_t>& out) {
        for (int32_t r = 0; r < world.getRoomCount(); ++r) {
          Room* room = world.getRoom(r);
          if (!room) continue;
          const float X = 32.0f * room->getX(), Y = 32.0f * room->getY();
          const float X1 = X + 32.0f * room->getWidth(), Y1 = Y + 32.0f * room->getHeight();
          const bool in[4] = {std::abs(pz - Y) <= 4 && X <= px && px <= X1, std::abs(px - X1) <= 4 && Y <= pz && pz <= Y1,
                              std::abs(pz - Y1) <= 4 && X <= px && px <= X1, std::abs(px - X) <= 4 && Y <= pz && pz <= Y1};
          for (int32_t w = 0; w < 4; ++w)
            if (in[w]) out.push_back(room->getWallLevel(w));
        }
      };
      levels(framedLevels);
      world.keepInView(nullptr);
      world.update(0);
      levels(plainLevels);
      if (plainLevels.empty()) {  // its point lies in no wall (one item reads (0, 0) here)
        game->closeActionMenu();
        continue;
      }
      EXPECT_EQ(framedLevels, plainLevels) << "type " << o->getType() << " at (" << o->getTileX() << ", "
                                           << o->getTileY() << "), yaw " << yaw;
      for (int32_t level : plainLevels) standing += level == Room::FULL_HEIGHT;
      game->closeActionMenu();
      ++checked;
    }
  }
  EXPECT_GE(checked, 8 * 3);
  EXPECT_GT(standing, 0);  // some of those walls stand, so the comparison means something
  removeAllMapObjects();
}

// The time since the player's last command (what lets the player's person socialise on
// its own after 20 s) runs once per frame at the frame's pace.
TEST_F(SceneGameMapTest, TheTimeSinceTheLastCommandRunsOncePerFrame) {
  for (int32_t i = 0; i < 20 && game->showNextPopup(); ++i) {
    if (game->isPopupShowing()) game->acknowledgePopup();
    game->setState(SceneGame::STATE_PLAY);
  }
  ASSERT_FALSE(game->isPopupShowing());
  game->noteCommand();
  for (int32_t i = 0; i < 10; ++i) game->update(kFrame);
  EXPECT_EQ(game->getMsSinceLastCommand(), 10 * kFrame);
}

// A followed visitor that another object's update removes in the middle of the pass: the
// scene drops it as follow object (and as focus, active person and action-menu target),
// so the next frames' framing reads nothing that was released (ASan).
TEST_F(SceneGameMapTest, AFollowedVisitorRemovedMidPassIsDropped) {
  struct Remover : MapObject {
    explicit Remover(AppEngine* a) : MapObject(a) {}
    MapObject* victim = nullptr;
    void update(int32_t dt) override {
      if (victim) victim->removeFromScene();
      victim = nullptr;
      MapObject::update(dt);
    }
  };
  MapObjectZib* visitor = placeZib(TOM, -3, 0);
  auto* remover = place<Remover>(kTrashCan, -1, -2);
  remover->victim = visitor;
  game->setCameraFollowTarget(visitor);
  ASSERT_EQ(game->getCameraMode(), SceneGame::CAMERA_FOLLOW_PERSON);
  game->setActiveZib(visitor);
  game->setCameraFocus(visitor);
  game->setActionMenuTarget(visitor);
  for (int32_t i = 0; i < 5; ++i) game->updateCameraMode(kFrame);

  game->updateMapObjects(kFrame);  // removed by the remover, released at the pass's end
  EXPECT_EQ(game->getCameraFollowTarget(), nullptr);
  EXPECT_EQ(game->getCameraFocus(), nullptr);
  EXPECT_EQ(game->getActiveZib(), nullptr);
  EXPECT_EQ(game->getActionMenuTarget(), nullptr);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
  for (int32_t i = 0; i < 5; ++i) game->updateCameraMode(kFrame);

  // The player's walk-to marker goes with the player.
  MapObject* player = game->createMapObjectOnTile(MapObject::TYPE_PLAYER, -3, 0, 1, 0, 0);
  ASSERT_NE(player, nullptr);
  ASSERT_NE(game->getWalkToMarker(), nullptr);
  game->followActiveZib();
  game->removeMapObject(player);
  EXPECT_EQ(game->getWalkToMarker(), nullptr);
  EXPECT_EQ(game->getCameraFollowTarget(), nullptr);
  game->updateMapObjects(kFrame);
  game->updateCameraMode(kFrame);
}

// The pick radius grows from 50 pixels at distance 750 to 120 at 200 (a point scores
// |dx| + |dy| and must be strictly inside); of two objects at the same point the one made
// first is picked.
TEST_F(SceneGameMapTest, PickRadiusFollowsTheDistanceAndTiesGoToTheEarlier) {
  MapObject* first = game->createMapObjectOnTile(kTrashCan, -2, 0, -1, 0, -1);
  MapObject* second = game->createMapObjectOnTile(kTrashCan, -2, 0, -1, 0, -1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  first->setInView(true);
  second->setInView(true);
  struct Case {
    float distance;
    int32_t radius;
  } cases[] = {{750, 50}, {200, 120}, {475, 85}};
  for (const Case& c : cases) {
    aim(first->getX() / 65536.0f, first->getY() / 65536.0f, 60, 0, c.distance);
    midp::array<int32_t> at(3);
    world.worldToScreen(at, first->getX(), 0, first->getY());
    EXPECT_EQ(game->pickObjectAt(at[0] + c.radius - 1, at[1], 0), first) << c.distance;
    EXPECT_EQ(game->pickObjectAt(at[0] + c.radius / 2, at[1] - (c.radius - 1 - c.radius / 2), 0), first);
    EXPECT_EQ(game->pickObjectAt(at[0] + c.radius, at[1], 0), nullptr) << c.distance;
  }
}

// A floor tap in play on a free walkable tile orders the player to walk to the exact
// ground point under the finger; a tap on a person's tile or past a nearer wall orders
// nothing, and outside the play states the floor is not walked to.
TEST_F(SceneGameMapTest, AFloorTapWalksThePlayerToTheExactGroundPoint) {
  aim(ZibWorld::tileCenterX(-2) / 65536.0f, ZibWorld::tileCenterY(-1) / 65536.0f, 60, 0, 400);
  MapObject* made = game->createMapObjectOnTile(MapObject::TYPE_PLAYER, -3, 0, 0, 0, 0);
  ASSERT_NE(made, nullptr);
  auto* player = static_cast<MapObjectZib*>(made);
  ASSERT_EQ(game->getPlayerZib(), player);
  // A point off the tile centre, in the middle room.
  const int32_t gx = ZibWorld::tileCenterX(-1) + 0x50000, gy = ZibWorld::tileCenterY(-1) - 0x38000;
  ASSERT_TRUE(world.isWalkableAt(gx, gy));
  midp::array<int32_t> at(3), ground(4);
  world.worldToScreen(at, gx, 0, gy);
  world.screenToGround(ground, at[0], at[1]);
  ASSERT_TRUE(world.isWalkableAt(ground[0], ground[2]));

  game->setGameState(0);
  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(player->getCurrentAction(), 0);
  game->setGameState(SceneGame::STATE_PLAY);
  game->clearRequests();
  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(player->getCurrentAction(), WALKTO);
  EXPECT_EQ(player->getParam1(), ground[0]);
  EXPECT_EQ(player->getParam2(), ground[2]);
  EXPECT_NE(player->getParam1(), ZibWorld::tileCenterX(-1));
  ASSERT_FALSE(game->getRequests().empty());
  EXPECT_EQ(game->getRequests().back().what, "sound");
  EXPECT_EQ(game->getRequests().back().a, 21);
  EXPECT_EQ(game->getTapPhase(), 0x200000);
  for (int32_t t = 0; t < 6000 && player->getCurrentAction() == WALKTO; t += kFrame) game->updateMapObjects(kFrame);
  EXPECT_EQ(player->getTileX(), ground[0] >> 21);
  EXPECT_EQ(player->getTileY(), ground[2] >> 21);

  // Past the living room's north wall, still standing at full height, the ray meets the
  // wall before the ground: no order.
  const int32_t bx = ZibWorld::tileCenterX(-2), by = ZibWorld::tileCenterY(-5);
  ASSERT_TRUE(world.isWalkableAt(bx, by));
  world.worldToScreen(at, bx, 0, by);
  world.screenToGround(ground, at[0], at[1]);
  const int32_t wall = world.getNearestRoomDistance(at[0], at[1]);
  ASSERT_GT(wall, 0);
  ASSERT_LT(wall, ground[3]);
  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(player->getCurrentAction(), 0);

  // Nobody walks onto a person's tile.
  MapObjectZib* ruth = placeZib(RUTH, -3, -1);
  world.worldToScreen(at, ruth->getX() + 0x40000, 0, ruth->getY());
  const int32_t ordersBefore = player->getCompletedActionCount();
  game->setPickMask(0);  // Ruth herself is not picked
  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(player->getCurrentAction(), 0);
  EXPECT_EQ(player->getCompletedActionCount(), ordersBefore);
}

// The random destination walk tries every object once: the single flagged object is found
// wherever it stands and wherever the walk starts, and without one nothing is found.
TEST_F(SceneGameMapTest, RandomDestinationTriesEachObjectOnce) {
  std::vector<MapObject*> objects;
  const int32_t before = game->getMapObjects()->size();
  for (int32_t i = 0; i < 40; ++i) objects.push_back(game->createMapObjectOnTile(kTrashCan, 20 + i, 0, 20, 0, -1));
  EXPECT_EQ(game->pickDestination(), nullptr);
  const int32_t n = game->getMapObjects()->size();
  ASSERT_EQ(n, before + 40);
  for (int32_t k : {0, n / 2, n - 3}) {  // each pass removes one
    MapObject* flagged = game->getMapObjects()->elementAt(k);
    flagged->addDefFlag(0x400);
    for (int32_t draw = 0; draw < 12; ++draw) EXPECT_EQ(game->pickDestination(), flagged) << k;
    game->removeMapObject(flagged);
    game->updateMapObjects(0);
  }
}

// Touches reach the map in device pixels only in play and the tutorial with no menu or
// popup taking them.
TEST_F(SceneGameMapTest, PointerMappingFollowsTheStateAndWhatIsOpen) {
  const ScaledScreen scaled;
  midp::ScreenAdapter* screen = scaled.screen;
  auto mapped = [&](int32_t x, int32_t y) {
    game->transformPointer(x, y);
    return std::make_pair(x, y);
  };
  auto logical = [&](int32_t x, int32_t y) {
    if (screen) screen->deviceToLogical(x, y);
    return std::make_pair(x, y);
  };
  const std::pair<int32_t, int32_t> device{300, 200};
  ASSERT_NE(logical(300, 200), device);
  game->setGameState(SceneGame::STATE_PLAY);
  EXPECT_EQ(mapped(300, 200), device);
  game->setGameState(SceneGame::STATE_TUTORIAL);
  EXPECT_EQ(mapped(300, 200), device);
  game->setMediaMenuOpen(true);
  EXPECT_EQ(mapped(300, 200), logical(300, 200));
  game->setMediaMenuOpen(false);
  game->setPopupShowing(true);
  EXPECT_EQ(mapped(300, 200), logical(300, 200));
  game->setPopupShowing(false);
  MapObject* fridge = game->createMapObjectOnTile(kFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  game->setActionMenuTarget(fridge);
  game->setUiBlocked(false);
  EXPECT_EQ(mapped(300, 200), logical(300, 200));
  game->setUiBlocked(true);
  EXPECT_EQ(mapped(300, 200), device);
  game->setGameState(7);
  EXPECT_EQ(mapped(300, 200), logical(300, 200));
}

}  // namespace scenegamemap
