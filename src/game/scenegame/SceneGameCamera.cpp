// The scene's camera: the desired camera and its six filters, the camera modes, the pan,
// twist and tilt gestures with their glide, the zoom slider and the scripted camera
// sequences.
#include <algorithm>
#include <cmath>

#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
constexpr float kDegrees = 180.0f / 3.14159265358979f;
constexpr int32_t kFilterWindowMs = 1500;

ZibWorld* cameraWorldOf(const SceneGame* game) {
  ZibState* sim = game->getSimulation();
  if (sim && sim->getWorld()) return sim->getWorld();
  return game->getApp() ? game->getApp()->getZibWorld() : nullptr;
}

float clampf(float v, float low, float high) { return std::max(low, std::min(high, v)); }

// Device pixels per pixel of the map's pointer events: the in-game menu and what opens over
// the map hand it logical points, and a finger's move turns the view by its device length.
float devicePixelsPerPointerPixel(const SceneGame* game) {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  return game->mapTakesDevicePointer() || !screen ? 1.0f : screen->getScale();
}

// Sound and resource group of each camera-sequence kind.
constexpr int32_t kSequenceSound[9] = {12, 14, 13, 13, 17, 16, 15, 15, 17};
constexpr int32_t kSequenceGroup[9] = {2048, 4096, 8192, 16384, 32768, 65536, 131072, 262144, 524288};
}  // namespace

void SceneGame::readWorldCamera(float out[6]) const {
  ZibWorld* w = cameraWorldOf(this);
  if (!w) {
    std::copy(desiredCamera, desiredCamera + 6, out);
    return;
  }
  out[CAM_X] = w->getCameraTargetX();
  out[CAM_HEIGHT] = w->getCameraTargetY();
  out[CAM_Z] = w->getCameraTargetZ();
  out[CAM_PITCH] = w->getCameraPitch();
  out[CAM_YAW] = w->getCameraYaw();
  out[CAM_DISTANCE] = w->getCameraDistance();
}

void SceneGame::resetCameraFilters() {
  float now[6];
  readWorldCamera(now);
  if (cameraFilters.empty())
    for (int32_t i = 0; i < 6; ++i) cameraFilters.emplace_back(0, static_cast<float>(kFilterWindowMs), 0.0f);
  for (int32_t i = 0; i < 6; ++i) cameraFilters[static_cast<size_t>(i)].reset(now[i]);
}

void SceneGame::saveCameraView() { readWorldCamera(savedView); }

void SceneGame::setCameraFocus(MapObject* object) {
  cameraFocus = object;
  followObject(object);
}

void SceneGame::followObject(MapObject* object) {
  cameraFollow = object;
  if (object) {
    saveCameraView();
    setCameraMode(CAMERA_FRAME_FOCUS);
  } else if (cameraMode != CAMERA_LEAVE_MINI_GAME) {
    setCameraMode(CAMERA_FREE);
  }
}

void SceneGame::setCameraFollowTarget(MapObjectZib* person) {
  if (isActionMenuOpen()) return;
  cameraFocus = nullptr;
  cameraFollow = person;
  setCameraMode(person ? CAMERA_FOLLOW_PERSON : CAMERA_FREE);
}

void SceneGame::followActiveZib() {
  cameraFollow = playerZib;
  saveCameraView();
  setCameraMode(CAMERA_SHOW_PLAYER);
}

void SceneGame::focusCameraOn(MapObject* object) {
  record("focus", object ? object->getType() : -1, 0, 0);
  followObject(object);
  returnAfterSettle = true;
}

void SceneGame::frameCameraOn(float x, float z, float distance) {
  float now[6];
  readWorldCamera(now);
  desiredCamera[CAM_X] = x;
  desiredCamera[CAM_HEIGHT] = now[CAM_HEIGHT];
  desiredCamera[CAM_Z] = z;
  desiredCamera[CAM_DISTANCE] = distance;
  desiredCamera[CAM_PITCH] = now[CAM_PITCH];
  desiredCamera[CAM_YAW] = now[CAM_YAW];
  cameraFollow = nullptr;
  saveCameraView();
  setCameraMode(CAMERA_FRAME_POINT);
}

