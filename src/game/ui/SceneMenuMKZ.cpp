// Create-a-person in the menu scene: the room with its mirror, the gliding camera, the Zib
// on its turntable, the appearance choices and the pages after them.
#include <algorithm>
#include <cmath>

#include "bridges/SpywareEventTracker.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/ListWidget.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/Widget.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Camera.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "render/ImageIPhone.h"
#include "runtime/Font.h"
#include "runtime/MathUtil.h"
#include "runtime/ScreenAdapter.h"

namespace {

constexpr float kMKZPi = 3.14159265358979f;

// The region buttons: x, y, size, icon, selected icon, part slot, colour slot, page,
// shown in edit mode, male category, female category.
struct MKZRegion {
  // x and y are the button's centre and size its diameter: tapMKZLooks tests a circle of size / 2.
  // A slot of -1 means the region has none. page is an index into kMKZPages, whose slots must
  // match the ones given here.
  int32_t x, y, size, icon, iconSelected, partSlot, colourSlot, page;
  bool inEditMode;
  int32_t maleCategory, femaleCategory;
};
// Order matters: in edit mode tapMKZLooks starts at row 3, so the rows that edit mode leaves out
// have to stay the first three. The page column isn't the row number plus one: row 3 opens page 5
// and row 4 opens page 4.
constexpr MKZRegion kMKZRegions[SceneMenu::kMKZRows] = {
    {35, 133, 48, 405, 406, 0, -1, 1, false, -1, -1},  {35, 183, 48, 409, 410, 1, -1, 2, false, 1, 1},
    {35, 233, 48, 413, 414, 4, -1, 3, false, 0, 0},    {445, 31, 48, 259, 260, 11, 12, 5, true, 3, 10},
    {445, 78, 48, 407, 408, 2, 3, 4, true, 2, 9},      {445, 126, 48, 411, 412, 5, 6, 6, true, 5, 12},
    {445, 175, 48, 415, 416, 7, 8, 7, true, 6, 13},    {445, 222, 48, 417, 418, 9, 10, 8, true, 7, 14},
};

// The pages of state 11: part slot, colour slot, the two arrow points, camera eye and
// target, and the Zib's place.
struct MKZPage {
  // Arrows, eye, target and place are user ids of nodes in the room model, resolved by
  // getMKZNodeTranslation, so the camera and the Zib go wherever the model puts those nodes.
  int32_t partSlot, colourSlot, arrowA, arrowB, eye, target, place;
};
// Indexed by mkzPage. The first and last entries have no slots and share the wide camera that
// resetMKZStage uses. Pages 4 and 5 share arrows, camera and place, which is why
// updateMKZHighlights treats them together.
constexpr MKZPage kMKZPages[10] = {
    {-1, -1, -1, -1, 10012, 10001, 10021},        {0, -1, 10043, 10044, 10018, 10007, 10021},
    {1, -1, 10046, 10047, 10019, 10008, 10021},   {4, -1, 10040, 10041, 10010, 9998, 10021},
    {2, 3, 10037, 10038, 10013, 10002, 10022},    {11, 12, 10037, 10038, 10013, 10002, 10022},
    {5, 6, 10034, 10035, 10020, 10009, 10021},    {7, 8, 10031, 10032, 10016, 10005, 10021},
    {9, 10, 10028, 10029, 10011, 10000, 10021},   {-1, -1, -1, -1, 10012, 10001, 10021},
};

// updateMKZZib steps through this list modulo 9, so the length and that number must change
// together.
constexpr int32_t kMKZMaleIdles[9] = {8, 6, 5, 8, 6, 8, 8, 5, 8};
constexpr int32_t kMKZFemaleIdle = 111;
constexpr int32_t kMKZHiddenMarkers[7] = {10027, 10030, 10033, 10036, 10039, 10042, 10045};

midp::ScreenAdapter* mkzScreen() { return midp::ScreenAdapter::getInstance(); }

int32_t mkzAlignX(int32_t x) {
  midp::ScreenAdapter* s = mkzScreen();
  return s ? s->alignX(x, 2) : x;
}

// For a pointer whose reference already belongs to the caller: the holder takes its own reference
// first, then the caller's is dropped, so the count can't touch zero in between. Null gives an
// empty holder.
template <class T>
midp::ReferenceCountedPointer<T> mkzAdopt(T* p) {
  midp::ReferenceCountedPointer<T> held(p);
  if (p) midp::releaseReference(p);
  return held;
}

}  // namespace

// ---- the stage

float SceneMenu::fieldOfViewFor(int32_t w, int32_t h) {
  // Avoids a division by zero before the screen has a size.
  if (h <= 0) return 50.0f;
  // The angle spans the landscape width, because the camera is rolled in updateMKZCamera. Scaling
  // its tangent by w / h keeps the visible height constant: 480 by 320 gives tan 25° * 2/3 * 1.5 =
  // 0.466, so 50 degrees, while 16:9 gives about 58 degrees and simply shows more at the sides.
  const float half = std::tan(25.0f * kMKZPi / 180.0f) * 0.6666667f * static_cast<float>(w) / static_cast<float>(h);
  return 2.0f * std::atan(half) * 180.0f / kMKZPi;
}

float SceneMenu::getMKZFieldOfView() const {
  midp::ScreenAdapter* s = mkzScreen();
  return s ? fieldOfViewFor(s->getScreenWidth(), s->getScreenHeight())
           : fieldOfViewFor(midp::ScreenAdapter::getLogicalWidth(), midp::ScreenAdapter::getLogicalHeight());
}

// The set is built on the first entry and kept in mkzWorld. Coming from a state other than the
// ones listed below starts the entry over through resetMKZEntry.
void SceneMenu::initMKZ() {
  if (!mkzWorld) buildMKZSet();
  // Back from the intro, the wish page or a dialog: the work so far stays.
  const int32_t p = previousState;
  if (p == STATE_MKZ_INTRO || p == STATE_MKZ_WISH || p == STATE_CONFIRM_CANCEL || p == STATE_CONFIRM_DISCARD ||
      p == STATE_CONFIRM_KEEP)
    return;
  resetMKZEntry();
}

