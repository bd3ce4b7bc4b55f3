// What map objects and persons show over the 3D view: effect animation 0 (a 2D animation
// that the object advances with its own speed), the amounts of money effects, the sparks
// of a broken object, and the bubbles, relationship icons, talk topics and posture effects
// over a person's head. The scene paints them after the 3D pass, in device pixels.
#include "game/assets/AnimData2D.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/assets/TextManager.h"
#include "game/life/MapObject.h"
#include "game/life/MapObjectZib.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/UiRenderer.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Group.h"
#include "m3g/M3GMath.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/MathUtil.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"
#include "runtime/array.h"

namespace {
constexpr int32_t kOverlayOne = 65536;
// Model nodes the overlay hangs on: the head anchor of a person, where posture effects
// show, and the first spark point of a breakable object.
constexpr int32_t kHeadNode = 702, kPostureEffectNode = 1051, kSparkNode = 1080;
constexpr int32_t kSparkModel = 7, kSparkAnim = 238;
constexpr int32_t kPlusIcon = 242, kMinusIcon = 243, kSpeechBubble = 377, kPostureEffectSprite = 29;

// The map position of a model node, or false when the model lacks it: the node's place in
// the model, moved by the model root's own placement (the object's position and turn).
bool nodePosition(midp::Model* model, int32_t node, int32_t out[3]) {
  if (!model || !model->getNode(node)) return false;
  int32_t local[3] = {0, 0, 0};
  model->getNodePositionById(local, node, false);
  midp::Transform placement;
  model->getGroup()->getCompositeTransform(&placement);
  float m[16];
  placement.get(m);
  int32_t v[4] = {local[0], local[1], local[2], kOverlayOne};
  midp::mat4::transformVectorsFixed(m, v, 4);
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
  return true;
}

bool project(ZibWorld* world, int32_t x, int32_t elevation, int32_t y, float& sx, float& sy) {
  if (!world) return false;
  midp::array<int32_t> screen(3);
  world->worldToScreen(screen, x, elevation, y);
  sx = static_cast<float>(screen[0]);
  sy = static_cast<float>(screen[1]);
  return true;
}

// The relationship icons of a bubble animation: sprite, count and whether they blink.
struct BubbleIcons {
  int32_t sprite, count;
  bool blinks;
};
BubbleIcons bubbleIcons(int32_t anim) {
  if (anim >= 1 && anim <= 3) return {kPlusIcon, anim, true};
  if (anim >= 4 && anim <= 6) return {kMinusIcon, anim - 3, true};
  if (anim == 12 || anim == 13) return {kMinusIcon, 4, true};
  if (anim == 14) return {kPlusIcon, 4, true};
  if (anim == 15) return {kSpeechBubble, 1, false};
  return {-1, 0, false};
}
}  // namespace

// ---- effect animation 0 ----------------------------------------------------------------

void MapObject::playEffectAnim(int32_t id, bool loop) {
  effectAnim.play(id, midp::AnimInstance2D::RESTART | (loop ? midp::AnimInstance2D::LOOP : 0));
  overlayNoted = false;
}

// One log line per started overlay, so a scripted run shows what was drawn.
void MapObject::noteOverlay(const char* what, int32_t value) {
  if (overlayNoted) return;
  overlayNoted = true;
  ZLOG_INFO("overlay: %s %d drawn over object type %d (slot %d)", what, value, type, slot);
}

bool MapObject::updateEffectAnim(int32_t dt) {
  if (!effectAnim.isPlaying()) return false;
  if (effectAnim.getFrameCount() == 0) {
    effectAnim.setPlaying(false);
    return false;
  }
  const bool changed = effectAnim.update(scaledStep(dt));
  if (changed && hasStateFlag(STATE_BROKEN)) spawnBreakdownEffect();
  return changed;
}

void MapObject::spawnBreakdownEffect() {
  SceneGame* game = getScene();
  if (!game) return;
  int32_t p[3] = {x, elevation + 20 * kOverlayOne, y};
  nodePosition(models[0].get(), kSparkNode + (effectAnim.getFrame() & 3), p);
  game->spawnEffectModel(p[0], p[1], p[2], kSparkModel, kSparkAnim);
}