void SceneGame::releaseCameraMode() {
  if (cameraMode == CAMERA_FOLLOW_PERSON) {
    cameraFollow = nullptr;
    setCameraMode(CAMERA_FREE);
  } else if (cameraMode == CAMERA_RESTORE) {
    setCameraMode(CAMERA_FREE);
  }
}

void SceneGame::snapCameraTo(MapObject* object) {
  setCameraFocus(object);
  applyCameraTarget();
  cameraFocus = nullptr;
}

void SceneGame::applyCameraTarget() {
  computeFocusFraming();
  if (ZibWorld* w = cameraWorldOf(this)) {
    w->setCameraTargetX(desiredCamera[CAM_X]);
    w->setCameraTargetY(desiredCamera[CAM_HEIGHT]);
    w->setCameraTargetZ(desiredCamera[CAM_Z]);
  }
  cameraSettled = true;
}

void SceneGame::stopCameraMotion() {
  cameraSettled = true;
  panVelocity[0] = panVelocity[1] = 0;
  yawVelocity = pitchVelocity = distanceVelocity = 0;
  inertiaMs = 0;
}

void SceneGame::setCameraMode(int32_t mode) {
  if (cameraMode == CAMERA_FREE && mode != CAMERA_FREE) resetCameraFilters();
  cameraMode = mode;
  ZibWorld* w = cameraWorldOf(this);
  switch (mode) {
    case CAMERA_FREE:
      stopCameraMotion();
      break;
    case CAMERA_FOLLOW_PERSON:
      cameraSettled = false;
      computeFocusFraming();
      break;
    case CAMERA_RESTORE:
      std::copy(savedView, savedView + 6, desiredCamera);
      break;
    case CAMERA_MINI_GAME:
      cameraSettled = false;
      saveCameraView();
      cameraFollow = miniGameTarget.get();  // the framing is the played object's
      computeMiniGameFraming();
      if (miniGameKind == MINI_GAME_REPAIRING && w) {
        w->setCameraTargetX(desiredCamera[CAM_X]);
        w->setCameraTargetY(desiredCamera[CAM_HEIGHT]);
        w->setCameraTargetZ(desiredCamera[CAM_Z]);
        w->setCameraPitch(desiredCamera[CAM_PITCH]);
        w->setCameraYaw(desiredCamera[CAM_YAW]);
        w->setCameraDistance(desiredCamera[CAM_DISTANCE]);
        w->updateCameraTransform();
        cameraSettled = true;
      }
      break;
    case CAMERA_LEAVE_MINI_GAME:
      cameraFollow = nullptr;
      std::copy(savedView, savedView + 6, desiredCamera);
      if (miniGameKind == MINI_GAME_REPAIRING && w) {
        w->setCameraTargetX(desiredCamera[CAM_X]);
        w->setCameraTargetY(desiredCamera[CAM_HEIGHT]);
        w->setCameraTargetZ(desiredCamera[CAM_Z]);
        w->setCameraPitch(desiredCamera[CAM_PITCH]);
        w->setCameraYaw(desiredCamera[CAM_YAW]);
        w->setCameraDistance(desiredCamera[CAM_DISTANCE]);
        resetCameraFilters();
      }
      break;
    default:
      break;
  }
}

