// The cooking mini-game: two to four pans on the stove cook at their own random speed;
// a tap lifts a pan, shaking the device tosses the lifted pan's food and cools it. The
// pans hang on the stove model's pan places, looked up by user id; a missing place leaves
// its pan out, logged.
#include <cmath>
#include <string>

#include "game/assets/BGMusic.h"
#include "game/assets/ModelManager.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Widget.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Transform.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr int32_t kPanModel = 28;
constexpr int32_t kPanPlace = 3000;
constexpr int32_t kPanPickNode = 3100;
constexpr int32_t kAnimSizzle = 223, kAnimLift = 224, kAnimToss = 225, kAnimPutDown = 226, kAnimHeld = 227;
// Animations started with kRestart come to an end, and that end, read through isPlaying(), is what
// moves a pan on from lift, toss and put-down.
constexpr int32_t kLoopRestart = 20, kRestart = 16;
constexpr float kShakeG = 1.4f;
constexpr float kTossCoolingPerSecond = 50.0f;

// The raw node arrives with a reference that belongs to the caller. The counted pointer takes its
// own first and only then is the caller's given back; the other way round the node could be freed
// before it is held.
midp::ReferenceCountedPointer<midp::Node> ownPanNode(midp::Node* n) {
  midp::ReferenceCountedPointer<midp::Node> held(n);
  if (n) n->release();
  return held;
}

// The node's position in the top-most group it hangs in (the world scene once added).
void panNodeRootPosition(midp::Node* node, int32_t out[3]) {
  midp::Node* root = node;
  while (root->getParent()) root = root->getParent();
  midp::ReferenceCountedPointer<midp::Transform> t(new midp::Transform());
  node->getTransformTo(root, t.get());
  // The vector is 16.16 fixed point, so 65536 is 1.0: (0, 0, 0, 1) is the node's own origin, and w
  // = 1 lets the transform's translation through.
  midp::array<int32_t> v(4);
  v[0] = v[1] = v[2] = 0;
  v[3] = 65536;
  t->transform(v);
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}
}  // namespace

void SceneGame::setupCooking() {
  AppEngine* a = getApp();
  ZibState* sim = getSimulation();
  const int32_t rank = sim ? sim->getSkillRank(0) : 0;
  // A rank the switch does not list keeps these values, the same as rank 0.
  int32_t pans = 2, limit = 20000;
  switch (rank) {
    case 0:
      break;
    case 1:
      limit = 30000;
      break;
    case 2:
    case 3:
      pans = 3;
      limit = 30000;
      break;
    case 4:
    case 5:
      pans = 4;
      limit = 40000;
      break;
    default:
      break;
  }
  miniGameTimeLimit = limit;
  if (a && a->getBGMusic()) a->getBGMusic()->play(2, 2);
  if (playerZib) playerZib->hide();
  midp::Node* stove = miniGameTarget ? getMapObjectModelRoot(miniGameTarget.get()) : nullptr;
  panCount = 0;
  for (int32_t i = 0; i < pans; ++i) {
    midp::Group* place = stove ? midp::Group::cast(stove->find(kPanPlace + i)) : nullptr;
    midp::ReferenceCountedPointer<midp::Node> pan = ownPanNode(takeObjectModel(kPanModel));
    if (!place || !pan) {
      ZLOG_WARN("SceneGame: pan place %d has no node or the pan no model; left out", kPanPlace + i);
      continue;
    }
    // Pans are numbered as they are hung, not by place: with place 3000 missing, the pan at 3001
    // becomes pan 0, so loops up to panCount meet no gaps.
    const int32_t k = panCount++;
    setupPanFood(pan.get());
    pan->setOrientation(k < 2 ? -60.0f : 60.0f, 0, 1, 0);
    // The animators outlive a game: cleanupCooking leaves them alone and the next setup points
    // them at its new pans.
    if (!panAnimators[k]) panAnimators[k] = new midp::AnimPlayer3D(a ? a->get3DData() : nullptr);
    panAnimators[k]->setTarget(pan.get());
    panAnimators[k]->play(kAnimSizzle, kLoopRestart);
    // A random head start of up to a second keeps the pans from sizzling in step.
    panAnimators[k]->update(a ? a->randomRange(0, 1000) : 0);
    place->addChild(pan.get());
    panModels[k] = pan;
    panPlaces[k] = place;
    // The range is 2.0 to 7.0 in 16.16 fixed point, in points of doneness per second. At 7.0 an
    // untouched pan burns after about 14 s, inside even the shortest limit; at 2.0 it takes about
    // 50 s and outlasts the longest.
    const int32_t rate = a ? a->randomRange(0x20000, 0x70000) : 0x20000;
    panRate[k] = static_cast<float>(rate) / 65536.0f;
    panDoneness[k] = 0;
  }
  selectedPan = -1;
  panPuttingDown = -1;
  heldPanPhase = 0;
  miniGameHint = 3088;
  miniGameAmbient = 74;
  ambientRange[0] = 3000;
  ambientRange[1] = 4000;
}