// Builds the scene graph in dependency order: camera and the two Zib models, then the room and its
// mirrored copy, then the mirror plane, which reads nodes of the room, and last the Zib's body.
void SceneMenu::buildMKZSet() {
  midp::ModelManager* models = midp::ModelManager::getInstance();
  midp::ReferenceCountedPointer<midp::World> world(new midp::World());
  midp::ReferenceCountedPointer<midp::Background> background(new midp::Background());
  background->setColor(0xFF202830);
  world->setBackground(background.get());
  mkzCamera = new midp::Camera();
  world->addChild(mkzCamera.get());
  world->setActiveCamera(mkzCamera.get());
  const int32_t w = getCanvasWidth(), h = getCanvasHeight();
  // The aspect is height over width, the reverse of the usual, because the picture is turned by 90
  // degrees: a canvas of 480 by 320 passes 0.667.
  mkzCamera->setPerspective(getMKZFieldOfView(), w > 0 ? static_cast<float>(h) / static_cast<float>(w) : 1.0f, 5.0f,
                            2600.0f);
  mkzCameraTransform = new midp::Transform();
  mkzCopyTransform = new midp::Transform();
  mkzMirrorTransform = new midp::Transform();
  mkzZib = new midp::Model();
  mkzMirrorZib = new midp::Model();
  world->addChild(mkzZib->getGroup());
  world->addChild(mkzMirrorZib->getGroup());

  mkzRoom = mkzAdopt(models->getObjectModel(kRoomModel, false));
  if (mkzRoom) {
    // The reflection is a second tree rather than a second drawing of the first, so it can have
    // its own transform, appearances and hidden nodes. Mirroring also reverses the winding of
    // triangles, which the appearances below have to allow for.
    mkzMirrorRoom = midp::Node::cast(mkzRoom->duplicate());
    // The reflection is drawn mirrored: its surfaces take the cull-front variants.
    models->replaceAppearanceInTree(mkzMirrorRoom.get(), 81, models->getAppearance(32));
    models->replaceAppearanceInTree(mkzMirrorRoom.get(), 80, models->getAppearance(36));
    // Hidden in the mirrored copy only; the real room keeps these nodes as they are.
    for (int32_t id : {10049, 10048, 10050})
      if (midp::Node* n = midp::Node::cast(mkzMirrorRoom->find(id))) n->setRenderingEnable(false);
    world->addChild(mkzMirrorRoom.get());
    midp::ModelManager::prepareTree(mkzMirrorRoom.get());
    world->addChild(mkzRoom.get());
    midp::ModelManager::prepareTree(mkzRoom.get());
  } else {
    ZLOG_ERROR("missing resource: menu: the create-a-person room (resource %d) did not load; the Zib stands alone", kRoomModel);
  }
  // Set even when the room didn't load, so initMKZ doesn't try again on each entry; node positions
  // then read as the origin.
  mkzWorld = world;

  // Three marker nodes of the room span the mirror plane. Without a room all three read as the
  // origin, the cross product is zero and the branch without a reflection is taken.
  float p0[3], p1[3], p2[3];
  getMKZNodeTranslation(10024, p0);
  getMKZNodeTranslation(10025, p1);
  getMKZNodeTranslation(10026, p2);
  const float a[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
  const float b[3] = {p2[0] - p0[0], p2[1] - p0[1], p2[2] - p0[2]};
  // The cross product of two edges is the plane's normal: edges (1, 0, 0) and (0, 1, 0) give (0,
  // 0, 1). Points on one line give length 0, which must not reach the division below.
  float n[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
  const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
  if (len > 0.0f) {
    for (float& c : n) c /= len;
    // The plane is passed as a unit normal and one point on it. The result stays unchanged
    // afterwards: the mirrored room uses it directly and updateMKZZib composes it with the Zib's
    // place.
    midp::ModelManager::makeReflectionTransform(mkzMirrorTransform.get(), n[0], n[1], n[2], p0[0], p0[1], p0[2]);
  } else {
    // Without three points there is no plane: the reflection goes out of sight.
    ZLOG_WARN("menu: the room's mirror plane is undefined; no reflection");
    if (mkzMirrorRoom) mkzMirrorRoom->setRenderingEnable(false);
    mkzMirrorZib->getGroup()->setRenderingEnable(false);
  }
  assembleMKZZib();
}

// The set of missing ids lets each absent node be logged once, however often it is looked up.
midp::Node* SceneMenu::findMKZNode(int32_t userId) {
  midp::Node* node = mkzRoom ? midp::Node::cast(mkzRoom->find(userId)) : nullptr;
  if (!node && missingMKZNodes.insert(userId).second)
    ZLOG_WARN("menu: the create-a-person room has no node %d; the origin stands in", userId);
  return node;
}

// The output is cleared first, so a missing node yields the origin and callers need no check of
// their own.
void SceneMenu::getMKZNodeTranslation(int32_t userId, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  if (midp::Node* node = findMKZNode(userId)) node->getTranslationRaw(out);
}

// Starts from the identity quaternion, with the scalar part in out[3], so a missing node means no
// turn.
void SceneMenu::getMKZNodeOrientation(int32_t userId, float* out) {
  out[0] = out[1] = out[2] = 0.0f;
  out[3] = 1.0f;
  if (midp::Node* node = findMKZNode(userId)) {
    midp::array<float> q(4);
    node->getOrientationQuat(q);
    for (int32_t i = 0; i < 4; ++i) out[i] = q[i];
  }
}

// Starts a fresh entry. The order counts: newGame comes before the appearance is read, keptValues
// before buildMKZChoices, which reads them, and the body is assembled before resetMKZStage starts
// its idle.
void SceneMenu::resetMKZEntry() {
  // With hints off, or without an app, the intro counts as already shown and updateMKZ won't open
  // it.
  introShown = !(app && app->areHintsEnabled());
  for (auto& look : rememberedLooks) look.fill(0);
  setMKZTurntable(0.0f, 0.0f, 0);
  // In edit mode the existing Zib and its name must survive, so neither is reset.
  if (!editMode && app) {
    app->newGame();
    app->setCurrentSlotName(nullptr);
  }
  // -1 means that nothing is kept for the slot.
  keptValues.fill(-1);
  if (zibState) {
    for (int32_t s = 0; s < kMKZSlots; ++s) {
      // An option index of -1 means the current value isn't among the catalogue's options. Such a
      // value is remembered with its colour, so that buildMKZChoices can still offer it. Slot 0 is
      // stored regardless, because the kept values only apply to that gender.
      if (s != 0 && zibState->getAppearanceOptionIndex(0, s) != -1) continue;
      keptValues[static_cast<size_t>(s)] = zibState->getAppearanceValue(0, s);
      const int32_t c = ZibState::getColourSlot(s);
      if (c >= 0) keptValues[static_cast<size_t>(c)] = zibState->getAppearanceValue(0, c);
    }
  }
  buildMKZChoices();
  assembleMKZZib();
  for (int32_t kind : {1, 2})
    if (ListWidget* list = getList(kind)) list->fill(-1);
  resetMKZStage();
}

// Uses reset rather than setTarget, so camera and Zib stand at their starting points at once
// instead of gliding there. Each vector takes three consecutive filters from its FILTER_ index.
void SceneMenu::resetMKZStage() {
  setMKZTurntable(0.0f, 0.0f, 0);
  float p[3];
  getMKZNodeTranslation(10021, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_PLACE + i)].reset(p[i]);
  mkzFilters[FILTER_YAW].reset(0.0f);
  if (mkzMirrorRoom) mkzMirrorRoom->setTransform(mkzMirrorTransform.get());
  getMKZNodeTranslation(10012, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_EYE + i)].reset(p[i]);
  getMKZNodeTranslation(10001, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_TARGET + i)].reset(p[i]);
  for (int32_t i = FILTER_HIGHLIGHT; i < kMKZFilters; ++i) mkzFilters[static_cast<size_t>(i)].reset(0.0f);
  playMKZIdle();
}