void SceneGame::computeFocusFraming() {
  readWorldCamera(desiredCamera);
  if (!cameraFollow) return;
  int32_t p[3];
  cameraFollow->getAttachPoint(p, 0);
  desiredCamera[CAM_X] = static_cast<float>(p[0]) / 65536.0f;
  desiredCamera[CAM_HEIGHT] = 16.0f;
  desiredCamera[CAM_Z] = static_cast<float>(p[2]) / 65536.0f;
  if (isActionMenuOpen()) {
    // The object sits beside the action wheel.
    desiredCamera[CAM_DISTANCE] = isMacroMap() ? 1000.0f : 300.0f;
    const float a = (desiredCamera[CAM_YAW] + 90.0f) / kDegrees;
    const float o = isMacroMap() ? 90.0f : 33.0f;
    float sx = std::trunc(std::sin(a) * o), sz = std::trunc(std::cos(a) * o);
    // In play, in a house, the target stays in the object's room: moved past the room's
    // wall it stood outside, where the walls facing the camera stay up and hide the object.
    // (Build mode frames its piece as it is; its markers need the whole view.)
    if (ZibWorld* w = isHouseMap() && gameState != STATE_MENU_PAGE ? mapWorld() : nullptr) {
      auto roomAt = [w](float x, float z) {
        return w->getRoomIndexAt(static_cast<int32_t>(std::floor(x / 32.0f)),
                                 static_cast<int32_t>(std::floor(z / 32.0f)));
      };
      const int32_t room = roomAt(desiredCamera[CAM_X], desiredCamera[CAM_Z]);
      float k = 1.0f;
      while (room >= 0 && k > 0.0f &&
             roomAt(desiredCamera[CAM_X] + sx * k, desiredCamera[CAM_Z] + sz * k) != room)
        k -= 0.25f;
      sx = std::trunc(sx * k), sz = std::trunc(sz * k);
    }
    desiredCamera[CAM_X] += sx;
    desiredCamera[CAM_Z] += sz;
  }
}

void SceneGame::computeMiniGameFraming() {
  computeFocusFraming();
  if (!cameraFollow) return;
  const float g = static_cast<float>(cameraFollow->getFacingAngle() >> 16);
  float* d = desiredCamera;
  switch (miniGameKind) {
    case MINI_GAME_COOKING:
      // The framing looks at the stove's front; the catalogue's models turn their front a
      // quarter away from the facing's direction (towards their use point), so the facing
      // alone put the camera beside the stove, behind its neighbour.
      d[CAM_HEIGHT] = 30, d[CAM_PITCH] = 47, d[CAM_DISTANCE] = 100,
      d[CAM_YAW] = g + cameraFollow->getModelFrontTurn() - 10;
      break;
    case MINI_GAME_FISHING: {
      // The game is played by the person, not at the played object: the town's lake is
      // far larger than where the person stands at its shore, and its own facing says
      // nothing of the person's. The view looks over the person's shoulder towards the
      // water, where the fish swims and the rod swings, from the person's facing.
      float px = d[CAM_X], pz = d[CAM_Z], face = g;
      if (playerZib) {
        px = static_cast<float>(playerZib->getX()) / 65536.0f;
        pz = static_cast<float>(playerZib->getY()) / 65536.0f;
        face = static_cast<float>(MapObject::facingToAngle(playerZib->getFacing()) >> 16);
      }
      // The target lies between the person and the fish straight ahead, low enough that
      // the person's feet stay above the bottom bar; the view looks down steeply enough
      // that the fish straight ahead is seen beyond the person's head, not behind it. On
      // the town map the figure is small and its rod shorter: the whole frame shrinks with
      // the rod's reach.
      const float reach = getFishingReach(), k = reach / kRodReach;
      const float ahead = face / kDegrees;
      d[CAM_X] = px + std::trunc(std::sin(ahead) * reach / 2.0f);
      d[CAM_Z] = pz + std::trunc(std::cos(ahead) * reach / 2.0f);
      if (miniGameState == 8) {
        d[CAM_HEIGHT] = 25 * k, d[CAM_PITCH] = 20, d[CAM_DISTANCE] = 200 * k, d[CAM_YAW] = face + 180 - 45;
      } else {
        d[CAM_HEIGHT] = 45 * getFishingModelScale(), d[CAM_PITCH] = 65, d[CAM_DISTANCE] = 230 * k,
        d[CAM_YAW] = face + 200;
      }
      break;
    }
    case MINI_GAME_REPAIRING:
      d[CAM_HEIGHT] = 0, d[CAM_PITCH] = 70, d[CAM_DISTANCE] = 350, d[CAM_YAW] = 0;
      d[CAM_X] = 10000, d[CAM_Z] = 10000;
      break;
    default:
      break;
  }
}