void SceneGame::setupPanFood(midp::Node* pan) {
  AppEngine* a = getApp();
  // One draw serves the three node sets, so the visible nodes match: v = 2 shows 3012, 3022 and
  // 3032.
  const int32_t v = a ? a->randomRange(0, 3) : 0;
  for (int32_t set = 3010; set <= 3030; set += 10)
    for (int32_t j = 0; j < 4; ++j)
      if (midp::Node* n = midp::Node::cast(pan->find(set + j))) n->setRenderingEnable(j == v);
}

// On false, out is left as it was. cleanupCooking does not reset panCount, so the null test on the
// model is what stops a lookup after the game.
bool SceneGame::getPanScreenPos(int32_t i, int32_t out[2]) {
  if (i < 0 || i >= panCount || !panModels[i]) return false;
  midp::Node* pick = midp::Node::cast(panModels[i]->find(kPanPickNode));
  if (!pick) return false;
  int32_t p[3];
  panNodeRootPosition(pick, p);
  ZibWorld* world = mapWorld();
  if (!world) return false;
  midp::array<int32_t> s(2);
  world->worldToScreen(s, p[0], p[1], p[2]);
  out[0] = s[0];
  out[1] = s[1];
  return true;
}

void SceneGame::updateCooking(int32_t dt) {
  // Running out of time takes two calls: one sets this state, the next reports success and takes
  // the pans down.
  if (miniGameState == MG_COOK_TIME_UP) {
    setMiniGameState(MG_SUCCESS);
    cleanupCooking();
    return;
  }
  if (miniGameState == MG_COOK_OUTRO) {
    outroCountdown -= dt;
    if (outroCountdown < 1) {
      setMiniGameState(MG_FAILURE);
      cleanupCooking();
    }
    return;
  }
  if (miniGameState != MG_PLAYING) return;
  miniGameElapsed += dt;
  if (miniGameElapsed > miniGameTimeLimit) {
    if (AppEngine* a = getApp()) a->vibrateShort();
    setMiniGameState(MG_COOK_TIME_UP);
    return;
  }
  // Changing pans is done in sequence: the new pan is lifted only once the old one's put-down has
  // ended.
  if (panPuttingDown >= 0 && !panAnimators[panPuttingDown]->isPlaying()) {
    panAnimators[panPuttingDown]->play(kAnimSizzle, kLoopRestart);
    if (selectedPan >= 0) {
      panAnimators[selectedPan]->play(kAnimLift, kRestart);
      ZLOG_INFO("SceneGame: pan %d lifted", selectedPan);
    }
    panPuttingDown = -1;
    heldPanPhase = 1;
  }
  // heldPanPhase is 1 during the lift, 2 during a toss, and 0 while the pan is held and a shake
  // can start a toss.
  if (selectedPan >= 0) {
    midp::AnimPlayer3D* anim = panAnimators[selectedPan].get();
    if (heldPanPhase == 1 && !anim->isPlaying()) {
      anim->play(kAnimHeld, kLoopRestart);
      heldPanPhase = 0;
    } else if (heldPanPhase == 2) {
      float& d = panDoneness[selectedPan];
      // The loop below goes on cooking the lifted pan, so a toss cools by 50 less the pan's rate:
      // at rate 4 a full second takes off 46 points.
      d -= kTossCoolingPerSecond * static_cast<float>(dt) / 1000.0f;
      if (d < 0) d = 0;
      if (!anim->isPlaying()) {
        heldPanPhase = 0;
        anim->play(kAnimHeld, kLoopRestart);
      }
    }
    // Tested after the phases have moved on, so a toss that has just ended can be followed by
    // another in the same frame.
    if (heldPanPhase == 0) {
      float x = 0, y = 0, z = 0;
      if (AccelerometerIPhone* acc = AccelerometerIPhone::getInstance()) acc->getAcceleration(x, y, z);
      if (std::sqrt(x * x + y * y + z * z) > kShakeG) {
        anim->play(kAnimToss, kRestart);
        heldPanPhase = 2;
        ZLOG_INFO("SceneGame: pan %d tossed", selectedPan);
      }
    }
  }
  for (int32_t i = 0; i < panCount; ++i) {
    panAnimators[i]->update(dt);
    panDoneness[i] += panRate[i] * static_cast<float>(dt) / 1000.0f;
    // Green and blue fade as doneness rises: 50 gives c = 128 and the colour 0xFF8080, 65 gives c
    // = 89. Truncation brings c to 0 just above 99.6, and from there the pan counts as burnt.
    const int32_t c = std::max(0, static_cast<int32_t>(256.0f - panDoneness[i] / 100.0f * 256.0f));
    if (panModels[i]) midp::ModelManager::setTreeColor(panModels[i].get(), 0xFF0000 | (c << 8) | c);
    if (panDoneness[i] >= 65) miniGameHint = 3089;
    if (c == 0) {
      miniGameHint = 3090;
      setMiniGameState(MG_COOK_OUTRO);
      return;
    }
  }
}