void SceneMenu::loadMKZHandImage() {
  midp::ResourceLoader* loader = app ? app->getResourceLoader() : nullptr;
  mkzHandImage = loader ? loader->loadImage(kHandImage) : nullptr;
  // A picture kept from an earlier entry has its texture made again.
  if (auto* image = dynamic_cast<midp::ImageIPhone*>(mkzHandImage.get())) image->invalidate();
}

// Only sets the goals; updateMKZCamera does the gliding, and isMKZCameraSettled tells when it has
// arrived.
void SceneMenu::moveMKZCamera(int32_t eyeId, int32_t targetId) {
  float p[3];
  getMKZNodeTranslation(eyeId, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_EYE + i)].setTarget(p[i]);
  getMKZNodeTranslation(targetId, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_TARGET + i)].setTarget(p[i]);
}

void SceneMenu::moveMKZZib(int32_t placeId) {
  float p[3], q[4];
  getMKZNodeTranslation(placeId, p);
  for (int32_t i = 0; i < 3; ++i) mkzFilters[static_cast<size_t>(FILTER_PLACE + i)].setTarget(p[i]);
  getMKZNodeOrientation(placeId, q);
  // The scalar part of a unit quaternion is the cosine of half the angle, hence 360 / pi: 0.7071
  // gives 90 degrees, and -0.7071 gives 270, which becomes -90 below. The clamp keeps a rounding
  // error such as 1.0000001 from turning acos into NaN.
  float angle = std::acos(std::clamp(q[3], -1.0f, 1.0f)) * 360.0f / kMKZPi;
  if (angle <= -180.0f)
    angle += 360.0f;
  else if (angle >= 180.0f)
    angle -= 360.0f;
  // The spin so far becomes part of the yaw, so the Zib turns back from where it stands.
  ValueFilter& yaw = mkzFilters[FILTER_YAW];
  yaw.reset(midp::MathUtil::wrapAngle(yaw.getValue() + turntableAngle));
  // Must follow the line above, which still reads turntableAngle. The visible angle is yaw plus
  // spin, so a yaw of 30 and a spin of 400 carry on as 70 with no spin and no jump.
  setMKZTurntable(0.0f, 0.0f, 0);
  yaw.setTarget(angle);
}

// Changing a value in zibState doesn't rebuild the body, so callers run this after their changes.
// The real Zib and its reflection are assembled in the same call and so show the same look.
void SceneMenu::assembleMKZZib() {
  if (!mkzZib) return;
  mkzZib->assembleZibForMKZ(mkzMirrorZib.get());
  ++assembleCount;
}

// Both models start the same animation from its beginning, which keeps the reflection in step.
// Without a zibState the male idle is used.
void SceneMenu::playMKZIdle() {
  idleIndex = 0;
  const int32_t anim = zibState && !zibState->isMale(0) ? kMKZFemaleIdle : kMKZMaleIdles[0];
  for (midp::Model* m : {mkzZib.get(), mkzMirrorZib.get()})
    if (m && m->getBodyAnimPlayer()) m->getBodyAnimPlayer()->play(anim, midp::AnimPlayer3D::RESTART);
}

