// The model manager's models: object models by id, file or content pack, and each
// person's one skinned mesh assembled from the parts of the person models.
#include "game/assets/DLCHandler.h"
#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/IndexBuffer.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"

namespace midp {

namespace {

// Takes over a reference the caller already owns: the holder adds its own, then the caller's is
// dropped. A null pointer gives an empty holder.
template <class T>
ReferenceCountedPointer<T> mdAdopt(T* p) {
  ReferenceCountedPointer<T> held(p);
  // Must come after the holder has taken its reference, or an object with a count of one would be
  // destroyed here.
  if (p) p->release();
  return held;
}

constexpr int32_t kCachedObjectModel = 7;
// Marks an id as a content pack object: 0x4003 goes to the pack handler, 3 to the built-in
// resource names.
constexpr int32_t kPackModelBit = 0x4000;
constexpr int32_t kMaxMergedVertices = 65535;

// Flattens a tree in the order collectNodes appends its nodes. The merge pairs bones by their
// position in two such lists. A null root gives an empty list.
std::vector<Node*> mdPreOrder(Node* root) {
  ReferenceCountedPointer<VectorSE<Node>> list(new VectorSE<Node>());
  if (root) ModelManager::collectNodes(root, list.get());
  std::vector<Node*> out;
  for (int32_t i = 0; i < list->size(); ++i) out.push_back(list->elementAt(i));
  return out;
}

// Vertices a part adds, and whether it can join a merge: positions and unit-0 texture
// coordinates present, a skeleton to map its bones by.
bool mdUsablePart(SkinnedMesh* part) {
  VertexBuffer* vb = part ? part->getVertexBuffer() : nullptr;
  return vb && vb->getPositionsRaw(nullptr) && vb->getTexCoordsRaw(0, nullptr) && part->getSkeleton() &&
         part->getSubmeshCount() > 0;
}

}  // namespace

// ---- object models ----------------------------------------------------------------------

Node* ModelManager::loadObjectModel(String* fileName, bool prepare, int32_t variant) {
  // Also keeps the name readable for the warning below, after the loader has released it.
  ReferenceCountedPointer<String> hold(fileName);  // the loader releases what it is given
  if (!fileName) return nullptr;
  Node* node = loader()->loadNodeNamed(fileName);
  if (!node) {
    ZLOG_WARN("missing resource: model %s did not load", fileName->toUtf8().c_str());
    return nullptr;
  }
  bindAppearances(node, variant);
  if (prepare) prepareTree(node);
  // The caller owns the returned reference and must release it.
  return node;
}

// Resolves the id to a file name, and for pack objects to the pack index used when binding. An id
// without a name, or a pack id without a pack handler, leaves the name null, and loadObjectModel
// then returns null without a warning.
Node* ModelManager::loadObjectModelById(int32_t id, bool prepare) {
  ReferenceCountedPointer<String> name;
  int32_t variant = -1;
  if (id & kPackModelBit) {
    DLCHandler* packs = this->packs();
    if (packs) {
      name = packs->getObjectModelName(id);
      variant = packs->getObjectPackIndex(id);
    }
  } else if (const char* res = ResourceLoader::getResourceName(id)) {
    name = new String(res);
  }
  Node* node = loadObjectModel(name.get(), prepare, variant);
  // Which pack furniture the game shows (build mode's previews, placed objects).
  if (node && (id & kPackModelBit))
    ZLOG_INFO("content pack object %d: model %s", id & ~kPackModelBit, name->toUtf8().c_str());
  return node;
}

// Loads a fresh tree on each call, except for one id that is loaded once and then copied. For that
// id, the prepare flag of the call that fills the cache applies to the later copies too.
Node* ModelManager::getObjectModel(int32_t id, bool prepare) {
  if (id != kCachedObjectModel) return loadObjectModelById(id, prepare);
  // A failed load leaves the cache empty, so the next call tries again.
  if (!objectModelCache_) objectModelCache_ = mdAdopt(loadObjectModelById(id, prepare));
  if (!objectModelCache_) return nullptr;
  Node* copy = Node::cast(objectModelCache_->duplicate());
  // Gives the copy a reference for the caller, so both paths return a node the caller has to
  // release.
  if (copy) copy->addRef();
  return copy;
}

// Finds the variant by comparing the file name with each pack's vehicle model. The first match
// wins; with no match, no name or no pack handler it stays -1.
Node* ModelManager::loadPackObjectModel(String* fileName, bool prepare) {
  ReferenceCountedPointer<String> hold(fileName);
  int32_t variant = -1;
  DLCHandler* packs = this->packs();
  for (int32_t p = 0; packs && fileName && p < packs->getPackCount(); ++p) {
    ReferenceCountedPointer<String> vehicle(packs->getPackVehicleModel(p));
    if (vehicle && vehicle->equals(fileName)) {
      variant = p;
      break;
    }
  }
  return loadObjectModel(fileName, prepare, variant);
}

// ---- person models ----------------------------------------------------------------------

void ModelManager::pruneHeadAttachments(Group* skeleton) {
  // Node 702 is the head anchor that getZibModel hangs hair and accessory on. Below it, unnamed
  // plain groups with exactly one named child are removed: children with ids 0 and 5 count one, so
  // the group goes; ids 3 and 5 count two, so it stays.
  Group* head = skeleton ? Group::cast(skeleton->find(702)) : nullptr;
  if (!head) return;
  // Collected first and detached afterwards, because removing a child inside the loop would shift
  // the indexes and skip its neighbour.
  std::vector<Node*> doomed;
  for (int32_t i = 0; i < head->getChildCount(); ++i) {
    Group* child = Group::cast(head->getChild(i));
    if (!child || child->getUserID() != 0 || child->getType() != Object3D::TYPE_GROUP) continue;
    int32_t named = 0;
    for (int32_t k = 0; k < child->getChildCount(); ++k) named += child->getChild(k)->getUserID() != 0 ? 1 : 0;
    if (named == 1) doomed.push_back(child);
  }
  for (Node* n : doomed) detachFromParent(n);
}

// Loads both gender models and keeps a pruned copy of each skeleton as a template. The male model
// marks the work as done, so if it fails to load, the next call loads both again.
void ModelManager::preloadZibAssets() {
  if (maleModel_) return;
  maleModel_ = mdAdopt(loader()->loadNode(ResourceLoader::RES_ZIB_MALE));
  femaleModel_ = mdAdopt(loader()->loadNode(ResourceLoader::RES_ZIB_FEMALE));
  auto skeletonOf = [](Node* model, int32_t id) -> ReferenceCountedPointer<Group> {
    SkinnedMesh* mesh = model ? SkinnedMesh::cast(model->find(id)) : nullptr;
    Group* skeleton = mesh ? mesh->getSkeleton() : nullptr;
    // Pruning works on a copy because getZibModel still searches the full models for hair and
    // accessories.
    ReferenceCountedPointer<Group> copy(skeleton ? Group::cast(skeleton->duplicate()) : nullptr);
    pruneHeadAttachments(copy.get());
    return copy;
  };
  maleSkeleton_ = skeletonOf(maleModel_.get(), 200);
  femaleSkeleton_ = skeletonOf(femaleModel_.get(), 250);
  if (!maleSkeleton_ || !femaleSkeleton_) ZLOG_WARN("missing resource: person models: a gender model or its skinned mesh is missing");
}

// Returns a borrowed pointer into source, or null when the id is not positive, names no skinned
// mesh, or names one that cannot be merged. The caller then picks a default.
SkinnedMesh* ModelManager::findPart(Node* source, int32_t userId) const {
  SkinnedMesh* part = source && userId > 0 ? SkinnedMesh::cast(source->find(userId)) : nullptr;
  return mdUsablePart(part) ? part : nullptr;
}

// Joins the parts' vertices into one buffer, with one submesh per part so that each keeps its own
// appearance. Parts must not be null, and their skeletons must list their bones in the same order
// as the given one. Without a skeleton, a copy of the first part's is used. The caller owns the
// result.
SkinnedMesh* ModelManager::mergeSkinnedMeshes(const std::vector<SkinnedMesh*>& parts, Group* skeleton) {
  if (parts.empty() || !parts[0]) return nullptr;
  ReferenceCountedPointer<Group> bones(skeleton);
  if (!bones && parts[0]->getSkeleton()) bones = Group::cast(parts[0]->getSkeleton()->duplicate());
  std::vector<int32_t> first(parts.size());
  int32_t total = 0, posComponents = 0, texComponents = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    // Offset of the part's first vertex in the merged buffer: parts of 100, 60 and 40 vertices
    // start at 0, 100 and 160.
    first[i] = total;
    VertexBuffer* vb = parts[i]->getVertexBuffer();
    VertexArray* pos = vb ? vb->getPositionsRaw(nullptr) : nullptr;
    VertexArray* tex = vb ? vb->getTexCoordsRaw(0, nullptr) : nullptr;
    total += vb ? vb->getVertexCount() : 0;
    if (pos) posComponents = std::max(posComponents, pos->getComponentCount());
    if (tex) texComponents = std::max(texComponents, tex->getComponentCount());
  }
  // 16-bit indices: a larger merge would wrap them.
  if (total > kMaxMergedVertices || total == 0 || posComponents == 0) return nullptr;
  if (texComponents == 0) texComponents = 2;
  ReferenceCountedPointer<VertexArray> positions(new VertexArray(total, posComponents, 4));
  ReferenceCountedPointer<VertexArray> coords(new VertexArray(total, texComponents, 4));
  std::vector<float> posData(static_cast<size_t>(total) * posComponents, 0.0f);
  std::vector<float> texData(static_cast<size_t>(total) * texComponents, 0.0f);
  // Bakes the part's scale and bias into the values, since parts may differ in them but share one
  // buffer afterwards. A raw 10 with scale 0.5 and bias 3 becomes 8. Components the part lacks
  // stay 0.
  auto copyArray = [&](VertexArray* a, const float* sb, int32_t biasCount, int32_t firstVertex, int32_t components,
                       std::vector<float>& out) {
    if (!a) return;
    const int32_t n = a->getVertexCount(), cc = a->getComponentCount();
    std::vector<float> in(static_cast<size_t>(n) * cc);
    a->getFloats(0, n, in.data());
    for (int32_t v = 0; v < n; ++v)
      for (int32_t k = 0; k < cc && k < components; ++k)
        out[static_cast<size_t>(firstVertex + v) * components + k] =
            in[static_cast<size_t>(v) * cc + k] * sb[0] + (k < biasCount ? sb[1 + k] : 0.0f);
  };
  array<IndexBuffer*> submeshes(static_cast<int32_t>(parts.size()));
  array<Appearance*> appearances(static_cast<int32_t>(parts.size()));
  // Keeps the new strips alive until the merged mesh is built; the submesh array holds only plain
  // pointers.
  std::vector<ReferenceCountedPointer<IndexBuffer>> held;
  for (size_t i = 0; i < parts.size(); ++i) {
    VertexBuffer* vb = parts[i]->getVertexBuffer();
    float psb[4] = {1, 0, 0, 0}, tsb[4] = {1, 0, 0, 0};
    // The scale lands in psb[0] and the bias in psb[1] to psb[3] before copyArray reads them
    // through the pointer.
    copyArray(vb->getPositionsRaw(psb), psb, 3, first[i], posComponents, posData);
    copyArray(vb->getTexCoordsRaw(0, tsb), tsb, 2, first[i], texComponents, texData);
    IndexBuffer* source = parts[i]->getIndexBuffer(0);
    appearances[static_cast<int32_t>(i)] = parts[i]->getAppearance(0);
    if (!source || !source->hasStrips()) continue;
    ReferenceCountedPointer<IndexBuffer> strip(new TriangleStripArray());
    strip->setStripLengths(source->getStripLengths());
    // Implicit strips count up from their first index, so moving the start is enough. Explicit
    // ones need every index shifted: 5 in a part starting at 160 becomes 165. The vertex limit
    // above keeps the sums within 16 bits.
    if (source->isImplicit()) {
      strip->setFirstIndex(source->getFirstIndex() + first[i]);
    } else {
      const array<uint16_t>& src = source->getIndexArray();
      array<uint16_t> shifted(src.length);
      for (int32_t k = 0; k < src.length; ++k) shifted[k] = static_cast<uint16_t>(src[k] + first[i]);
      strip->setIndices(shifted);
    }
    submeshes[static_cast<int32_t>(i)] = strip.get();
    held.push_back(strip);
  }
  positions->setFloats(0, total, posData.data());
  coords->setFloats(0, total, texData.data());
  ReferenceCountedPointer<VertexBuffer> buffer(new VertexBuffer());
  const float zero[3] = {0, 0, 0};
  // Neutral scale and bias, because both are already in the data.
  buffer->setPositionsRaw(positions.get(), zero, 1.0f);
  buffer->setTexCoords(0, coords.get(), zero, 1.0f);
  auto* merged = new SkinnedMesh(buffer.get(), submeshes, appearances, bones.get());
  merged->addRef();