void MapObject::showCrop(int32_t i) {
  if (i < 0 || i >= PLANT_SLOTS) return;
  makeCrop(i);  // this crop only: the others come with their own frames
  if (midp::Model* crop = plantModels[i].get())
    crop->getBodyAnimPlayer()->play(crop->getBodyAnimPlayer()->getAnimation(), midp::AnimPlayer3D::RESTART);
}

// ---- overlays --------------------------------------------------------------------------

void MapObject::paintOverlay(midp::Graphics* g) {
  if (kind != 1 || isHidden()) return;
  ZibWorld* world = getWorld();
  float sx = 0, sy = 0;
  if (type == TYPE_EFFECT_MONEY) {
    // The amount floats up 30 units over its first one and a half seconds.
    const float rise = midp::MathUtil::smoothStep(0.0f, 1500.0f, static_cast<float>(stateTime)) * 30.0f + 40.0f;
    midp::TextManager* tm = app ? app->getTextManager() : nullptr;
    if (!tm || !project(world, x, elevation + static_cast<int32_t>(rise * kOverlayOne), y, sx, sy)) return;
    midp::StringBuffer* text = tm->nextBuffer();
    tm->formatMoney(amount);
    if (g) tm->drawStringBuffer(g, text, 5, static_cast<int32_t>(sx), static_cast<int32_t>(sy), 10);
    noteOverlay("money", amount);
  } else if (type == TYPE_EFFECT_ANIM && effectAnim.isPlaying()) {
    if (!project(world, x, elevation, y, sx, sy)) return;
    if (g) effectAnim.draw(g, static_cast<int32_t>(sx), static_cast<int32_t>(sy));
    noteOverlay("effect", effectAnim.getAnimation());
  }
}

void MapObjectZib::paintOverlay(midp::Graphics* g) {
  const int32_t anim = getEffectAnimId();
  if (anim < 0 || anim == 9 || isHidden()) return;
  ZibWorld* world = getWorld();
  UiRenderer* r = app ? app->getUiRenderer() : nullptr;
  if (!world || !r || world->getCameraDistance() <= 0) return;
  const float scale = 400.0f / world->getCameraDistance();
  midp::Model* model = getModel();
  float sx = 0, sy = 0;
  if (anim == 0) {
    // Posture effects: one sprite per frame at the effect node.
    int32_t p[3] = {x, elevation + 40 * kOverlayOne, y};
    nodePosition(model, kPostureEffectNode, p);
    if (!project(world, p[0], p[1], p[2], sx, sy)) return;
    const midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
    const float s = scale * (screen ? screen->getCurrentScale() : 1.0f);
    r->drawSprite(kPostureEffectSprite + (getEffectAnimFrame() & 3), sx, sy, 1.0f, s, s, 0.0f);
    r->render(g);
    noteOverlay("posture effect", slot);
    return;
  }
  const BubbleIcons icons = bubbleIcons(anim);
  if (icons.sprite < 0 || (icons.blinks && (getEffectAnimFrame() & 1))) return;
  int32_t p[3] = {x, elevation + 50 * kOverlayOne, y};
  if (isTownMap())
    getAttachPoint(p, 0);
  else
    nodePosition(model, kHeadNode, p);
  if (!project(world, p[0], p[1] + 25 * kOverlayOne + getBubbleRiseOffset(), p[2], sx, sy)) return;
  const float w = r->getSpriteWidth(icons.sprite) * scale;
  const float y = icons.sprite == kSpeechBubble ? sy - 15.0f : sy;
  for (int32_t i = 0; i < icons.count; ++i)
    r->drawSprite(icons.sprite, sx + (static_cast<float>(i) - static_cast<float>(icons.count - 1) / 2.0f) * w, y, 1.0f,
                  scale, scale, 0.0f);
  if (anim == 15 && stepKind == 6 && topicSprite >= 0)
    r->drawSprite(topicSprite, sx, sy - 8.0f * scale, 1.0f, scale, scale, 0.0f);
  r->render(g);
  noteOverlay("bubble", anim);
}
