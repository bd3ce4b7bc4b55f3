/*
 * Builds one model at a time in a private world and draws that world into a screen rectangle. The
 * methods that show something assemble the model and then place the camera, either from the
 * model's bounds or from fixed numbers. paint() fits the perspective to the rectangle and renders,
 * while getDrawnBounds() projects the model's box through the same camera to find the pixels it
 * covers. shownId lets setObject() and setPerson() skip the rebuild when they are given the id
 * already shown.
 */
#include "game/ui/ModelPreview.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/ui/UiServices.h"
#include "game/world/ZibWorld.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"
#include "runtime/ScreenAdapter.h"

ModelPreview::ModelPreview() {
  world = new midp::World();
  midp::ReferenceCountedPointer<midp::Background> background(new midp::Background());
  // Only depth is cleared: the preview is drawn over the 2D screen.
  background->setColorClearEnable(false);
  background->setDepthClearEnable(true);
  world->setBackground(background.get());
  camera = new midp::Camera();
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  model = new midp::Model();
  world->addChild(model->getGroup());
}

ModelPreview::~ModelPreview() {
  if (model && world) world->removeChild(model->getGroup());
  model = nullptr;
  world = nullptr;
  camera = nullptr;
}

void ModelPreview::update(int32_t elapsedMs) {
  // Time matters to the tazlet alone; objects and persons keep the pose they were built with.
  if (tazletAnimation && model) model->updateTazlet(elapsedMs, false, 0, 0, 0, 0.0f, 0.0f, 0.0f);
}

// The size is the larger of the height and the floor diagonal, and the factor 3 shrinks as the
// size exceeds the mean side. For h 100, w 30, d 40 the size is 100 and the mean 56.7, so the
// distance is 100 * (3 - 0.87), about 213.
float ModelPreview::framingDistance(int32_t h, int32_t w, int32_t d) {
  const float size = std::max(static_cast<float>(h), std::sqrt(static_cast<float>(w) * w + static_cast<float>(d) * d));
  const float mean = static_cast<float>(h + w + d) / 3.0f;
  return size * (3.0f - 0.02f * (size - mean));
}

// The steps act on the camera in reverse order: it is rolled, moved back by dist, then tilted and
// turned around the point at height ty. It therefore circles that point and keeps it in the centre
// of the view. A pitch of -20 lifts it by about a third of dist: 31 for a dist of 90.
void ModelPreview::placeCamera(float ty, float yaw, float pitch, float dist) {
  midp::Transform t;
  t.postTranslate(0.0f, ty, 0.0f);
  t.postRotate(yaw, 0.0f, 1.0f, 0.0f);
  t.postRotate(pitch, 1.0f, 0.0f, 0.0f);
  t.postTranslate(0.0f, 0.0f, dist);
  // The 3D view is drawn into the portrait framebuffer of a landscape screen.
  t.postRotate(90.0f, 0.0f, 0.0f, 1.0f);
  camera->setTransform(&t);
  distance = dist;
}

void ModelPreview::setObject(int32_t objectType) {
  tazletAnimation = false;
  if (objectType == shownId) return;
  shownId = objectType;
  AppEngine* app = uisvc::engine(this);
  ZibWorld* zw = app ? app->getZibWorld() : nullptr;
  model->assembleModel(zw ? zw->getObjectModelId(objectType) : -1);
  ++builds;
  frameModel();
}

void ModelPreview::frameModel() {
  int32_t b[6] = {0, 0, 0, 0, 0, 0};
  midp::ModelManager::computeSceneBounds(b, model->getGroup(), model->getGroup());
  // The box always holds the model's standing point.
  for (int i = 0; i < 3; ++i) {
    // Bounds are 16.16 fixed point; the shift leaves whole units, rounded down.
    b[i] = std::min(b[i], 0) >> 16;
    b[i + 3] = std::max(b[i + 3], 0) >> 16;
  }
  // Width and depth are twice the reach from the origin, so the box is centred on it. Reaches of
  // 15 and 20 with a top at 100 give w 30, d 40, h 100 and a camera aimed at height 50.
  const int32_t h = b[4], w = 2 * b[3], d = 2 * b[5];
  placeCamera(static_cast<float>(h >> 1), 45.0f, -20.0f, framingDistance(h, w, d));
}

void ModelPreview::setPerson(int32_t zibIndex) {
  tazletAnimation = false;
  if (zibIndex == shownId) return;
  shownId = zibIndex;
  model->assembleZibForGame(zibIndex);
  ++builds;
  if (midp::AnimPlayer3D* body = model->getBodyAnimPlayer()) body->seek(kPersonPoseMs);
  // A person is not measured; the aim at height 32 from 90 away is the same for each.
  placeCamera(32.0f, 10.0f, -20.0f, 90.0f);
}