// d[1] to d[4] hold the old points of fingers a and b, d[5] to d[8] the new ones, and d[9] the
// milliseconds between them. Shorter data is ignored.
void SceneMenu::twistMKZTurntable(const midp::array<int32_t>& d) {
  if (d.length < 10) return;
  const float pax = static_cast<float>(d[1]), pay = static_cast<float>(d[2]);
  const float pbx = static_cast<float>(d[3]), pby = static_cast<float>(d[4]);
  const float ax = static_cast<float>(d[5]), ay = static_cast<float>(d[6]);
  const float bx = static_cast<float>(d[7]), by = static_cast<float>(d[8]);
  const bool aMoved = ax != pax || ay != pay, bMoved = bx != pbx || by != pby;
  // One finger resting while the other moves is a twist around the resting one.
  bool counts = aMoved != bMoved;
  if (aMoved && bMoved) {
    // Both moved: a twist only when the fingers cross the line through their old points.
    const float ux = pbx - pax, uy = pby - pay;
    // Each cross product tells on which side of the old line a finger now lies. From a (0, 0) and
    // b (100, 0), moving b to (100, 10) and a to (0, -10) gives 1000 and -1000: a twist. Moving
    // both down by 10 gives 1000 twice: a plain drag, which turns nothing.
    const float c1 = ux * (by - pay) - uy * (bx - pax);
    const float c2 = ux * (ay - pay) - uy * (ax - pax);
    counts = (c1 > 0.0f && c2 < 0.0f) || (c1 < 0.0f && c2 > 0.0f);
  }
  if (!counts) {
    // A move that isn't a twist also takes away the speed gathered so far, so the Zib doesn't spin
    // on after release.
    turntableSpeed = 0.0f;
    turntableTime = 0;
    return;
  }
  // The turn is the change in direction of the line from a to b. In the example above it is
  // atan2(20, 100), about 11.3 degrees.
  const float delta = (std::atan2(by - ay, bx - ax) - std::atan2(pby - pay, pbx - pax)) * 180.0f / kMKZPi;
  const float dt = static_cast<float>(std::max(1, d[9]));
  turntableAngle += delta;
  // Speed is in degrees per millisecond: 11.3 degrees in 16 ms would be 0.71 and is held to 0.5.
  // The lower bound of 1 on dt prevents a division by zero.
  turntableSpeed = std::clamp(delta / dt, -0.5f, 0.5f);
  // The spin runs on for up to 1000 ms once the fingers are lifted; updateMKZCamera counts it
  // down.
  turntableTime = 1000;
}

void SceneMenu::updateMKZCamera(int32_t elapsedMs) {
  if (getGestureState() == 0 && turntableTime > 0) {
    // The speed fades in proportion to the time left. At 0.5 degrees per ms and a frame of 20 ms,
    // the Zib turns 10 degrees with 1000 ms left and 5 degrees with 500 left.
    const float step = turntableSpeed * static_cast<float>(turntableTime) / 1000.0f;
    turntableTime -= elapsedMs;
    // Whole degrees only, cut toward zero: 90 plus a step of 0.4 stays at 90.
    turntableAngle = std::trunc(turntableAngle + step * static_cast<float>(elapsedMs));
  }
  // Covers eye and target together, and relies on their filters lying directly before
  // FILTER_PLACE.
  for (int32_t i = FILTER_EYE; i < FILTER_PLACE; ++i) mkzFilters[static_cast<size_t>(i)].update(elapsedMs);
  if (!mkzCameraTransform || !mkzCamera) return;
  auto v = [this](int32_t i) { return mkzFilters[static_cast<size_t>(i)].getValue(); };
  midp::ModelManager::makeLookAtTransform(mkzCameraTransform.get(), v(FILTER_EYE), v(FILTER_EYE + 1),
                                          v(FILTER_EYE + 2), v(FILTER_TARGET), v(FILTER_TARGET + 1),
                                          v(FILTER_TARGET + 2), 0.0f, 1.0f, 0.0f);
  // The framebuffer is portrait: the camera is rolled to show the landscape picture.
  mkzCameraTransform->postRotate(90.0f, 0.0f, 0.0f, 1.0f);
  mkzCamera->setTransform(mkzCameraTransform.get());
}

void SceneMenu::updateMKZZib(int32_t elapsedMs) {
  // Relies on the three place filters being followed directly by the yaw filter.
  for (int32_t i = FILTER_PLACE; i <= FILTER_YAW; ++i) mkzFilters[static_cast<size_t>(i)].update(elapsedMs);
  if (!mkzZib || mkzZib->getState() == midp::Model::STATE_EMPTY) return;
  for (midp::Model* m : {mkzZib.get(), mkzMirrorZib.get()})
    if (m->getBodyAnimPlayer()) m->getBodyAnimPlayer()->update(elapsedMs);
  midp::AnimPlayer3D* body = mkzZib->getBodyAnimPlayer();
  // The real Zib's player alone decides when an idle has ended; both models are then restarted
  // together, so they can't drift apart.
  if (body && !body->isPlaying()) {
    int32_t next = kMKZFemaleIdle;
    if (!zibState || zibState->isMale(0)) {
      next = kMKZMaleIdles[idleIndex];
      // On pages 3 to 5 and while naming, the cycle is held at its first entry. The animation at
      // the current index still plays once: with idleIndex 2 comes idle 5, then idle 8 over and
      // over.
      const bool holdFraming = (menuState == STATE_MKZ_LOOKS && mkzPage >= 3 && mkzPage <= 5) ||
                               menuState == STATE_MKZ_NAME;
      idleIndex = holdFraming ? 0 : (idleIndex + 1) % 9;
    } else {
      idleIndex = 0;
    }
    for (midp::Model* m : {mkzZib.get(), mkzMirrorZib.get()})
      if (m->getBodyAnimPlayer()) m->getBodyAnimPlayer()->play(next, midp::AnimPlayer3D::RESTART);
  }
  const float px = mkzFilters[FILTER_PLACE].getValue(), py = mkzFilters[FILTER_PLACE + 1].getValue(),
              pz = mkzFilters[FILTER_PLACE + 2].getValue();
  const float turn = mkzFilters[FILTER_YAW].getValue() + turntableAngle;
  midp::Group* root = mkzZib->getGroup();
  root->setTranslation(px, py, pz);
  root->setOrientation(turn, 0.0f, 1.0f, 0.0f);
  // Built in a separate transform so that the mirror's own stays intact. Post-multiplying means a
  // point is turned first, then moved, then reflected, so the copy is the exact mirror image of
  // the real Zib's placement.
  mkzCopyTransform->set(mkzMirrorTransform.get());
  mkzCopyTransform->postTranslate(px, py, pz);
  mkzCopyTransform->postRotate(turn, 0.0f, 1.0f, 0.0f);
  mkzMirrorZib->getGroup()->setTransform(mkzCopyTransform.get());
  if (mkzMirrorRoom) mkzMirrorRoom->setTransform(mkzMirrorTransform.get());
}