void SceneGame::updateCamera(int32_t dt) {
  ZibWorld* w = cameraWorldOf(this);
  if (!w) return;
  if (cameraFilters.empty()) resetCameraFilters();
  // Filters run in the order x, height, z, distance, pitch, yaw.
  static constexpr int32_t kOrder[6] = {CAM_X, CAM_HEIGHT, CAM_Z, CAM_DISTANCE, CAM_PITCH, CAM_YAW};
  float out[6];
  for (int32_t i = 0; i < 6; ++i) {
    // Each value keeps its own filter (reset from the same value in resetCameraFilters).
    ValueFilter& f = cameraFilters[static_cast<size_t>(kOrder[i])];
    f.setTarget(desiredCamera[kOrder[i]]);
    f.update(dt);
    out[kOrder[i]] = f.getValue();
  }
  w->setCameraTargetX(out[CAM_X]);
  w->setCameraTargetY(out[CAM_HEIGHT]);
  w->setCameraTargetZ(out[CAM_Z]);
  w->setCameraDistance(out[CAM_DISTANCE]);
  w->setCameraPitch(out[CAM_PITCH]);
  w->setCameraYaw(out[CAM_YAW]);
  float difference = 0;
  for (int32_t i = 0; i < 6; ++i) difference += std::fabs(desiredCamera[i] - out[i]);
  cameraSettled = difference < 1.0f;
  if (!cameraSettled) return;
  if (cameraMode == CAMERA_SHOW_PLAYER || cameraMode == CAMERA_TUTORIAL_LOOK || returnAfterSettle) {
    setCameraFollowTarget(nullptr);
    returnAfterSettle = false;
  } else if (cameraMode == CAMERA_FRAME_POINT) {
    followObject(nullptr);
  }
}

void SceneGame::updateCameraInertia(int32_t dt) {
  if (getGestureState() != 0 || inertiaMs < 1) return;
  ZibWorld* w = cameraWorldOf(this);
  if (!w) return;
  const float f = static_cast<float>(inertiaMs) / static_cast<float>(kGlideMs);
  inertiaMs -= dt;
  const float t = static_cast<float>(dt);
  // The pan moves by whole units: the limited step is cut to whole units before it is added,
  // so a glide ends once its step falls below one unit and moves the same either way (cutting
  // the sum instead would round a position towards zero and creep on in one direction).
  midp::array<float> step = w->limitCameraPan(panVelocity[0] * f * t, panVelocity[1] * f * t);
  w->setCameraTargetX(w->getCameraTargetX() + std::trunc(step[0]));
  w->setCameraTargetZ(w->getCameraTargetZ() + std::trunc(step[1]));
  w->setCameraYaw(std::trunc(w->getCameraYaw() + yawVelocity * f * t));
  w->setCameraPitch(clampf(std::trunc(w->getCameraPitch() + pitchVelocity * f * t), kMinPitch, kMaxPitch));
  w->setCameraDistance(clampf(std::trunc(w->getCameraDistance() + distanceVelocity * f * t),
                              getMinCameraDistance(), getMaxCameraDistance()));
}