void ModelPreview::showTazlet(int32_t flags) {
  tazletAnimation = true;
  model->assembleModel(kTazletModel);
  ++builds;
  // Set after assembling, because the node belongs to the model just built.
  model->setNodeVisible(kTazletBillboard, (flags & 1) == 0);
  placeCamera(0.0f, 0.0f, 0.0f, 80.0f);
}

void ModelPreview::preparePortrait(int32_t flags) {
  showTazlet(flags);
  int32_t b[6] = {0, 0, 0, 0, 0, 0};
  midp::ModelManager::computeSceneBounds(b, model->getGroup(), model->getGroup());
  // Aimed a little above the model's middle, so that its top stays on screen too.
  const float bottom = static_cast<float>(b[1] >> 16), top = static_cast<float>(b[4] >> 16);
  // Replaces the camera that showTazlet() placed: a model reaching from -10 to 50 is aimed at 29,
  // where its middle is 20.
  placeCamera(bottom + 0.65f * (top - bottom), 0.0f, 0.0f, 80.0f);
}

void ModelPreview::setFixedView() { placeCamera(32.0f, 45.0f, -20.0f, 200.0f); }

void ModelPreview::clear() {
  if (model) model->clear();
  // Forgetting the id makes the next setObject() or setPerson() build again, even for the same
  // one.
  shownId = -1;
}

void ModelPreview::setAspect(int32_t width, int32_t height) {
  // Height over width: the view is rolled a quarter turn.
  camera->setPerspective(kFieldOfView, static_cast<float>(height) / static_cast<float>(width), kNear, kFar);
}

void ModelPreview::paint(midp::Graphics* g, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g || width <= 0 || height <= 0) return;
  // Has to use the logical width and height, before rotateRect() turns the rectangle for the
  // framebuffer.
  setAspect(width, height);
  AppEngine* app = uisvc::engine(this);
  midp::Graphics3D* g3d = app && app->getGraphics3D() ? app->getGraphics3D() : midp::Graphics3D::getInstance();
  if (midp::ScreenAdapter* sa = midp::ScreenAdapter::getInstance()) sa->rotateRect(x, y, width, height);
  g3d->bindTarget(g);
  g3d->setViewport(x, y, width, height);
  g3d->render(world.get());
  g3d->releaseTarget();
}

bool ModelPreview::getDrawnBounds(int32_t x, int32_t y, int32_t width, int32_t height, int32_t out[4]) {
  if (width <= 0 || height <= 0) return false;
  // An inverted box: if the model adds nothing to it, the minimum stays above the maximum and the
  // test below reports that nothing is shown.
  int32_t b[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
  midp::ModelManager::computeSceneBounds(b, model->getGroup(), world.get());
  if (b[0] > b[3]) return false;
  setAspect(width, height);
  midp::Transform placement;
  camera->getCompositeTransform(&placement);
  float x0 = static_cast<float>(width), y0 = static_cast<float>(height), x1 = 0, y1 = 0;
  // Each bit of corner picks the low or high bound of one axis: corner 5 (binary 101) is high x,
  // low y, high z.
  for (int corner = 0; corner < 8; ++corner) {
    float p[3];
    midp::ModelManager::projectToScreen(p, camera.get(), &placement, width, height,
                                        static_cast<float>(b[corner & 1 ? 3 : 0]) / 65536.0f,
                                        static_cast<float>(b[corner & 2 ? 4 : 1]) / 65536.0f,
                                        static_cast<float>(b[corner & 4 ? 5 : 2]) / 65536.0f);
    x0 = std::min(x0, p[0]), x1 = std::max(x1, p[0]);
    y0 = std::min(y0, p[1]), y1 = std::max(y1, p[1]);
  }
  x0 = std::max(x0, 0.0f), y0 = std::max(y0, 0.0f);
  x1 = std::min(x1, static_cast<float>(width)), y1 = std::min(y1, static_cast<float>(height));
  if (x1 <= x0 || y1 <= y0) return false;
  out[0] = x + static_cast<int32_t>(x0);
  out[1] = y + static_cast<int32_t>(y0);
  // The left edge is rounded down and the right one up, so partly covered pixels count: 10.4 to
  // 20.2 starts at 10 and is 11 wide.
  out[2] = static_cast<int32_t>(std::ceil(x1)) - static_cast<int32_t>(x0);
  out[3] = static_cast<int32_t>(std::ceil(y1)) - static_cast<int32_t>(y0);
  return true;
}