void SceneMenu::updateMKZHighlights(int32_t elapsedMs) {
  for (int32_t i = FILTER_HIGHLIGHT; i < kMKZFilters; ++i) mkzFilters[static_cast<size_t>(i)].update(elapsedMs);
  // Nothing lights up while the camera is still gliding or outside the looks pages; the filters
  // then head back to 0.
  const bool s = isMKZCameraSettled() && menuState == STATE_MKZ_LOOKS;
  // Highlights 1, 2, 3, 4or5, 5, 6, 7, 8 in filter order.
  const int32_t pageOf[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (int32_t k = 0; k < 8; ++k) {
    bool on = s && mkzPage == pageOf[k];
    // Pages 4 and 5 use the same arrow points, so this highlight serves both; page 5 lights the
    // next one as well.
    if (k == 3) on = s && (mkzPage == 4 || mkzPage == 5);
    mkzFilters[static_cast<size_t>(FILTER_HIGHLIGHT + k)].setTarget(on ? 1.0f : 0.0f);
  }
  mkzFilters[FILTER_FLASH].setTarget(s && mkzPage == PAGE_RANDOMIZING ? 1.0f : 0.0f);
  float fade = 0.0f;
  if (s && mkzPage == PAGE_RANDOMIZING)
    fade = 0.6f;
  else if (menuState == STATE_MKZ_LOOKS)
    fade = 1.0f;
  mkzFilters[FILTER_PAGE_FADE].setTarget(fade);
  // Looked up directly rather than through findMKZNode, so a marker that isn't in the room causes
  // no warning.
  for (int32_t id : kMKZHiddenMarkers)
    if (midp::Node* n = mkzRoom ? midp::Node::cast(mkzRoom->find(id)) : nullptr) n->setRenderingEnable(false);
}

// Compares value and goal of the first eye and target filters with a tolerance of 0.01.
// Highlights, the randomizing step, arrow and colour taps and the name field depend on it.
bool SceneMenu::isMKZCameraSettled() const {
  const ValueFilter& tx = mkzFilters[FILTER_TARGET];
  const ValueFilter& ex = mkzFilters[FILTER_EYE];
  return std::fabs(tx.getTarget() - tx.getValue()) < 0.01f && std::fabs(ex.getTarget() - ex.getValue()) < 0.01f;
}

void SceneMenu::updateMKZ(int32_t elapsedMs) {
  // The flag is set before the state changes, and initMKZ keeps it when the intro returns here, so
  // the intro opens once per entry.
  if (!introShown && timeInMenuState > 500) {
    introShown = true;
    setMenuState(STATE_MKZ_INTRO);
    return;
  }
  updateMKZCamera(elapsedMs);
  updateMKZZib(elapsedMs);
  updateMKZHighlights(elapsedMs);
  // Runs after updateMKZHighlights, so flashFull reflects this frame's flash. The new look is
  // drawn only when randomizePending is set; going back to the overview page then makes the next
  // highlight update send the flash to 0.
  if (menuState == STATE_MKZ_LOOKS && mkzPage == PAGE_RANDOMIZING && isMKZCameraSettled()) {
    flashFull = mkzFilters[FILTER_FLASH].getValue() > 0.97f;
    if (randomizePending) {
      randomizeMKZZib();
      flashFull = false;
      randomizePending = false;
      mkzPage = PAGE_OVERVIEW;
    }
  }
}

// ---- the appearance choices

bool SceneMenu::isMKZChoiceOffered(int32_t slot, int32_t value) {
  // Without a catalogue there is nothing to rule a value out. Otherwise bit 4 of the option's
  // flags withholds it.
  if (!zibState || !zibWorld) return true;
  const int32_t category = zibState->getCatalogueCategory(0, slot);
  return (zibWorld->getAppearanceOptionValue(category, value) & 4) == 0;
}

// Refills the choice lists from the current gender, parts and kept values, so it has to run again
// after one of those changes.
void SceneMenu::buildMKZChoices() {
  if (!zibState || !zibWorld) return;
  const int32_t g = zibState->getAppearanceValue(0, 0);
  const bool sameGender = g == keptValues[0];
  auto assign = [this](int32_t slot, const std::vector<int32_t>& values) {
    midp::array<int32_t>& list = mkzChoices[static_cast<size_t>(slot)];
    // The array is replaced only when its length changes; otherwise the values are written over.
    if (list.length != static_cast<int32_t>(values.size())) list = midp::array<int32_t>(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) list[static_cast<int32_t>(i)] = values[i];
  };
  std::vector<int32_t> values;
  for (int32_t slot : {1, 2, 4, 5, 7, 9, 11}) {
    values.clear();
    const int32_t n = zibWorld->getAppearanceOptionCount(0, slot, 0);
    for (int32_t i = 0; i < n; ++i) {
      const int32_t v = zibState->optionIndexToValue(g == 0, slot, i);
      if (isMKZChoiceOffered(slot, v)) values.push_back(v);
    }
    const int32_t kept = keptValues[static_cast<size_t>(slot)];
    // The kept look goes to the end of the list, so the player can step away from it and come
    // back. It belongs to the gender at entry and isn't offered to the other one.
    if (sameGender && kept != -1) values.push_back(kept);
    assign(slot, values);
  }
  for (int32_t c : {3, 6, 8, 10, 12}) {
    values.clear();
    const int32_t p = ZibState::getPartSlot(c);
    // While a part still has its kept value, its kept colour is the only choice, which makes the
    // colour list one entry long. As soon as another part is chosen, the colours are the plain
    // indices 0 to n - 1.
    if (sameGender && zibState->getAppearanceValue(0, p) == keptValues[static_cast<size_t>(p)]) {
      values.push_back(keptValues[static_cast<size_t>(c)]);
    } else {
      const int32_t n = zibWorld->getAppearanceOptionCount(0, c, 0);
      for (int32_t i = 0; i < n; ++i) values.push_back(i);
    }
    assign(c, values);
  }
  assign(0, {0, 1});
}

bool SceneMenu::isMKZSlotLocked(int32_t slot) {
  if (slot < 0 || slot >= kMKZSlots) return true;
  // With fewer than two choices there is nothing to step to.
  if (mkzChoices[static_cast<size_t>(slot)].length < 2) return true;
  return getMKZHeadLockNote(slot) >= 0;
}

// The option worn in slot 11 can block others: flag 1 blocks slot 2, flags 8 and 16 block slot 1.
// Returns the note that explains the block, or -1 when there is none.
int32_t SceneMenu::getMKZHeadLockNote(int32_t slot) {
  if (!zibState || !zibWorld) return -1;
  const int32_t flags =
      zibWorld->getAppearanceOptionValue(zibState->getCatalogueCategory(0, 11), zibState->getAppearanceValue(0, 11));
  if (slot == 2 && (flags & 1)) return 3231;
  if (slot == 1 && (flags & (8 | 16))) return 3232;
  return -1;
}

bool SceneMenu::isMKZColourLocked(int32_t colourSlot) {
  if (colourSlot < 0) return false;
  return !zibWorld || zibWorld->getAppearanceOptionCount(0, colourSlot, 0) < 2;
}

// Returns true only when a value really changed, and leaves assembling the body to the caller.
bool SceneMenu::stepMKZChoice(int32_t slot, int32_t delta) {
  if (!zibState || slot < 0 || slot >= kMKZSlots) return false;
  const midp::array<int32_t>& list = mkzChoices[static_cast<size_t>(slot)];
  const int32_t n = list.length;
  // An empty list offers nothing to step to: the slot keeps its value.
  if (n == 0) return false;
  const int32_t cur = zibState->getAppearanceValue(0, slot);
  int32_t i = -1;
  for (int32_t k = 0; k < n; ++k)
    if (list[k] == cur) {
      i = k;
      break;
    }
  // Wraps at both ends: with five entries, a step of 1 from index 4 gives 10 % 5 = 0, and -1 from
  // index 0 gives 4. A value that isn't listed has i = -1, so a step of 1 lands on the first
  // entry.
  const int32_t j = (((i + n + delta) % n) + n) % n;
  const int32_t next = list[j];
  if (next == cur) return false;
  zibState->setPlayerAppearanceValue(slot, next);
  if (slot == 0) {
    for (int32_t s = 0; s < kMKZSlots; ++s) {
      // Slot 0 already holds the new gender at this point, so the old one is stored from cur.
      rememberedLooks[static_cast<size_t>(cur & 1)][static_cast<size_t>(s)] =
          s == 0 ? cur : zibState->getAppearanceValue(0, s);
      // Slots 1, 3 and 4 carry over to the other gender; the rest come from the look last
      // remembered for it.
      if (s != 0 && s != 1 && s != 3 && s != 4)
        zibState->setPlayerAppearanceValue(s, rememberedLooks[static_cast<size_t>(next & 1)][static_cast<size_t>(s)]);
    }
  } else {
    const int32_t c = ZibState::getColourSlot(slot);
    // A new part starts with its first colour, because the old index may not exist for it.
    if (c >= 0) zibState->setPlayerAppearanceValue(c, 0);
  }
  buildMKZChoices();
  // Slot 3 survives a change of gender, so its value can lie beyond the rebuilt list: a value of 5
  // with four choices becomes 0.
  if (mkzChoices[3].length <= zibState->getAppearanceValue(0, 3)) zibState->setPlayerAppearanceValue(3, 0);
  return true;
}

void SceneMenu::randomizeMKZZib() {
  if (!zibState || !app) return;
  const int32_t g = app->randomRange(0, 1);
  zibState->setPlayerAppearanceValue(0, g);
  for (int32_t s = 1; s < kMKZSlots; ++s) {
    // Rebuilt on each pass because a colour's choices depend on the part just drawn. Going
    // upwards, each part comes before its colour, such as 2 before 3 and 11 before 12.
    buildMKZChoices();
    const midp::array<int32_t>& list = mkzChoices[static_cast<size_t>(s)];
    if (list.length == 0) continue;  // nothing to draw from: the slot stays
    zibState->setPlayerAppearanceValue(s, list[app->randomRange(0, list.length - 1)]);
  }
  // Remembers the drawn look for its gender, so switching gender and back brings it up again.
  for (int32_t s = 0; s < kMKZSlots; ++s)
    rememberedLooks[static_cast<size_t>(g)][static_cast<size_t>(s)] = zibState->getAppearanceValue(0, s);
  assembleMKZZib();
  playMKZIdle();
}

int32_t SceneMenu::getMKZRowX(int32_t row) const {
  const int32_t x = kMKZRegions[row].x;
  if (x < 240) return x;
  midp::ScreenAdapter* s = mkzScreen();
  const int32_t w = s ? s->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth();
  // Right-hand buttons keep their distance to the right edge of a 480 wide layout: x = 445 on a
  // screen 568 wide becomes 568 - 35 = 533.
  return w - (480 - x);
}

int32_t SceneMenu::getMKZRowY(int32_t row) const {
  const int32_t y = kMKZRegions[row].y;
  midp::ScreenAdapter* s = mkzScreen();
  if (!s) return y;
  return s->isHighResolution() ? s->alignY(y, 3, 250) : s->alignY(y, 0, 0);
}

void SceneMenu::getMKZColourButtonPosition(int32_t partSlot, int32_t& x, int32_t& y) const {
  x = y = 0;
  for (int32_t r = 0; r < kMKZRows; ++r) {
    if (kMKZRegions[r].partSlot != partSlot) continue;
    // The colour button sits 50 units to the left of its region's button. If no region has the
    // part slot, the position stays 0, 0.
    x = mkzAlignX(getMKZRowX(r) - 50);
    y = getMKZRowY(r);
    return;
  }
}

void SceneMenu::projectMKZPoint(int32_t userId, int32_t& x, int32_t& y) {
  float p[3], out[3];
  getMKZNodeTranslation(userId, p);
  x = y = 0;
  if (!mkzCamera || !mkzCameraTransform) return;
  int32_t w = getCanvasWidth(), h = getCanvasHeight();
  if (w <= 0 || h <= 0) {
    w = midp::ScreenAdapter::getLogicalWidth();
    h = midp::ScreenAdapter::getLogicalHeight();
  }
  midp::ModelManager::projectToScreen(out, mkzCamera.get(), mkzCameraTransform.get(), w, h, p[0], p[1], p[2]);
  // A point at the camera has no picture position: it shows nowhere.
  if (!std::isfinite(out[0]) || !std::isfinite(out[1])) {
    // Converting a non-finite float to an integer is undefined, so this leaves before the casts
    // below. The point lies far beyond the reach of a tap.
    x = y = -10000;
    return;
  }
  x = static_cast<int32_t>(out[0]);
  y = static_cast<int32_t>(out[1]);
  midp::ScreenAdapter* s = mkzScreen();
  // Taps arrive in logical coordinates, so the projected point must be converted before the two
  // are compared.
  if (s) s->deviceToLogical(x, y);
}

// ---- input of the pages

void SceneMenu::handleMKZEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 0x1000)) {
    setMenuState(editMode ? STATE_CONFIRM_DISCARD : STATE_CONFIRM_CANCEL);
    return;
  }
  if (isKeyEvent(type, data, 0x2000)) {
    setMenuState(editMode ? STATE_CONFIRM_KEEP : STATE_MKZ_WISH);
    return;
  }
  if (type == EVENT_TWO_FINGER_DRAG_START) {
    // Putting two fingers down stops a spin that is still running, but the angle reached stays.
    turntableSpeed = 0.0f;
    turntableTime = 0;
  } else if (type == EVENT_TWO_FINGER_DRAG_MOVE) {
    twistMKZTurntable(data);
  } else if (type == EVENT_TAP && data.length >= 3) {
    tapMKZLooks(data[1], data[2]);
  }
}

