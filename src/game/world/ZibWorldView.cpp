// The light of the hour, the per-frame update of the shown map, and drawing it: map
// objects and ground chunks outside the camera's wedge are skipped, then the World is
// rendered through the camera.
#include <cmath>

#include "game/world/MeshBuilder.h"
#include "game/world/ZibWorld.h"
#include "m3g/Graphics3D.h"
#include "runtime/MathUtil.h"

namespace {

constexpr int32_t kNightLight = 0x4F4F7F, kDayLight = 0xFFFFFF;
constexpr int32_t kNightSky = 0x000020, kDaySky = 0x8CBAF2;
constexpr int32_t kOverlayFlag = 0x8000;
constexpr int32_t kLightRefreshMs = 750;
// Half the camera's field of view, widened into the side tests of the view wedge.
constexpr float kHalfFieldOfView = 19.0f * 3.14159265f / 180.0f;

}  // namespace

bool ZibWorld::updateLighting() {
  const int32_t m = services->getMinuteOfDay() % 1440;
  int32_t light = kNightLight, sky = kNightSky;
  bool isNight = true;
  if (m >= 360 && m < 480) {
    const int32_t t = (m - 360) * 65536 / 120;
    light = midp::MathUtil::blendColor(kDayLight, kNightLight, t);
    sky = midp::MathUtil::blendColor(kDaySky, kNightSky, t);
    isNight = m < 420;
  } else if (m >= 480 && m < 1080) {
    light = kDayLight, sky = kDaySky, isNight = false;
  } else if (m >= 1080 && m < 1200) {
    const int32_t t = (m - 1080) * 65536 / 120;
    light = midp::MathUtil::blendColor(kNightLight, kDayLight, t);
    sky = midp::MathUtil::blendColor(kNightSky, kDaySky, t);
    isNight = m > 1140;
  }
  const bool changed = light != lightColour || sky != backgroundColour || isNight != night;
  lightColour = light;
  backgroundColour = sky;
  night = isNight;
  return changed;
}

void ZibWorld::applyLighting() {
  for (int32_t c = 0; c < floorChunks.length; ++c)
    if (floorChunks[c]) MeshBuilder::tintMesh(lightColour, floorChunks[c].get());
  for (int32_t i = 0; i < rooms.length; ++i)
    if (rooms[i]) rooms[i]->setLightColour(lightColour);
  for (int32_t i = 0; i < services->getMapObjectCount(); ++i)
    if (MapObject* o = services->getMapObject(i)) services->updateMapObjectLight(o);
  if (townModel) services->tintTree(townModel.get(), lightColour);
  if (background) background->setColor(static_cast<int32_t>(0xFF000000u | static_cast<uint32_t>(backgroundColour)));
  services->setFogColor(backgroundColour);
  services->setNightMode(night);
  if (nightNode) nightNode->setRenderingEnable(night);
}

void ZibWorld::update(int32_t ms) {
  // Walls fade for the camera, then the corners follow the walls through them.
  const float yaw = midp::MathUtil::wrapAngle(cameraYaw);
  // The eye of the camera as it is now, not as the last frame drew it.
  updateCameraTransform();
  float eye[4] = {0, 0, 0, 1};
  uprightCameraTransform->transformRaw(eye, 4);
  // While the camera glides to a piece it frames, its target may cross another room, whose
  // far walls would then stand between the eye and the piece.
  const float* kept = keptInView ? keptPoint : nullptr;
  for (int32_t i = 0; i < rooms.length; ++i)
    if (rooms[i]) rooms[i]->updateWalls(ms, cameraTarget[0], cameraTarget[2], yaw, eye[0], eye[2], eye, kept);
  for (auto& c : roomCorners) c->updateVisibility();

  // The listener stands at the target and hears along the view; the camera's x axis is
  // the screen's up, the picture being turned by 90 degrees.
  float p[4] = {0, 0, 0, 1}, f[4] = {0, 0, -1, 1}, r[4] = {1, 0, 0, 1};
  cameraTransform->transformRaw(p, 4);
  cameraTransform->transformRaw(f, 4);
  cameraTransform->transformRaw(r, 4);
  const float velocity[3] = {0, 0, 0};
  const float forward[3] = {f[0] - p[0], f[1] - p[1], f[2] - p[2]};
  const float up[3] = {r[0] - p[0], r[1] - p[1], r[2] - p[2]};
  services->setListener(cameraTarget, velocity, forward, up);

  // The light holds still while a mini-game is played.
  if (!services->isRepairingMiniGame() && !services->isCookingMiniGame()) {
    lightTimer -= ms;
    if (lightTimer < 0 || lightingDirty) {
      lightTimer = kLightRefreshMs;
      const bool changed = updateLighting();
      if (changed || lightingDirty) applyLighting();
      lightingDirty = false;
    }
  }
  services->updatePackTextures(ms);
  services->updateTownAnimation(ms);
  if (shownMap == MAP_ZOOM && zoomLocation == LOCATION_LAKESIDE) services->animateTextures(ms);
}