  const std::vector<Node*> mergedBones = mdPreOrder(merged->getSkeleton());
  for (size_t i = 0; i < parts.size(); ++i) {
    // Bones are matched by position in the tree, not by user id, so an extra node in one skeleton
    // would shift every later pair.
    const std::vector<Node*> own = mdPreOrder(parts[i]->getSkeleton());
    const size_t count = std::min(own.size(), mergedBones.size());
    for (size_t b = 0; b < count; ++b) {
      // Called with empty arrays to learn only the count; the second call fills arrays of that
      // size.
      const int32_t n = parts[i]->getBoneVertices(own[b], array<int32_t>(), array<float>());
      if (n <= 0) continue;
      array<int32_t> indices(n);
      array<float> weights(n);
      parts[i]->getBoneVertices(own[b], indices, weights);
      for (int32_t k = 0; k < n; ++k) {
        // Turns float weights into whole 512ths: 0.25 becomes 128. Anything below 1/512 becomes 0
        // and is skipped, as M3G accepts only positive weights.
        const int32_t w = static_cast<int32_t>(weights[k] * 512.0f);
        if (w != 0) merged->addTransform(mergedBones[b], w, first[i] + indices[k], 1);
      }
    }
  }
  return merged;
}

// Picks a source and part id for head, torso, legs, feet and hair, merges the first four into one
// skinned mesh, then hangs hair and accessory on its head and binds the person's appearances.
// Returns null without game sources, gender model or any mergeable part; otherwise the caller owns
// a reference.
SkinnedMesh* ModelManager::getZibModel(int32_t person, bool /*editing*/, bool unclothed) {
  preloadZibAssets();
  ZibState* state = zibState();
  ZibWorld* world = zibWorld();
  if (!state || !world) return nullptr;
  const bool male = state->isMale(person);
  Node* genderModel = male ? maleModel_.get() : femaleModel_.get();
  Group* skeletonTemplate = male ? maleSkeleton_.get() : femaleSkeleton_.get();
  if (!genderModel || !skeletonTemplate) return nullptr;

  // Parts in order head, torso, legs, feet; then hair.
  static constexpr int32_t kSelectors[5] = {11, 5, 7, 9, 2};
  int32_t category[5], value[5], id[5];
  ReferenceCountedPointer<String> path[5];
  for (int k = 0; k < 5; ++k) {
    category[k] = state->getCatalogueCategory(person, kSelectors[k]);
    value[k] = state->getAppearanceValue(person, kSelectors[k]);
    id[k] = world->getAppearanceOptionNameId(category[k], value[k]);
    path[k] = world->getAppearanceOptionModelPath(category[k], value[k]);
  }
  // Bit 1 leaves the hair out and bit 2 adds the accessory, so 3 means accessory without hair.
  const int32_t headFlags = world->getAppearanceOptionValue(category[0], value[0]);
  // Torso, legs and feet become options 1, 2 and 3 of the body category, and clearing the path
  // makes them come from the gender model. Head and hair stay as chosen.
  if (unclothed) {
    const int32_t body = state->getCatalogueCategory(person, 1);
    for (int k = 1; k <= 3; ++k) {
      id[k] = world->getAppearanceOptionNameId(body, k);
      path[k] = nullptr;
    }
  }
  // Sources: each distinct pack file loaded once; a file that does not load falls back to
  // the category's first option in the gender model.
  ReferenceCountedPointer<Node> source[5];
  for (int k = 0; k < 5; ++k) {
    if (!path[k]) {
      source[k] = genderModel;
      continue;
    }
    for (int j = 0; j < k && !source[k]; ++j)
      if (path[j] && path[j]->equals(path[k].get())) source[k] = source[j];
    if (!source[k]) source[k] = mdAdopt(loader()->loadNodeNamed(path[k].get()));
    if (!source[k]) {
      ZLOG_WARN("missing resource: person %d: part file %s did not load; the default part is used", person, path[k]->toUtf8().c_str());
      source[k] = genderModel;
      // The id has to change along with the source, as the old one names a part in the pack file.
      id[k] = world->getAppearanceOptionNameId(category[k], 0);
    }
  }
  // Returns private copies of the four body parts. A part that cannot be used, or every part when
  // defaults is set, is replaced by its category's first option, or by body option k when
  // unclothed.
  auto gather = [&](bool defaults) {
    std::vector<ReferenceCountedPointer<SkinnedMesh>> out;
    for (int k = 0; k < 4; ++k) {
      SkinnedMesh* part = defaults ? nullptr : findPart(source[k].get(), id[k]);
      if (!part) {
        const int32_t fallbackCategory = unclothed && k > 0 ? state->getCatalogueCategory(person, 1) : category[k];
        const int32_t fallbackId = world->getAppearanceOptionNameId(fallbackCategory, unclothed && k > 0 ? k : 0);
        if (!defaults) ZLOG_WARN("person %d: part %d names no usable mesh; the default part is used", person, id[k]);
        part = findPart(genderModel, fallbackId);
      }
      if (!part) continue;  // left out
      // Copied because pruning must not touch the source, which is searched for the accessory and
      // hair further down.
      ReferenceCountedPointer<SkinnedMesh> copy(SkinnedMesh::cast(part->duplicate()));
      if (!copy) continue;
      // Gives the part the same bone order as the pruned template, which the merge relies on.
      pruneHeadAttachments(copy->getSkeleton());
      out.push_back(copy);
    }
    return out;
  };
  ReferenceCountedPointer<SkinnedMesh> merged;
  // The first pass uses the chosen parts; if they do not merge, for instance for too many
  // vertices, the second uses only defaults.
  for (int attempt = 0; attempt < 2 && !merged; ++attempt) {
    std::vector<ReferenceCountedPointer<SkinnedMesh>> parts = gather(attempt == 1);
    std::vector<SkinnedMesh*> raw;
    for (auto& p : parts) raw.push_back(p.get());
    if (raw.empty()) continue;
    // The merged mesh gets its own skeleton, so the hair added to it later never reaches the
    // template.
    ReferenceCountedPointer<Group> skeleton(Group::cast(skeletonTemplate->duplicate()));
    merged = mdAdopt(mergeSkinnedMeshes(raw, skeleton.get()));
    if (!merged && attempt == 0) ZLOG_WARN("person %d: the parts do not merge; the default parts are used", person);
  }
  if (!merged) return nullptr;

  // Hair and accessory hang under the head anchor; without one they are left out.
  ReferenceCountedPointer<Node> hair, accessory;
  // The accessory shares the head's option number, looked up in its own category. The parent group
  // is copied rather than the found node, so whatever the group carries comes along.
  if (headFlags & 2) {
    const int32_t accessoryId =
        world->getAppearanceOptionNameId(state->getCatalogueCategory(person, 14), value[0]);
    Object3D* found = accessoryId > 0 ? source[0]->find(accessoryId) : nullptr;
    Node* parent = found && Node::cast(found) ? Node::cast(found)->getParent() : nullptr;
    if (parent) accessory = Node::cast(parent->duplicate());
  }
  if (!(headFlags & 1)) {
    Object3D* found = id[4] > 0 ? source[4]->find(id[4]) : nullptr;
    Node* parent = found && Node::cast(found) ? Node::cast(found)->getParent() : nullptr;
    if (parent) hair = Node::cast(parent->duplicate());
  }
  if (hair || accessory) {
    Group* anchor = Group::cast(merged->find(702));
    if (!anchor) {
      ZLOG_WARN("person %d: the skeleton has no head anchor; hair and accessory are left out", person);
    } else {
      // The copies have no parent yet, which M3G requires of a node being added.
      if (hair) anchor->addChild(hair.get());
      if (accessory) anchor->addChild(accessory.get());
    }
  }
  // Runs after hair and accessory are attached so that their placeholders are bound to this person
  // as well.
  bindAppearances(merged.get(), person);
  // Must follow the general binding, which would otherwise replace the eyes' appearance again.
  if (Node* eyes = Node::cast(merged->find(700))) setAppearanceInTree(eyes, getZibAppearance(3, person));
  // The local holder drops its reference on return; this one passes to the caller.
  merged->addRef();
  return merged.get();
}

}  // namespace midp