void SceneMenu::tapMKZLooks(int32_t x, int32_t y) {
  midp::ScreenAdapter* s = mkzScreen();
  const int32_t unit = s ? s->scale(2) : 2;
  const int32_t diceY = s ? (s->isHighResolution() ? s->alignY(277, 3, 250) : s->alignY(277, 0, 0)) : 277;
  // Tested before the regions, and not available in edit mode. It only moves the camera and sets
  // the page; the new look is drawn later in updateMKZ, after the camera has settled.
  if (!editMode && Widget::hitCircle(x, y, mkzAlignX(48), diceY, unit + 20)) {
    moveMKZCamera(10012, 10001);
    moveMKZZib(10021);
    mkzPage = PAGE_RANDOMIZING;
    playSound(21);
    return;
  }
  const int32_t extra = SceneGame::isCompactScreen() ? 10 : 0;
  for (int32_t r = editMode ? 3 : 0; r < kMKZRows; ++r) {
    const MKZRegion& row = kMKZRegions[r];
    if (!Widget::hitCircle(x, y, mkzAlignX(getMKZRowX(r)), getMKZRowY(r), row.size / 2 + extra)) continue;
    if (isMKZSlotLocked(row.partSlot)) {
      // A row that the head greys says why; a row greyed for want of choices stays silent.
      const bool fewChoices = mkzChoices[static_cast<size_t>(row.partSlot)].length < 2;
      const int32_t note = fewChoices ? -1 : getMKZHeadLockNote(row.partSlot);
      if (note < 0) continue;
      playSound(20);
      mkzLockNote = note;
      setMenuState(STATE_MKZ_INTRO);
      return;
    }
    playSound(21);
    // Tapping the region of the open page closes it and returns to the overview.
    const int32_t page = mkzPage == row.page ? PAGE_OVERVIEW : row.page;
    moveMKZCamera(kMKZPages[page].eye, kMKZPages[page].target);
    moveMKZZib(kMKZPages[page].place);
    mkzPage = page;
    return;
  }
  // Only pages 1 to 8 have slots and arrows. While the camera glides, the projected arrows are
  // still moving, so taps on them are ignored.
  if (mkzPage < 1 || mkzPage > 8 || !isMKZCameraSettled()) return;
  const MKZPage& page = kMKZPages[mkzPage];
  if (page.colourSlot >= 0 && !isMKZColourLocked(page.colourSlot)) {
    int32_t cx, cy;
    getMKZColourButtonPosition(page.partSlot, cx, cy);
    if (Widget::hitCircle(x, y, cx, cy, 30)) {
      const int32_t n = zibWorld ? zibWorld->getAppearanceOptionCount(0, page.colourSlot, 0) : 0;
      if (n > 0 && zibState) {
        zibState->setPlayerAppearanceOption(page.colourSlot,
                                            (zibState->getAppearanceOptionIndex(0, page.colourSlot) + 1) % n);
        playSound(21);
        assembleMKZZib();
      }
      // The tap is used up even if no colour changed, so it can't also hit an arrow nearby.
      return;
    }
  }
  const int32_t reach = s ? s->scale(45) : 45;
  int32_t ax, ay, bx, by;
  projectMKZPoint(page.arrowA, ax, ay);
  projectMKZPoint(page.arrowB, bx, by);
  // A tap that meets neither arrow leaves 0, and stepMKZChoice then reports no change for a value
  // that is in its list.
  int32_t delta = 0;
  if (Widget::hitCircle(x, y, ax, ay, reach))
    delta = -1;
  else if (Widget::hitCircle(x, y, bx, by, reach))
    delta = 1;
  if (stepMKZChoice(page.partSlot, delta)) {
    playSound(21);
    assembleMKZZib();
  }
}

