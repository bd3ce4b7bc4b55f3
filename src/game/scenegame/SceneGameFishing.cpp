// The fishing mini-game: a fish chosen by the player's rank swims back and forth in front
// of the person; tilting the device keeps the rod over it and fills the catch meter, a
// jerk once the meter is full lands it. No touch input and no time limit.
#include <algorithm>
#include <cmath>

#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "m3g/Transform.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/engine/AppEngine.h"

namespace {
struct FishRow {
  int32_t item, model;
  float speed, minStep;
};
constexpr FishRow kFishTable[] = {
    {29, 52, 0.5f, 0.5f}, {30, 51, 0.6f, 0.4f}, {31, 52, 0.7f, 0.3f},
    {32, 54, 0.8f, 0.2f}, {33, 53, 1.0f, 0.2f},
};
constexpr int32_t kTackleModel = 55;
// The fishing spots' types: NE, NW, SE, SW.
constexpr int32_t kFirstFishingSpot = 6, kLastFishingSpot = 9;
bool isFishingSpot(int32_t type) { return type >= kFirstFishingSpot && type <= kLastFishingSpot; }
constexpr int32_t kPoseCast = 60, kPoseReelEmpty = 61, kPoseHold = 63, kPoseReelFish = 64;
constexpr float kJerkG = 2.0f;

const FishRow& fishRow(int32_t item) {
  for (const FishRow& r : kFishTable)
    if (r.item == item) return r;
  return kFishTable[0];
}

midp::ReferenceCountedPointer<midp::Node> ownFishNode(midp::Node* n) {
  midp::ReferenceCountedPointer<midp::Node> held(n);
  if (n) n->release();
  return held;
}

// The town map loads only its own atlas, not the object atlas that the gear's surfaces
// take (they would be drawn plain white there): at the town's lake the gear takes the
// town's opaque surface, whose 4 x 4 squares lie where the object atlas's do.
constexpr int32_t kObjectAtlasSlot = 3, kTownAtlasSlot = 11;
void useTownAtlas(midp::Node* gear) {
  if (midp::ModelManager* mm = gear ? midp::ModelManager::getInstance() : nullptr)
    mm->replaceAppearance(gear, kObjectAtlasSlot, kTownAtlasSlot);
}
}  // namespace

// A model at the person, turned to the person's facing and then by `turn` degrees, `reach`
// units out along its front. The fish swims on an arc at the rod's reach in front of the
// person, and the rod swings over the same arc: a fish at 0 or 2 lies `kSwing` degrees to
// either side of straight ahead, as does the rod tipped fully either way, so the rod's tip
// stands over the fish exactly when the catch meter fills.
void SceneGame::placeAtPlayer(midp::Node* node, float turn, float reach) {
  if (!node || !playerZib) return;
  const float angle = static_cast<float>(MapObject::facingToAngle(playerZib->getFacing()) >> 16) + turn;
  const float radians = angle * 3.1415927f / 180.0f;
  const float x = static_cast<float>(playerZib->getX()) / 65536.0f + reach * std::sin(radians);
  const float z = static_cast<float>(playerZib->getY()) / 65536.0f + reach * std::cos(radians);
  const float h = static_cast<float>(playerZib->getElevation()) / 65536.0f;
  node->setTranslation(x, h, z);
  node->setOrientation(angle, 0, 1, 0);
}

bool SceneGame::getFishingScreenPos(int32_t what, int32_t out[2]) {
  ZibWorld* world = mapWorld();
  if (!world || !playerZib) return false;
  // The player's feet, the fish model's origin, the end of the tackle's line (its model
  // runs the rod out along its front to the line, `kRodReach` units in its own frame).
  float v[4] = {static_cast<float>(playerZib->getX()) / 65536.0f,
                static_cast<float>(playerZib->getElevation()) / 65536.0f,
                static_cast<float>(playerZib->getY()) / 65536.0f, 1.0f};
  midp::Node* node = what == 1 ? fishModel.get() : what == 2 ? tackleModel.get() : nullptr;
  if (what == 1 || what == 2) {
    if (!node) return false;
    midp::Transform t;
    node->getCompositeTransform(&t);
    v[0] = 0, v[1] = 0, v[2] = what == 2 ? kRodReach : 0.0f, v[3] = 1.0f;
    t.transformRaw(v, 4);
  }
  midp::array<int32_t> s(2);
  world->worldToScreen(s, static_cast<int32_t>(v[0] * 65536.0f), static_cast<int32_t>(v[1] * 65536.0f),
                       static_cast<int32_t>(v[2] * 65536.0f));
  out[0] = s[0];
  out[1] = s[1];
  return true;
}

void SceneGame::playFishingPose(int32_t pose) {
  if (playerZib) playerZib->playBodyAnim(pose, false);
}

