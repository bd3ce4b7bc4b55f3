// The 3D models of a map object: made when the object is placed, hung into the world's
// object group, placed and shown every frame while the object is in view, tinted with the
// light of their room, and let go when the object leaves the map.
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/MapObject.h"
#include "game/world/Room.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "m3g/Group.h"
#include "m3g/Node.h"

MapObject::~MapObject() { releaseModels(); }

// The shown state becomes where the model finds its use points and other nodes, so a lamp
// or wall item reads them from the variant that draws; a model without that variant keeps
// searching all of itself.
void MapObject::showStateNode(int32_t node) {
  if (midp::Model* m = models[0].get()) m->selectVariant(node);
}

bool MapObject::isModelNodeVisible(int32_t node) const {
  midp::Model* m = models[0].get();
  midp::Node* n = m ? m->getNode(node) : nullptr;
  return n && n->isRenderingEnabled();
}

midp::Model* MapObject::getModelAt(int32_t i) const {
  return i >= 0 && i < MODEL_SLOTS ? models[i].get() : nullptr;
}

midp::Model* MapObject::getOrCreateModel(int32_t i) {
  if (i < 0 || i >= MODEL_SLOTS) return nullptr;
  if (!models[i]) {
    models[i] = new midp::Model(app ? app->get3DData() : nullptr);
    if (ZibWorld* world = getWorld()) world->addToScene(models[i]->getGroup());
  }
  return models[i].get();
}

// The roots leave whatever group holds them (the world's object group, or none once the
// world is gone), so an object outliving its world touches nothing of it.
void MapObject::releaseModels() {
  clearCrops();
  attachedEffectModel = -1;
  for (auto& m : models) {
    if (!m) continue;
    midp::ModelManager::detachFromParent(m->getGroup());
    m->clear();
    m = nullptr;
  }
}

void MapObject::attachNode(midp::Node* node) {
  if (midp::Model* m = getOrCreateModel(0)) m->adoptNode(node);
  updateModelTransforms();
}

void MapObject::assembleObjectModel() {
  ZibWorld* world = getWorld();
  if (!world || type < 0 || type >= world->getObjectTypeCount()) return;
  int32_t id = world->getObjectDef(type).modelId;
  if (type == 32 && isPlayerHomeShown()) id = 23;
  if (type == 2 || type == 3 || type == TYPE_EFFECT_MONEY || id < 0 || hasDefFlag(DEF_PERSON) ||
      hasDefFlag(DEF_NO_MODEL))
    return;
  if (midp::Model* m = getOrCreateModel(0)) m->assembleModel(id);
}

void MapObject::freezeBodyAnim() {
  bodyAnimTime = bodyAnimLength;
  bodyAnimLoop = false;
  showBodyAnim();
}

void MapObject::showBodyAnim() {
  midp::Model* m = models[0].get();
  midp::AnimPlayer3D* player = m ? m->getBodyAnimPlayer() : nullptr;
  const midp::AnimTable3D* table = app ? app->get3DData() : nullptr;
  if (!player || !player->getTarget() || !table || bodyAnim < 0 || bodyAnim >= table->getCount() ||
      bodyAnimLength <= 0)
    return;
  // The clock is the object's own (slowed or hurried by buffs, looped by it); the model is
  // posed at that point of the animation's stretch of the time line.
  player->setTime(table->getStartFrame(bodyAnim) * midp::AnimPlayer3D::kKeyframeMs + bodyAnimTime);
}