void SceneMenu::handleMKZWishEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) {
    setMenuState(STATE_MKZ_LOOKS);
  } else if (isKeyEvent(type, data, 32)) {
    setMenuState(STATE_MKZ_TRAITS);
  } else if (isKeyEvent(type, data, KEY_LIST_SELECTION) && data.length >= 3) {
    // A negative selection is ignored, so the wish chosen before stays.
    if (zibState && data[2] >= 0) zibState->setLifetimeWish(data[2]);
  }
}

void SceneMenu::handleMKZTraitsEvent(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) {
    setMenuState(STATE_MKZ_WISH);
    return;
  }
  if (isKeyEvent(type, data, 32)) {
    // The next button is only there with five traits.
    if (!zibState || zibState->countPlayerTraits() == 5) setMenuState(STATE_MKZ_NAME);
    return;
  }
  if (type != EVENT_TAP || data.length < 3 || !zibState) return;
  // The index in list 2 is used directly as the trait's number.
  const int32_t i = listItemAt(2, data[1], data[2]);
  if (i < 0) return;
  ListWidget* list = getList(2);
  const bool owned = zibState->findTrait(0, i) >= 0;
  const int32_t n = zibState->countPlayerTraits();
  int32_t outcome;
  // Five traits are the limit, but an owned one can still be taken off when the limit is reached.
  // The outcome handed to the list is 0 for refused, 1 for added and 2 for removed.
  if (n >= 5 && !owned) {
    outcome = 0;
    playSound(20);
  } else if (owned) {
    zibState->removePlayerTrait(i);
    outcome = 2;
    playSound(20);
  } else {
    zibState->addPlayerTrait(i);
    outcome = 1;
    playSound(21);
  }
  if (list) list->setTraitTapOutcome(outcome);
}