void SceneGame::updateCameraMode(int32_t dt) {
  ZibWorld* w = cameraWorldOf(this);
  switch (cameraMode) {
    case CAMERA_FREE:
      updateCameraInertia(dt);
      break;
    case CAMERA_FOLLOW_PERSON:
      computeFocusFraming();
      if (cameraSettled)
        applyCameraTarget();
      else
        updateCamera(dt);
      updateCameraInertia(dt);
      break;
    case CAMERA_FRAME_FOCUS:
      computeFocusFraming();
      updateCamera(dt);
      break;
    case CAMERA_SHOW_PLAYER:
      computeFocusFraming();
      updateCamera(dt);
      if (cameraSettled && cameraMode == CAMERA_SHOW_PLAYER && !isActionMenuOpen())
        setCameraMode(CAMERA_FREE);
      break;
    case CAMERA_FRAME_POINT:
      updateCamera(dt);
      if (cameraSettled && cameraMode == CAMERA_FRAME_POINT) setCameraMode(CAMERA_FREE);
      break;
    case CAMERA_RESTORE:
      updateCamera(dt);
      break;
    case CAMERA_MINI_GAME:
      if (miniGameKind != MINI_GAME_REPAIRING) updateCamera(dt);
      break;
    case CAMERA_FISHING_OUTRO:
      if (miniGameKind == MINI_GAME_FISHING && miniGameState == 8) {
        computeMiniGameFraming();
        updateCamera(dt);
      }
      break;
    case CAMERA_LEAVE_MINI_GAME:
      updateCamera(dt);
      if (cameraSettled) setCameraMode(CAMERA_FREE);
      break;
    case CAMERA_TUTORIAL_LOOK:
      readWorldCamera(desiredCamera);
      desiredCamera[CAM_DISTANCE] = 750;
      updateCamera(dt);
      if (cameraSettled && cameraMode == CAMERA_TUTORIAL_LOOK && !isActionMenuOpen())
        setCameraMode(CAMERA_FREE);
      break;
    default:
      break;
  }
  if (!w) return;
  // No wall stands between the eye and a house's piece whose wheel is open.
  if (cameraFocus.get() && isHouseMap() && isActionMenuOpen()) {
    int32_t p[3];
    cameraFocus->getAttachPoint(p, 0);
    p[1] += 16 << 16;
    w->keepInView(p);
  } else {
    w->keepInView(nullptr);
  }
  w->update(dt);
}

// ---- gestures ------------------------------------------------------------------------

void SceneGame::panCamera(const midp::array<int32_t>& data) {
  ZibWorld* w = cameraWorldOf(this);
  if (!w || data.length < 10) return;
  releaseCameraMode();
  stopCameraMotion();
  const float toDevice = devicePixelsPerPointerPixel(this);
  const float dx = static_cast<float>(data[5] - data[1]) * toDevice,
              dy = static_cast<float>(data[6] - data[2]) * toDevice;
  const float d = w->getCameraDistance();
  const float k = isMacroMap() ? 1.5f + 0.001f * (d - 800.0f) : 0.5f + 0.001f * (d - 200.0f);
  const float mx = -dx * k, my = -dy * k;
  const float y = w->getCameraYaw() / kDegrees;
  // Moves of a view since put elsewhere (another gesture, a camera mode) are not this drag's.
  if (std::fabs(w->getCameraTargetX() - recentPanEnd[0]) > 1e-3f ||
      std::fabs(w->getCameraTargetZ() - recentPanEnd[1]) > 1e-3f)
    recentPanMoves.clear();
  midp::array<float> step =
      w->limitCameraPan(std::cos(y) * mx + std::sin(y) * my, -std::sin(y) * mx + std::cos(y) * my);
  w->setCameraTargetX(w->getCameraTargetX() + step[0]);
  w->setCameraTargetZ(w->getCameraTargetZ() + step[1]);
  // The glide goes on at the finger's speed. A mouse moves in jumps that fall on some frames
  // and not others, so one frame's move over that frame's time is far above (or below) the
  // speed the finger really had, and the glide would throw the view screens away: the speed
  // is taken over the moves of the last kPanSpeedWindowMs (for a finger reported every
  // frame this is the same speed). A gesture with no elapsed time counts as one millisecond.
  recentPanMoves.insert(recentPanMoves.begin(), PanMove{step[0], step[1], std::max(1, data[9])});
  float sx = 0, sz = 0;
  int32_t ms = 0;
  size_t used = 0;
  while (used < recentPanMoves.size() && (used == 0 || ms < kPanSpeedWindowMs)) {
    sx += recentPanMoves[used].x, sz += recentPanMoves[used].z, ms += recentPanMoves[used].ms;
    ++used;
  }
  recentPanMoves.resize(used);
  recentPanEnd[0] = w->getCameraTargetX();
  recentPanEnd[1] = w->getCameraTargetZ();
  panVelocity[0] = sx / static_cast<float>(ms);
  panVelocity[1] = sz / static_cast<float>(ms);
  yawVelocity = pitchVelocity = distanceVelocity = 0;
  inertiaMs = kGlideMs;
  tutorialGestures |= GESTURE_PAN;
}