void SceneGame::seekPlayerBodyAnim(float fraction) {
  if (!playerZib) return;
  const int32_t length = MapObject::getAnimLength(getApp(), playerZib->getBodyAnim());
  playerZib->setBodyAnimElapsed(static_cast<int32_t>(static_cast<float>(length) * fraction));
}

void SceneGame::setupFishing() {
  AppEngine* a = getApp();
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  // A fishing spot gives its place to the tackle; the town's lake, where the game is played
  // at the lake itself, stays drawn (hidden, its water gave way to the ground under it).
  if (miniGameTarget && isFishingSpot(miniGameTarget->getType())) miniGameTarget->hide();
  const int32_t rank = sim ? sim->getSkillRank(1) : 0;
  auto draw = [a](int32_t low, int32_t high) { return a ? a->randomRange(low, high) : low; };
  int32_t fish = 29;
  if (rank >= 1 && rank <= 4) {
    fish = draw(29, 29 + rank);
  } else if (rank == 5) {
    fish = draw(29, 33);
    if (fish == 29) fish = draw(29, 33);
  }
  fishKind = fish;
  const FishRow& row = fishRow(fish);
  fishSpeed = row.speed;
  fishMinStep = row.minStep;
  catchMeter = 0;
  fishPosition = static_cast<float>(draw(0, 0x10000)) / 65536.0f;
  pullAlpha = 0;
  pullRate = 3;
  rodTilt = 0;
  pickFishTarget();
  ZLOG_INFO("SceneGame: fish %d starts at %.3f, swimming to %.3f", fishKind, fishPosition, fishMoveTarget);
  const int32_t light = world ? world->getLightColour() : 0xFFFFFF;
  fishModel = ownFishNode(takeObjectModel(row.model));
  if (isMacroMap()) useTownAtlas(fishModel.get());
  if (!fishAnimator) fishAnimator = new midp::AnimPlayer3D(a ? a->get3DData() : nullptr);
  if (fishModel) {
    const float scale = getFishScale();
    fishModel->setScale(scale, scale, scale);
    placeAtPlayer(fishModel.get(), fishTurn(fishPosition), getFishingReach());
    midp::ModelManager::tintTree(fishModel.get(), light);
    fishAnimator->setTarget(fishModel.get());
    fishAnimator->play(233, 20);
  } else {
    ZLOG_WARN("missing resource: SceneGame: fish model %d is missing; the fish is not shown", row.model);
  }
  tackleModel = ownFishNode(takeObjectModel(kTackleModel));
  if (isMacroMap()) useTownAtlas(tackleModel.get());
  if (!tackleAnimator) tackleAnimator = new midp::AnimPlayer3D(a ? a->get3DData() : nullptr);
  if (tackleModel) {
    // The rod runs out along the model's front: it is stretched to the reach.
    const float scale = getFishingModelScale();
    tackleModel->setScale(scale, scale, getFishingReach() / kRodReach);
    placeAtPlayer(tackleModel.get(), 0, 0);
    midp::ModelManager::tintTree(tackleModel.get(), light);
    tackleAnimator->setTarget(tackleModel.get());
    tackleAnimator->play(228, 16);
  } else {
    ZLOG_WARN("missing resource: SceneGame: tackle model %d is missing; the tackle is not shown", kTackleModel);
  }
  miniGameHint = 3085;
  miniGameAmbient = 75;
  ambientRange[0] = 4000;
  ambientRange[1] = 7000;
}

void SceneGame::pickFishTarget() {
  AppEngine* a = getApp();
  const float p = fishPosition;
  const int32_t high = static_cast<int32_t>(std::max(p, 2.0f - p));
  const int32_t d = a ? a->randomRange(static_cast<int32_t>(fishMinStep), high) : 0;
  bool down;
  if (p > 2.0f - static_cast<float>(d))
    down = true;
  else if (p < static_cast<float>(d))
    down = false;
  else
    down = a ? a->randomPercent() < 50 : false;
  fishMoveStart = p;
  fishMoveTarget = down ? p - static_cast<float>(d) : p + static_cast<float>(d);
}

bool SceneGame::isRodOnFish() const {
  return std::fabs(fishPosition / 2.0f - (rodTilt + 1.0f) / 2.0f) < 0.18f;
}

void SceneGame::enterFishingState(int32_t state) {
  ZibWorld* world = mapWorld();
  if (playerZib) playerZib->clearStateFlag(128);
  if (state == MG_FISH_CAST) {
    playFishingPose(kPoseCast);
    if (world && tackleModel) world->addToScene(tackleModel.get());
    return;
  }
  const bool caught = isFishCaught();
  playFishingPose(caught ? kPoseReelFish : kPoseReelEmpty);
  if (tackleAnimator) tackleAnimator->play(caught ? 231 : 230, 16);
  if (caught) {
    if (fishAnimator) fishAnimator->play(232, 16);
    placeAtPlayer(fishModel.get(), 0, 0);
    playSound(73);
  } else if (world && fishModel) {
    world->removeFromScene(fishModel.get());
  }
}