// Stores an acceptable name in the slot, otherwise shows a message and moves to PAGE_NAME_MESSAGE.
// waited tells that the text comes from the blocking entry box.
void SceneMenu::validateMKZName(midp::String* text, bool waited) {
  midp::ReferenceCountedPointer<midp::String> held(text);
  midp::ReferenceCountedPointer<midp::String> current(app ? app->getCurrentSlotName() : nullptr);
  if (!text || text->length() == 0) {
    // The waiting box gives nothing back on cancel: a slot with a name keeps it quietly.
    if (waited && current) {
      mkzPage = PAGE_NAME;
      return;
    }
    showMessage(3223, 3222);
    mkzPage = PAGE_NAME_MESSAGE;
    return;
  }
  midp::ReferenceCountedPointer<midp::Font> font(midp::Font::getDefaultFont());
  const int32_t width = font ? font->stringWidth(text) : 0;
  // The limit is the drawn width in the default font, not the number of characters, so narrow
  // letters allow longer names. Without a font the width counts as 0 and the name passes.
  if (width <= 55) {
    if (app) app->setCurrentSlotName(text);
    mkzPage = PAGE_NAME;
  } else {
    showMessage(3224, 3222);
    mkzPage = PAGE_NAME_MESSAGE;
  }
}

// mkzPage serves as the sub-state here: PAGE_NAME takes taps and keys, PAGE_NAME_ENTRY waits for
// the text, and PAGE_NAME_MESSAGE waits for key 4. The last two swallow other events, so the page
// can't be left from them.
void SceneMenu::handleMKZNameEvent(int32_t type, const midp::array<int32_t>& data) {
  GameMIDlet* midlet = app ? app->getMIDlet() : nullptr;
  if (mkzPage == PAGE_NAME_ENTRY) {
    // There is no callback for the finished text: each event asks for it, and null means there is
    // nothing to take yet.
    if (midp::String* text = midlet ? midlet->takeTextInput() : nullptr) validateMKZName(text, false);
    return;
  }
  if (mkzPage == PAGE_NAME_MESSAGE) {
    if (isKeyEvent(type, data, 4)) mkzPage = PAGE_NAME;
    return;
  }
  if (isKeyEvent(type, data, 2)) {
    setMenuState(STATE_MKZ_TRAITS);
    return;
  }
  if (isKeyEvent(type, data, 0x2000)) {
    // The confirm button is only there once the slot has a name.
    midp::ReferenceCountedPointer<midp::String> name(app ? app->getCurrentSlotName() : nullptr);
    if (name || !app) setMenuState(STATE_CONFIRM_FINISH);
    return;
  }
  if (type != EVENT_TAP || data.length < 3 || !isMKZCameraSettled()) return;
  const int32_t half = getCanvasWidth() / 2;
  const int32_t bottom = SceneGame::isCompactScreen() ? 230 : 270;
  // The white field above that strip looks like the place to type: it opens the entry too.
  int32_t field[4];
  getMKZNameField(field);
  const bool inField = data[1] >= field[0] && data[1] < field[0] + field[2] && data[2] >= field[1] &&
                       data[2] < field[1] + field[3];
  // Besides the field, a strip 160 wide around the centre opens the entry: on a canvas 480 wide, x
  // from 161 to 319 below y = 270, or below 230 on a compact screen.
  if (!inField && !(data[1] > half - 80 && data[1] < half + 80 && data[2] > bottom)) return;
  playSound(21);
  if (!midlet) return;
  // On this device model the entry box blocks and its result is checked at once. Elsewhere the
  // call returns immediately, and PAGE_NAME_ENTRY makes later events collect the text.
  if (AppEngine::getDeviceModel() == AppEngine::kThreadedDeviceModel) {
    validateMKZName(midlet->runTextInput(new midp::String(" "), 50), true);
  } else {
    midlet->showTextInput(new midp::String(" "), 50);
    mkzPage = PAGE_NAME_ENTRY;
  }
}