void SceneGame::twistAndTiltCamera(const midp::array<int32_t>& data) {
  ZibWorld* w = cameraWorldOf(this);
  if (!w || data.length < 10) return;
  releaseCameraMode();
  const int64_t ax0 = data[1], ay0 = data[2], bx0 = data[3], by0 = data[4];
  const int64_t ax1 = data[5], ay1 = data[6], bx1 = data[7], by1 = data[8];
  const float t = static_cast<float>(std::max(1, data[9]));
  const bool aMoved = ax0 != ax1 || ay0 != ay1, bMoved = bx0 != bx1 || by0 != by1;
  const int64_t px = bx0 - ax0, py = by0 - ay0;
  const int64_t crossB = px * (by1 - ay0) - py * (bx1 - ax0);
  const int64_t crossA = px * (ay1 - ay0) - py * (ax1 - ax0);
  const bool opposite = (crossB > 0 && crossA < 0) || (crossB < 0 && crossA > 0);
  const bool twist = (aMoved && bMoved && opposite) || (aMoved != bMoved);
  if (twist) {
    float delta = (std::atan2(static_cast<float>(by1 - ay1), static_cast<float>(bx1 - ax1)) -
                   std::atan2(static_cast<float>(by0 - ay0), static_cast<float>(bx0 - ax0))) *
                  kDegrees;
    // The short way round: crossing the atan2 seam is a small turn, not a whole one.
    if (delta > 180.0f) delta -= 360.0f;
    if (delta < -180.0f) delta += 360.0f;
    w->setCameraYaw(w->getCameraYaw() + delta);
    yawVelocity = clampf(delta / t, -kMaxYawSpeed, kMaxYawSpeed);
    tutorialGestures |= GESTURE_TWIST;
  } else {
    yawVelocity = 0;
  }
  const float oldPitch = w->getCameraPitch();
  const float meanNow = static_cast<float>(ay1 + by1) / 2.0f,
              meanBefore = static_cast<float>(ay0 + by0) / 2.0f;
  const float pitch = clampf(oldPitch + (meanNow - meanBefore) * devicePixelsPerPointerPixel(this) * 0.7f,
                             kMinPitch, kMaxPitch);
  w->setCameraPitch(pitch);
  pitchVelocity = (pitch - oldPitch) / 2.0f / t;
  inertiaMs = kGlideMs;
}

void SceneGame::setZoomSliderRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t trackTop,
                                  int32_t trackLength) {
  zoomSlider[0] = x, zoomSlider[1] = y, zoomSlider[2] = width, zoomSlider[3] = height;
  zoomSlider[4] = trackTop, zoomSlider[5] = trackLength;
}

bool SceneGame::isOnZoomSlider(const midp::array<int32_t>& data) const {
  if (data.length < 3 || zoomSlider[2] <= 0) return false;
  int32_t x = data[1], y = data[2];
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (mapTakesDevicePointer() && screen) screen->deviceToLogical(x, y);
  const int32_t widen = screen ? screen->scale(10) : 10;
  return x >= zoomSlider[0] && x < zoomSlider[0] + zoomSlider[2] && y >= zoomSlider[1] - widen &&
         y < zoomSlider[1] + zoomSlider[3] + 15 + widen;
}