void SceneGame::updateFishing(int32_t dt) {
  AccelerometerIPhone* acc = AccelerometerIPhone::getInstance();
  if (miniGameState == MG_FISH_CAST) {
    if (tackleAnimator) tackleAnimator->update(dt);
    if (!playerZib || !playerZib->isBodyAnimPlaying()) {
      setMiniGameState(MG_PLAYING);
      playFishingPose(kPoseHold);
      seekPlayerBodyAnim(0.5f);
      if (tackleAnimator) {
        tackleAnimator->play(229, 20);
        tackleAnimator->seek(tackleAnimator->getDuration() / 2);
      }
      if (ZibWorld* world = mapWorld())
        if (fishModel) world->addToScene(fishModel.get());
    }
    return;
  }
  if (miniGameState == MG_FISH_REEL) {
    if (tackleAnimator) tackleAnimator->update(dt);
    if (!playerZib || !playerZib->isBodyAnimPlaying()) {
      setMiniGameState(isFishCaught() ? MG_SUCCESS : MG_FAILURE);
      cleanupFishing();
    }
    if (fishAnimator) fishAnimator->update(dt);
    return;
  }
  if (miniGameState != MG_PLAYING) return;
  // The person stands in the rod's pose, but an effect model it wears (model 1) goes on
  // moving.
  if (midp::Model* effect = playerZib ? playerZib->getModelAt(1) : nullptr) effect->getBodyAnimPlayer()->update(dt);
  // The rod follows the device's tilt: flat (ay = 0) is the middle.
  float fx = 0, fy = 0, fz = 0;
  if (acc) acc->getFilteredAcceleration(fx, fy, fz);
  const float length = std::sqrt(fx * fx + fy * fy + fz * fz);
  const float ay = length > 0 ? std::clamp(fy / length, -1.0f, 1.0f) : 0.0f;
  const float angle = std::clamp((1.5707964f - std::acos(ay)) * 180.0f / 3.1415927f + 25.0f, 0.0f, 50.0f);
  rodTilt = angle / 25.0f - 1.0f;
  const float f = (rodTilt + 1.0f) / 2.0f;
  seekPlayerBodyAnim(f);
  if (tackleAnimator)
    tackleAnimator->setTime(tackleAnimator->getStart() +
                            static_cast<int32_t>(static_cast<float>(tackleAnimator->getDuration()) * f));
  const bool wasFull = catchMeter >= 1.0f;
  if (isRodOnFish()) {
    catchMeter += 0.3f * static_cast<float>(dt) / 1000.0f;
    miniGameHint = 3086;
  } else {
    catchMeter -= 0.2f * static_cast<float>(dt) / 1000.0f;
    miniGameHint = 3085;
  }
  if (catchMeter >= 1.0f) {
    if (!wasFull) ZLOG_INFO("SceneGame: the catch meter is full; a jerk lands fish %d", fishKind);
    miniGameHint = 3087;
    pullAlpha += pullRate * static_cast<float>(dt) / 1000.0f;
    if (pullAlpha >= 1.0f || pullAlpha <= 0.0f) {
      pullAlpha = std::clamp(pullAlpha, 0.0f, 1.0f);
      pullRate = -pullRate;
    }
  } else if (catchMeter <= -0.5f) {
    catchMeter = -0.5f;
    setMiniGameState(MG_FISH_REEL);
    return;
  } else {
    pullAlpha = 0;
    pullRate = 3;
  }
  float rx = 0, ry = 0, rz = 0;
  if (acc) acc->getAcceleration(rx, ry, rz);
  if (std::sqrt(rx * rx + ry * ry + rz * rz) > kJerkG) {
    catchMeter = catchMeter >= 1.0f ? 1.0f : -0.5f;
    setMiniGameState(MG_FISH_REEL);
    return;
  }
  if (catchMeter > -0.5f && catchMeter < 1.0f) {
    const bool up = fishMoveStart <= fishMoveTarget;
    fishPosition += (up ? fishSpeed : -fishSpeed) * static_cast<float>(dt) / 1000.0f;
    if (up ? fishPosition > fishMoveTarget : fishPosition < fishMoveTarget) {
      fishPosition = fishMoveTarget;
      pickFishTarget();
    }
  }
  placeAtPlayer(fishModel.get(), fishTurn(fishPosition), getFishingReach());
  placeAtPlayer(tackleModel.get(), fishTurn(rodTilt + 1.0f), 0);
  if (fishAnimator) fishAnimator->update(dt);
}

void SceneGame::cleanupFishing() {
  if (ZibWorld* world = mapWorld()) {
    if (fishModel) world->removeFromScene(fishModel.get());
    if (tackleModel) world->removeFromScene(tackleModel.get());
  }
  miniGameAmbient = -1;
}