bool ZibWorld::isInCameraWedge(float x, float y) const {
  const float yaw = midp::MathUtil::toRadians(cameraYaw), pitch = midp::MathUtil::toRadians(cameraPitch);
  const float d = cameraDistance;
  const float rx = x - cameraTarget[0], ry = y - cameraTarget[2];
  const float side = std::fmin(-d / 2, -200.0f);
  const float a1 = yaw + 1.5707963f + kHalfFieldOfView, a2 = yaw + 1.5707963f - kHalfFieldOfView;
  if (!(rx * std::sin(a1) + ry * std::cos(a1) > side)) return false;
  if (!(-rx * std::sin(a2) - ry * std::cos(a2) > side)) return false;
  float behind = -d * (2 * std::cos(pitch) + 1);
  behind = behind < -800 ? -800 : (behind > -200 ? -200 : behind);
  if (!(rx * std::sin(yaw) + ry * std::cos(yaw) > behind)) return false;
  return -rx * std::sin(yaw) - ry * std::cos(yaw) > behind / 2;
}

void ZibWorld::keepInView(const int32_t* point) {
  keptInView = point != nullptr;
  if (point)
    for (int32_t i = 0; i < 3; ++i) keptPoint[i] = static_cast<float>(point[i]) / 65536.0f;
}

void ZibWorld::cullAndRender(midp::Graphics* g) {
  for (int32_t i = 0; i < services->getMapObjectCount(); ++i) {
    MapObject* o = services->getMapObject(i);
    int32_t x = 0, y = 0;
    if (!o || !services->getMapObjectPosition(o, x, y)) continue;
    services->cullMapObject(o, isInCameraWedge(static_cast<float>(x) / 65536.0f, static_cast<float>(y) / 65536.0f));
  }
  const int32_t cw = mapWidth / 8, ch = mapHeight / 8;
  for (int32_t c = 0; c < floorChunks.length; ++c) {
    midp::Mesh* chunk = floorChunks[c].get();
    if (!chunk) continue;
    const float x0 = static_cast<float>(((c % 8) * cw - mapWidth / 2) * 32);
    const float y0 = static_cast<float>(((c / 8) * ch - mapHeight / 2) * 32);
    const float w = static_cast<float>(cw * 32), h = static_cast<float>(ch * 32);
    chunk->setRenderingEnable(isInCameraWedge(x0, y0) || isInCameraWedge(x0 + w, y0) ||
                              isInCameraWedge(x0, y0 + h) || isInCameraWedge(x0 + w, y0 + h));
  }
  updateCameraTransform();
  camera->setTransform(cameraTransform.get());
  if (!world || !g) return;
  midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
  g3d->bindTarget(g);
  g3d->setViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
  g3d->render(world.get());
  g3d->releaseTarget();
}

void ZibWorld::paintObjectOverlays(midp::Graphics* g) {
  cullAndRender(g);
  for (int32_t i = 0; i < services->getMapObjectCount(); ++i) {
    MapObject* o = services->getMapObject(i);
    if (o && (getObjectFlags(services->getMapObjectType(o)) & kOverlayFlag)) services->paintMapObjectOverlay(o, g);
  }
}

void ZibWorld::addToScene(midp::Node* node) {
  if (!node) return;
  midp::Group* into = objectGroup ? objectGroup.get() : world.get();
  if (!into) return;
  into->addChild(node);
  lightingDirty = true;
}

void ZibWorld::removeFromScene(midp::Node* node) {
  midp::Group* from = objectGroup ? objectGroup.get() : world.get();
  if (!from || !node) return;
  for (int32_t i = 0; i < from->getChildCount(); ++i)
    if (from->getChild(i) == node) {
      from->removeChild(node);
      return;
    }
}
