/*
 * Builds a node tree under one root group, from objects, people or a node handed in, and then
 * serves lookups, positions and per-frame updates on it. Every assemble path first runs clear(),
 * hangs the new nodes under the root, aims the body player at them and then fills the node tables.
 * Those tables and searchRoot_ are plain pointers into the tree, so they are valid only while that
 * tree hangs there. state_ and modelId_ together tell clear() whether person textures have to be
 * given back.
 */
#include "game/assets/Model.h"

#include "game/assets/AnimPlayer3D.h"
#include "game/assets/ModelManager.h"
#include "game/life/ZibState.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/Mesh.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/M3GMath.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/String.h"
#include "runtime/array.h"

namespace midp {

namespace {

const AnimTable3D* modelAnimTable() {
  AppEngine* engine = AppEngine::getInstance();
  return engine ? engine->get3DData() : nullptr;
}

Object* newModel() { return new Model(); }

template <class T>
ReferenceCountedPointer<T> modelAdopt(T* p) {
  ReferenceCountedPointer<T> held(p);
  if (p) p->release();
  return held;
}

}  // namespace

Model::Model() : Model(modelAnimTable()) {}

Model::Model(const AnimTable3D* table)
    : root_(new Group()),
      body_(std::make_unique<AnimPlayer3D>(table)),
      held_(std::make_unique<AnimPlayer3D>(table)) {}

Model::~Model() { clear(); }

Class* Model::getClass() { return new NamedClass("Model", &newModel); }

// The players let go of their targets before the nodes leave the tree, and the texture release
// reads state_ and modelId_ before they are reset. searchRoot_ must be null afterwards, since a
// table build that follows has to search the whole new tree.
void Model::clear() {
  body_->setTarget(nullptr);
  held_->setTarget(nullptr);
  heldNode_ = nullptr;
  heldId_ = -1;
  while (root_->getChildCount() > 0) root_->removeChild(root_->getChild(0));
  searchRoot_ = nullptr;
  if (state_ == STATE_ZIB && modelId_ != -1) ModelManager::getInstance()->releaseZibTextures(modelId_);
  modelId_ = -1;
  fixedNodes_.clear();
  usePoints_.clear();
  secondaryPoints_.clear();
  state_ = STATE_EMPTY;
}

Node* Model::findNode(int32_t userId) {
  Node* start = searchRoot_ ? searchRoot_ : root_.get();
  return Node::cast(start->find(userId));
}

// The fixed ids are answered from the table built over the whole tree, even after selectVariant()
// has narrowed searchRoot_; other ids are searched below the variant. A null table entry is the
// final answer for its id.
Node* Model::getNode(int32_t userId) {
  for (size_t i = 0; i < fixedNodes_.size(); ++i)
    if (kFixedIds[i] == userId) return fixedNodes_[i];
  return findNode(userId);
}

// Missing ids leave no gap, so a position in the result is not the id minus first: with only 1050
// and 1052 present, position 1 is node 1052.
std::vector<Node*> Model::collectNodes(int32_t first, int32_t last) {
  std::vector<Node*> out;
  for (int32_t id = first; id <= last; ++id)
    if (Node* n = getNode(id)) out.push_back(n);
  return out;
}

void Model::buildNodeTables() {
  fixedNodes_.clear();
  // Absent nodes are stored as null, because getNode() pairs entry i with kFixedIds[i].
  for (int32_t id : kFixedIds) fixedNodes_.push_back(findNode(id));
  usePoints_ = collectNodes(1050, 1059);
  secondaryPoints_ = collectNodes(1060, 1069);
}

void Model::assembleModel(int32_t objectModelId) {
  clear();
  ModelManager* mm = ModelManager::getInstance();
  ReferenceCountedPointer<Node> node = modelAdopt(mm->getObjectModel(objectModelId, false));
  envMapTexture_ = modelAdopt(mm->createEnvMapTexture(node.get()));
  if (node) {
    ModelManager::prepareTree(node.get());
    root_->addChild(node.get());
    body_->setTarget(node.get());
  }
  buildNodeTables();
  for (int32_t id : {1100, 1102, 1103, 1107})
    if (Node* n = getNode(id)) n->setRenderingEnable(false);
  state_ = STATE_OBJECT;
  modelId_ = objectModelId;
}

void Model::assembleZib(int32_t zibIndex, bool editing, bool unclothed) {
  clear();
  ModelManager* mm = ModelManager::getInstance();
  ReferenceCountedPointer<SkinnedMesh> mesh = modelAdopt(mm->getZibModel(zibIndex, editing, unclothed));
  if (mesh) {
    root_->addChild(mesh.get());
    body_->setTarget(mesh.get());
  }
  mm->loadZibTextures(zibIndex, editing, unclothed);
  // Together with STATE_ZIB below, this index lets the next clear() release the textures just
  // loaded, so both are set even when no mesh came back.
  modelId_ = zibIndex;
  buildNodeTables();
  state_ = STATE_ZIB;
}

void Model::assembleZibForGame(int32_t zibIndex) {
  assembleZib(zibIndex, false, false);
  ModelManager::prepareTree(root_.get());
  state_ = STATE_ZIB;
}

void Model::assembleZibForGameAlternate(int32_t zibIndex) {
  assembleZib(zibIndex, false, true);
  ModelManager::prepareTree(root_.get());
  state_ = STATE_ZIB;
}

// The duplicate in copy is the same person drawn with the mirror slots. copy gets no node tables,
// so its getNode() searches the tree and its point counts stay 0.
void Model::assembleZibForMKZ(Model* copy) {
  if (copy) copy->clear();
  assembleZib(0, true, false);
  ModelManager* mm = ModelManager::getInstance();
  if (copy && root_->getChildCount() > 0) {
    ReferenceCountedPointer<Node> dup(Node::cast(root_->getChild(0)->duplicate()));
    if (dup) {
      copy->root_->addChild(dup.get());
      copy->body_->setTarget(dup.get());
      // The shadow first: the mirror slots carry user id 0, which is also the shadow
      // slot's until a shadow has been bound, and would all be replaced by it.
      mm->replaceAppearance(dup.get(), 25, 26);
      mm->replaceZibAppearance(dup.get(), 0, 10, 0);
      for (int32_t s = 2; s <= 8; ++s) mm->replaceZibAppearance(dup.get(), s, s + 10, 0);
    }
    ModelManager::prepareTree(copy->root_.get());
    copy->state_ = STATE_MKZ_COPY;
  }
  ModelManager::prepareTree(root_.get());
  state_ = STATE_MKZ;
}

// Figure and car are siblings directly under the root, and the body player targets the root to
// cover both. Index 0 takes object 27, every other index 26. state_ stays STATE_EMPTY, as clear()
// left it.
void Model::assembleMiniZib(int32_t zibIndex) {
  clear();
  ModelManager* mm = ModelManager::getInstance();
  ReferenceCountedPointer<Node> figure = modelAdopt(mm->getObjectModel(zibIndex == 0 ? 27 : 26, true));
  if (figure) {
    figure->setUserID(1109);
    root_->addChild(figure.get());
  }
  ReferenceCountedPointer<String> carName(mm->getTownMapCarModelName(zibIndex));
  ReferenceCountedPointer<Node> car =
      modelAdopt(carName ? mm->loadPackObjectModel(carName.get(), true) : nullptr);
  if (car) {
    car->setRenderingEnable(false);
    car->setUserID(1110);
    root_->addChild(car.get());
  }
  body_->setTarget(root_.get());
  buildNodeTables();
}

void Model::adoptNode(Node* node) {
  // Keeps the node alive through clear(), which may remove it from this very root and drop its
  // last other reference.
  ReferenceCountedPointer<Node> hold(node);
  clear();
  if (node) {
    ModelManager::detachFromParent(node);
    root_->addChild(node);
    body_->setTarget(node);
    node->setTransform(nullptr);
    node->setTranslation(0, 0, 0);
    node->setOrientation(0, 1, 0, 0);
  }
  buildNodeTables();
  state_ = STATE_OBJECT;
}

void Model::setHeldObject(int32_t id) {
  // A model that failed to load keeps its id here, so asking for it again does nothing until
  // another id or clear() comes between.
  if (id == heldId_) return;
  if (heldNode_) {
    ModelManager::detachFromParent(heldNode_.get());
    heldNode_ = nullptr;
    held_->setTarget(nullptr);
  }
  heldId_ = id;
  if (id == -1) return;
  heldNode_ = modelAdopt(ModelManager::getInstance()->getObjectModel(id, true));
  if (heldNode_) {
    root_->addChild(heldNode_.get());
    held_->setTarget(heldNode_.get());
  }
}

void Model::setNodeVisible(int32_t userId, bool visible) {
  if (Node* n = getNode(userId)) n->setRenderingEnable(visible);
}

void Model::hideAccessoryNodes() {
  for (int32_t id : {2001, 2002, 2003, 2004}) setNodeVisible(id, false);
}

void Model::selectVariant(int32_t userId) {
  // The search must cover the whole tree again, or findNode() would look for the other variants
  // only below the previously chosen one.
  searchRoot_ = nullptr;
  for (int32_t id : {1100, 1101, 1107, 1108})
    if (Node* n = findNode(id)) n->setRenderingEnable(false);
  // When the id is absent this is null: the four variants stay hidden and the use points come from
  // the whole tree.
  searchRoot_ = findNode(userId);
  if (searchRoot_) searchRoot_->setRenderingEnable(true);
  usePoints_ = collectNodes(1050, 1059);
}

void Model::getNodeWorldPosition(int32_t* out, Node* node, bool relativeToParent) {
  Node* reference = root_.get();
  if (relativeToParent && root_->getParent()) reference = root_->getParent();
  // Called for every person every frame: the transform and the vector stay off the heap.
  Transform t;
  if (node) node->getTransformTo(reference, &t);
  float m[16];
  t.get(m);
  // The node's origin with w = 1.0 in 16.16 fixed point, so the result is its translation: an
  // offset of 1.5 gives 98304.
  int32_t v[4] = {0, 0, 0, 65536};
  mat4::transformVectorsFixed(m, v, 4);
  out[0] = v[0];
  out[1] = v[1];
  out[2] = v[2];
}

void Model::getNodePositionById(int32_t* out, int32_t userId, bool relativeToParent) {
  Node* n = Node::cast(root_->find(userId));
  if (!n) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  getNodeWorldPosition(out, n, relativeToParent);
}

void Model::getUsePointPosition(int32_t* out, int32_t index, bool relativeToParent) {
  if (index < 0 || index >= getUsePointCount()) {
    // A bad index gives the model's own origin in the parent's space, whatever relativeToParent
    // says; a bad secondary index gives zeros instead.
    getNodeWorldPosition(out, root_.get(), true);
    return;
  }
  getNodeWorldPosition(out, usePoints_[static_cast<size_t>(index)], relativeToParent);
}

void Model::getSecondaryPointPosition(int32_t* out, int32_t index) {
  if (index < 0 || index >= getSecondaryPointCount()) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  getNodeWorldPosition(out, secondaryPoints_[static_cast<size_t>(index)], true);
}

void Model::setTint(int32_t rgb) { ModelManager::tintTree(root_.get(), rgb); }

void Model::updateTazlet(int32_t elapsedMs, bool scrollTexture, int32_t x, int32_t y, int32_t z, float facing,
                         float viewYaw, float viewPitch) {
  tazletTimer_ += elapsedMs;
  if (tazletTimer_ > 10000) tazletTimer_ -= 10000;
  if (Node* anchor = getNode(703)) anchor->setTranslation(x / 65536.0f, y / 65536.0f, z / 65536.0f);
  if (Node* face = getNode(705)) {
    Transform t;  // copied by the node
    t.postRotate(viewYaw - facing, 0, 1, 0);
    t.postRotate(-viewPitch, 1, 0, 0);
    face->setTransform(&t);
  }
  Mesh* gem = Mesh::cast(getNode(704));
  if (!gem) return;
  gem->setOrientation((viewYaw - facing) + static_cast<float>(tazletTimer_) * 360.0f / 10000.0f, 0, 1, 0);
  // The shift runs from 0 to 2 per cycle, 0.5 at 2500 ms; ending on a whole number lets a
  // repeating texture wrap without a jump.
  if (scrollTexture && gem->getSubmeshCount() > 0 && gem->getAppearance(0)) {
    if (Texture2D* t = gem->getAppearance(0)->getTexture(0))
      t->setTranslation(static_cast<float>(tazletTimer_) * 2.0f / 10000.0f, 0, 0);
  }
}

void Model::updateEnvMapTransform(const Transform* camera) {
  if (!envMapTexture_) return;
  Transform t;  // on the stack: this runs for every shown model every frame
  if (root_->getParent()) root_->getTransformTo(root_->getParent(), &t);
  // Post-multiplied steps act on a vector in reverse order: the camera first, then the halving,
  // then the model's placement.
  t.postScale(0.5f, 0.5f, 0.5f);
  if (camera) t.postMultiply(camera);
  ModelManager::setEnvMapTransform(envMapTexture_.get(), &t);
}

}  // namespace midp