void MapObject::updateModelTransforms() {
  const bool shown = inView && !isHidden();
  const float px = static_cast<float>(x + modelOffsetX) / 65536.0f;
  const float py = static_cast<float>(elevation) / 65536.0f;
  const float pz = static_cast<float>(y + modelOffsetY) / 65536.0f;
  // Persons face their angle; furniture turns its front (+z in the model files) to the
  // side of the footprint its use points lie on.
  // Doors and windows turn by their wall's axis only: their inner faces (2006, 2009) look
  // into the tile's own room and the outer ones back along the axis whichever way they
  // face, as their light is chosen (updateLight).
  const int32_t facingAngle =
      (kind == 15 || kind == 32) && facing >= 0 && facing < 4 ? facingToAngle(facing & 1) : getFacingAngle();
  const float angle =
      static_cast<float>(facingAngle) / 65536.0f + (hasDefFlag(DEF_PERSON) ? 0.0f : getModelFrontTurn());
  ZibWorld* world = getWorld();
  for (int32_t i = 0; i < MODEL_SLOTS; ++i) {
    midp::Group* root = models[i] ? models[i]->getGroup() : nullptr;
    if (!root) continue;
    root->setTranslation(px, py, pz);
    root->setOrientation(i == 1 && world ? world->getCameraYaw() : angle, 0, 1, 0);
    root->setRenderingEnable(shown);
    // Reflective surfaces follow the placement and the camera.
    models[i]->updateEnvMapTransform(world ? world->getCameraTransform() : nullptr);
  }
}

namespace {
// Quarter turns from an object's facing to its front: the side of the footprint its first
// use point lies on. The catalogue puts most fronts on +y (the use point above the anchor)
// and the chairs' on +x; doors and windows, used from both sides, keep the +y rule.
int32_t frontQuarterTurns(const MapObject& o, ZibWorld* world) {
  const int32_t type = o.getType(), kind = o.getKind();
  if (!world || type < 0 || type >= world->getObjectTypeCount() || kind == 15 || kind == 32) return 1;
  const ObjectDef& def = world->getObjectDef(type);
  if (def.useX.length == 0 || def.useY.length == 0) return 1;
  const int32_t w = def.width == 0xFF ? 1 : def.width, d = def.depth == 0xFF ? 1 : def.depth;
  const int32_t ux = def.useX[0], uy = def.useY[0];
  if (uy > 0) return 1;         // +y
  if (ux > 0) return 0;         // +x
  if (ux < -(w - 1)) return 2;  // -x
  if (uy < -(d - 1)) return 3;  // -y
  return 1;                     // used where it stands
}
}  // namespace

// At facing 0 (angle 90) an unturned model's front (+z in the model files) points along +x;
// each quarter turn to the front is a quarter turn back in angle.
float MapObject::getModelFrontTurn() const {
  static constexpr float kTurn[] = {0.0f, -90.0f, 180.0f, 90.0f};
  return kTurn[frontQuarterTurns(*this, getWorld())];
}

int32_t MapObject::getFrontFacing() const {
  return ((facing & 3) + frontQuarterTurns(*this, getWorld())) & 3;
}

void MapObject::updateLight() {
  if (!models[0] && !models[1] && !models[2]) return;
  ZibWorld* world = getWorld();
  if (!world) return;
  const int32_t outside = world->getLightColour();
  Room* room = getRoom();
  if (kind != 15 && kind != 32) {
    const int32_t colour = room ? room->getLightColour() : outside;
    for (auto& m : models)
      if (m) m->setTint(colour);
    return;
  }
  // A door or window shows the room it stands in on its inner faces and the room one tile
  // back along its facing axis on the outer ones.
  const int32_t inner = room ? room->getLightColour() : outside;
  const int32_t bx = getTileX() - ((facing & 1) == 0 ? 1 : 0), by = getTileY() - ((facing & 1) == 1 ? 1 : 0);
  Room* behind = world->getRoom(world->getRoomIndexAt(bx, by));
  const int32_t outer = behind ? behind->getLightColour() : outside;
  for (auto& m : models) {
    if (!m) continue;
    for (int32_t id : {2006, 2009})
      if (midp::Node* n = m->getNode(id)) midp::ModelManager::tintTree(n, inner);
    for (int32_t id : {2007, 2008})
      if (midp::Node* n = m->getNode(id)) midp::ModelManager::tintTree(n, outer);
  }
}

// Model points in 16.16 map units (x, height, y); the models hang in the object group at
// the world's origin, so a point relative to the root's parent is a map position.
void MapObject::getAttachPoint(int32_t out[3], int32_t i) const {
  if (midp::Model* m = models[0].get()) {
    m->getUsePointPosition(out, i, true);
    return;
  }
  out[0] = x;
  out[1] = elevation;
  out[2] = y;
}