void SceneGame::handleCookingInput(int32_t type, const midp::array<int32_t>& data) {
  if (type != EVENT_TAP || data.length < 3) return;
  // The tap arrives in logical pixels, the pans are projected in device pixels.
  int32_t x = data[1], y = data[2];
  const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  if (s) s->logicalToDevice(x, y);
  const int32_t radius = s ? s->scale(20) : 20;
  std::string missed;
  for (int32_t i = 0; i < panCount; ++i) {
    int32_t p[2];
    if (!getPanScreenPos(i, p)) continue;
    // Pans are tried in index order, so where two circles overlap the lower index wins.
    if (Widget::hitCircle(x, y, p[0], p[1], radius)) {
      selectPan(i);
      return;
    }
    missed += " (" + std::to_string(p[0]) + ", " + std::to_string(p[1]) + ")";
  }
  ZLOG_INFO("SceneGame: a tap at (%d, %d) lifts no pan; the pans stand at%s", x, y, missed.c_str());
}

// The lifted pan's own index, or one past the end, means "none". With pan 0 lifted, a tap on pan 2
// starts only the put-down and notes 2 in selectedPan; updateCooking lifts it later. With nothing
// lifted, the pan goes up at once.
void SceneGame::selectPan(int32_t index) {
  int32_t i = index;
  if (i >= panCount || i == selectedPan) i = -1;
  if (selectedPan >= 0) {
    panPuttingDown = selectedPan;
    panAnimators[selectedPan]->play(kAnimPutDown, kRestart);
    selectedPan = i;
    heldPanPhase = 0;
  } else {
    selectedPan = i;
    if (i >= 0) {
      panAnimators[i]->play(kAnimLift, kRestart);
      heldPanPhase = 1;
      ZLOG_INFO("SceneGame: pan %d lifted", i);
    }
  }
}

void SceneGame::cleanupCooking() {
  for (int32_t i = 0; i < kMaxPans; ++i) {
    // Removal needs both pointers, so the pan leaves its place before they are cleared.
    if (panModels[i] && panPlaces[i]) panPlaces[i]->removeChild(panModels[i].get());
    panModels[i] = nullptr;
    panPlaces[i] = nullptr;
  }
  runMusicEndRule();
  miniGameAmbient = -1;
}