void SceneGame::dragZoomSlider(const midp::array<int32_t>& data) {
  ZibWorld* w = cameraWorldOf(this);
  if (!w || data.length < 7) return;
  int32_t x = data[5], y = data[6];
  midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
  if (mapTakesDevicePointer() && screen) screen->deviceToLogical(x, y);
  const float length = static_cast<float>(std::max(1, zoomSlider[5]));
  const float t = clampf(static_cast<float>(y - zoomSlider[4]) / length, 0.0f, 1.0f);
  const float low = getMinCameraDistance(), high = getMaxCameraDistance();
  w->setCameraDistance(low + (high - low) * t);
  tutorialGestures |= GESTURE_ZOOM;
}

void SceneGame::onMapGesture(int32_t type, const midp::array<int32_t>& data) {
  if (cameraMode == CAMERA_FRAME_FOCUS || cameraMode == CAMERA_SHOW_PLAYER ||
      cameraMode == CAMERA_FRAME_POINT)
    return;
  switch (type) {
    case EVENT_POINTER_PRESSED:
      pressOnSlider = isOnZoomSlider(data);
      fingerDown = true;
      break;
    case EVENT_POINTER_RELEASED:
      fingerDown = false;
      break;
    case EVENT_DRAG_START:
      recentPanMoves.clear();
      releaseCameraMode();
      break;
    case EVENT_TWO_FINGER_TAP:
      releaseCameraMode();
      break;
    case EVENT_DRAG_MOVE:
      if (pressOnSlider)
        dragZoomSlider(data);
      else
        panCamera(data);
      break;
    case EVENT_TWO_FINGER_DRAG_START:
      releaseCameraMode();
      stopCameraMotion();
      break;
    case EVENT_TWO_FINGER_DRAG_MOVE:
      twistAndTiltCamera(data);
      break;
    case EVENT_TWO_FINGER_DRAG_END:
      resetTouch();
      break;
    default:
      break;
  }
}

// ---- camera sequences ----------------------------------------------------------------

void SceneGame::startCameraSequence(int32_t kind) {
  record("camera", kind, 0, 0);
  if (kind < 0 || kind > 8) return;
  if (ZibState* sim = getSimulation()) sim->startUpdateHold();
  AppEngine* app = getApp();
  if (app) app->vibrateShort();
  sequenceKind = kind;
  setState(STATE_CAMERA_SEQUENCE);
  setCameraSequenceStep(1);
  sequenceSound = kSequenceSound[kind];
  if (app) app->loadResourceGroupFully(kSequenceGroup[kind]);
}

void SceneGame::setCameraSequenceStep(int32_t step) {
  sequenceStep = step;
  sequenceTimeMs = 0;
  stateTime = 0;  // the overlays of steps 2 and 4 fade by the state's timer
  switch (step) {
    case 1:
      setCameraFocus(playerZib);
      break;
    case 3:
      if (sequenceSound >= 0) playSound(sequenceSound);
      break;
    case 5:
      endCameraSequence();
      break;
    default:
      break;
  }
}

void SceneGame::updateCameraSequence(int32_t dt) {
  sequenceTimeMs += dt;
  switch (sequenceStep) {
    case 1:
      updateCameraMode(dt);
      if (cameraSettled) {
        setCameraFocus(nullptr);  // back to the free camera, which gestures move again
        setCameraSequenceStep(2);
      }
      break;
    case 2:
      if (sequenceTimeMs > 500) setCameraSequenceStep(3);
      break;
    case 4:
      if (sequenceTimeMs > 1000) setCameraSequenceStep(5);
      break;
    default:
      break;  // step 3 waits for a tap
  }
}