int32_t MapObject::getAttachPointCount() const {
  const int32_t n = models[0] ? models[0]->getUsePointCount() : 0;
  return n > 1 ? n : 1;
}

void MapObject::getEffectPoint(int32_t out[3], int32_t i) const {
  midp::Model* m = models[0].get();
  if (m && i >= 0 && i < m->getSecondaryPointCount()) {
    m->getSecondaryPointPosition(out, i);
    return;
  }
  getAttachPoint(out, i);
}

int32_t MapObject::getEffectPointCount() const { return models[0] ? models[0]->getSecondaryPointCount() : 0; }

// ---- held object, effect model and crops -----------------------------------------------

void MapObject::setHeldObject(int32_t modelId, int32_t anim, bool freeze) {
  if (modelId != heldModel) clearCrops();  // they hung on the old plant
  heldModel = modelId;
  heldAnim = modelId < 0 ? -1 : anim;
  midp::Model* m = models[0].get();
  // A crop type has no model of its own: its plants are held by an empty one.
  if (!m && modelId >= 0 && kind == 23) {
    m = getOrCreateModel(0);
    updateModelTransforms();
  }
  if (!m) return;
  m->setHeldObject(heldModel);
  midp::AnimPlayer3D* player = m->getHeldAnimPlayer();
  if (heldAnim < 0) {
    player->setPlaying(false);
    return;
  }
  player->play(heldAnim, midp::AnimPlayer3D::RESTART | (hasStateFlag(STATE_LOOP) ? midp::AnimPlayer3D::LOOP : 0));
  if (freeze) {
    player->setTime(player->getEnd());
    player->setPlaying(false);
  }
}

bool MapObject::isHeldAnimPlaying() const {
  midp::Model* m = models[0].get();
  return m && heldAnim >= 0 && m->getHeldAnimPlayer()->isPlaying();
}

void MapObject::setEffectModel(int32_t modelId, int32_t anim) {
  if (modelId < 0) {
    if (midp::Model* m = models[1].get()) {
      midp::ModelManager::detachFromParent(m->getGroup());
      m->clear();
      models[1] = nullptr;
    }
    attachedEffectModel = -1;
    return;
  }
  midp::Model* m = getOrCreateModel(1);
  if (!m) return;
  if (attachedEffectModel != modelId) {
    m->assembleModel(modelId);
    attachedEffectModel = modelId;
    updateModelTransforms();
    updateLight();
  }
  m->getBodyAnimPlayer()->play(anim, midp::AnimPlayer3D::LOOP | midp::AnimPlayer3D::RESTART);
}

midp::Model* MapObject::getPlantModel(int32_t i) const {
  return i >= 0 && i < PLANT_SLOTS ? plantModels[i].get() : nullptr;
}

void MapObject::showCrops() {
  for (int32_t i = 0; i < PLANT_SLOTS; ++i) makeCrop(i);
}

void MapObject::makeCrop(int32_t i) {
  midp::Model* plot = models[0].get();
  const int32_t cropModel = getCropModelOfCrop(type);
  if (!plot || cropModel < 0 || i < 0 || i >= PLANT_SLOTS || plantModels[i]) return;
  midp::Group* anchor = midp::Group::cast(plot->getNode(4200 + i));
  if (!anchor) return;
  const int32_t anim = !isQuickCrop() ? 243 : (state == 1 ? 246 : 245);
  midp::ReferenceCountedPointer<midp::Model> crop(new midp::Model(app ? app->get3DData() : nullptr));
  crop->assembleModel(cropModel);
  if (ZibWorld* world = getWorld()) crop->setTint(world->getLightColour());
  anchor->addChild(crop->getGroup());
  crop->getBodyAnimPlayer()->play(anim, midp::AnimPlayer3D::RESTART);
  plantModels[i] = crop;
}

void MapObject::clearCrops() {
  for (auto& crop : plantModels) {
    if (!crop) continue;
    midp::ModelManager::detachFromParent(crop->getGroup());
    crop->clear();
    crop = nullptr;
  }
}
