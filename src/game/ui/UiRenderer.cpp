/*
 * Turns UI draw calls into quads of a small scene graph and renders them in one pass. readAtlas
 * gives each sprite it finds a pool with one quad from the mesh tree. drawSprite takes the pool's
 * next unused quad, duplicating the first when none is left, places it and hangs it under group;
 * the slice and rectangle calls all end there. render draws group through a parallel camera and
 * then, unless the queue is held, empties it and restarts counts, depth and layer. Textures loaded
 * on another thread wait in a locked list until render attaches them.
 */
#include "game/ui/UiRenderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "game/assets/ResourceLoader.h"
#include "host/foundation/Log.h"
#include "m3g/Appearance.h"
#include "m3g/Camera.h"
#include "m3g/Graphics3D.h"
#include "m3g/Group.h"
#include "m3g/Image2D.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "m3g/VertexBuffer.h"
#include "runtime/DataInputStream.h"
#include "runtime/Graphics.h"
#include "runtime/InputStream.h"
#include "runtime/ScreenAdapter.h"

using midp::ReferenceCountedPointer;

namespace {

// Takes over the one reference a loader hands to its caller.
template <class T>
ReferenceCountedPointer<T> adoptRef(T* p) {
  // held has to exist before the release: the other way round the count could reach zero and the
  // object would be gone before it is wrapped.
  ReferenceCountedPointer<T> held(p);
  if (p) midp::releaseReference(p);
  return held;
}

bool finite(float v) { return std::isfinite(v); }

// The x and y range of every vertex below the node, after the position scale and bias.
void addBounds(midp::Node* node, std::array<float, 4>& b, std::vector<float>& scratch) {
  // b is only ever widened, so the caller starts it inverted. Node transforms are not applied: the
  // meshes of a group are merged in their own coordinates.
  if (!node) return;
  if (node->getType() == midp::Object3D::TYPE_MESH || node->getType() == midp::Object3D::TYPE_SKINNED_MESH) {
    auto* mesh = static_cast<midp::Mesh*>(node);
    midp::VertexBuffer* vb = mesh->getVertexBuffer();
    if (!vb) return;
    // The scale comes first, then the bias for x, y and z. A raw x of 8 with scale 0.5 and x bias
    // 10 ends up at 14.
    float sb[4] = {1, 0, 0, 0};
    midp::VertexArray* positions = vb->getPositionsRaw(sb);
    if (!positions || positions->getComponentCount() < 2) return;
    const int32_t n = positions->getVertexCount(), cc = positions->getComponentCount();
    scratch.resize(static_cast<size_t>(n) * static_cast<size_t>(cc));
    positions->getFloats(0, n, scratch.data());
    for (int32_t i = 0; i < n; ++i) {
      // Components lie packed vertex by vertex: with three of them, vertex 2 has its x at index 6
      // and its y at 7.
      const float x = sb[0] * scratch[static_cast<size_t>(i * cc)] + sb[1];
      const float y = sb[0] * scratch[static_cast<size_t>(i * cc + 1)] + sb[2];
      if (!finite(x) || !finite(y)) continue;
      b[0] = std::min(b[0], x);
      b[1] = std::min(b[1], y);
      b[2] = std::max(b[2], x);
      b[3] = std::max(b[3], y);
    }
  } else if (node->getType() == midp::Object3D::TYPE_GROUP) {
    auto* g = static_cast<midp::Group*>(node);
    for (int32_t i = 0; i < g->getChildCount(); ++i) addBounds(g->getChild(i), b, scratch);
  }
}

}  // namespace

// The constructing thread becomes the owner, on which loadImage and unloadImage change textures at
// once; calls from other threads are queued for render.
UiRenderer::UiRenderer() : ownerThread(std::this_thread::get_id()) {
  world = new midp::World();
  group = new midp::Group();
  camera = new midp::Camera();
  world->addChild(group.get());
  world->addChild(camera.get());
  world->setActiveCamera(camera.get());
  ReferenceCountedPointer<midp::Background> background(new midp::Background());
  // Clearing would wipe the picture already on the target, which the interface is drawn over.
  background->setColorClearEnable(false);
  background->setDepthClearEnable(false);
  world->setBackground(background.get());
  groupTransform = new midp::Transform();
  polygonMode = new midp::PolygonMode();
  // The mirrored slices use a negative x scale, which reverses the winding of their triangles;
  // with back faces culled they would vanish.
  polygonMode->setCulling(midp::PolygonMode::CULL_NONE);
  // The blending byte of an image record is an index into this order, so reordering the entries
  // changes how existing atlas files look.
  const int32_t blendings[4] = {midp::CompositingMode::REPLACE, midp::CompositingMode::ALPHA,
                                midp::CompositingMode::ALPHA_ADD, midp::CompositingMode::MODULATE};
  for (int i = 0; i < 4; ++i) {
    compositingModes[i] = new midp::CompositingMode();
    compositingModes[i]->setBlending(blendings[i]);
    compositingModes[i]->setAlphaThreshold(0.0f);
    compositingModes[i]->setAlphaWriteEnable(false);
    compositingModes[i]->setDepthWriteEnable(false);
    // With neither depth test nor depth writes, a quad cannot hide a later one by its z; the layer
    // given in drawSprite settles what lies on top.
    compositingModes[i]->setDepthTestEnable(false);
  }
  // Without a screen adapter the sizes from the class declaration stay, 480 by 320.
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) {
    screenWidth = screen->getScreenWidth();
    screenHeight = screen->getScreenHeight();
    highResolution = screen->isHighResolution();
  }
}

UiRenderer::~UiRenderer() {
  // Queued quads are children of the group; the pools own them.
  while (group && group->getChildCount() > 0) group->removeChild(group->getChild(group->getChildCount() - 1));
}

void UiRenderer::loadData() {
  midp::InputStream* raw = midp::ResourceLoader::openResource(midp::ResourceLoader::RES_ANIM2D_BIN);
  ReferenceCountedPointer<midp::InputStream> stream(raw);
  if (!stream) {
    ZLOG_WARN("missing resource: UiRenderer: anim2d.bin is missing; UI sprites draw nothing");
    return;
  }
  ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(stream.get()));
  midp::ResourceLoader loader;
  ReferenceCountedPointer<midp::Node> root = adoptRef(loader.loadNode(midp::ResourceLoader::RES_ANIM2D_M3G));
  if (!root) ZLOG_WARN("missing resource: UiRenderer: anim2d.m3g is missing or holds no node; UI sprites draw nothing");
  // Reading goes on without a tree: the listed sprites are still counted, but their pools stay
  // empty and drawSprite returns early for them.
  readAtlas(in.get(), root.get());
  stream->close();
  ZLOG_INFO("UiRenderer: %d sprites on %d atlas images", spriteCount, getImageCount());
}

// The index holds a short count and that many int node ids, then a short count and that many
// records of int id, short image number and blending byte. Images must be resolved before sprites,
// because the sprite loop takes meshes out of the tree, where their appearances are looked up, and
// ownAppearances matches against the finished image table.
void UiRenderer::readAtlas(midp::DataInputStream* in, midp::Node* root) {
  // The files may come from Documents: counts, ids and numbers are checked, and what names
  // nothing stays empty.
  int32_t n = std::max<int32_t>(0, in->readShort());
  std::vector<int32_t> spriteIds;
  for (int32_t i = 0; i < n && !in->isEOF(); ++i) spriteIds.push_back(in->readInt());
  if (in->isEOF()) {
    ZLOG_WARN("anim2d.bin ends inside its sprite list");
    // A list that breaks off is dropped as a whole rather than used in part, so n becomes 0 below.
    spriteIds.clear();
  }
  n = static_cast<int32_t>(spriteIds.size());
  int32_t m = in->isEOF() ? 0 : std::max<int32_t>(0, in->readShort());
  imageResourceIds.clear();
  imageBlendModes.clear();
  imageAppearances.clear();
  for (int32_t j = 0; j < m; ++j) {
    const int32_t userId = in->readInt();
    const int32_t number = in->readShort();
    const int32_t blend = in->readByte();
    if (in->isEOF()) {
      ZLOG_WARN("anim2d.bin ends inside its image list");
      break;
    }
    midp::Appearance* look = root ? midp::Appearance::cast(root->find(userId)) : nullptr;
    if (number < 0 || number >= kImageNumbers) {
      ZLOG_WARN("anim2d.bin: image %d has the image number %d, outside 0 to 25", j, number);
      look = nullptr;
    }
    // A record without a usable appearance still gets an entry, so that image indices keep
    // matching the file. Image number 3 becomes resource 259, an unusable one -1.
    imageResourceIds.push_back(static_cast<int16_t>(look ? kFirstTextureResource + number : -1));
    imageBlendModes.push_back(static_cast<int8_t>(blend));
    imageAppearances.emplace_back(look);
    // A blending byte outside 0 to 3 leaves the appearance with the modes it brought from the mesh
    // file. The modes are set before ownAppearances duplicates it, since the copies take theirs
    // from here.
    if (look && blend >= 0 && blend <= 3) {
      look->setCompositingMode(compositingModes[blend].get());
      look->setPolygonMode(polygonMode.get());
    }
  }
  imageCopies.assign(imageAppearances.size(), {});

  quadPools.assign(static_cast<size_t>(n), {});
  drawCounts.assign(static_cast<size_t>(n), 0);
  spriteBounds.assign(static_cast<size_t>(n), {0, 0, 0, 0});
  std::vector<float> scratch;
  int32_t missing = 0;
  for (int32_t i = 0; i < n; ++i) {
    midp::Node* node = root ? midp::Node::cast(root->find(spriteIds[static_cast<size_t>(i)])) : nullptr;
    // Only meshes and plain groups are sprites; the tree's root (or a world) is not.
    if (node && (node == root || (node->getType() != midp::Object3D::TYPE_MESH &&
                                  node->getType() != midp::Object3D::TYPE_GROUP)))
      node = nullptr;
    if (!node) {
      ++missing;
      continue;
    }
    // held keeps the node alive when its parent lets go of it. An id listed twice does not find
    // the same node again, as it has left the tree by then.
    ReferenceCountedPointer<midp::Node> held(node);
    if (auto* parent = midp::Group::cast(node->getParent())) parent->removeChild(node);
    // drawSprite adds the node to group later, and a node that still has a parent cannot be added
    // to another one.
    node->setParent(nullptr);
    ownAppearances(node);
    quadPools[static_cast<size_t>(i)].push_back(held);
    // The vertices' own range: a sprite whose anchor lies outside it keeps that gap.
    std::array<float, 4>& b = spriteBounds[static_cast<size_t>(i)];
    // The inverted range lets the first finite vertex set all four edges. If there is none, the
    // check below turns the range into zeros, and drawSpriteRect then skips the sprite for having
    // no size.
    b = {HUGE_VALF, HUGE_VALF, -HUGE_VALF, -HUGE_VALF};
    addBounds(node, b, scratch);
    if (b[0] > b[2] || b[1] > b[3]) b = {0, 0, 0, 0};
  }
  if (missing > 0)
    ZLOG_WARN("missing resource: anim2d.bin: %d sprite ids name no mesh in anim2d.m3g; they draw nothing", missing);
  spriteCount = n;
  queuedSprites.clear();
  // A sprite enters this list once until the queue is emptied, however often it is drawn, so n
  // places are enough and drawing does not reallocate it.
  queuedSprites.reserve(static_cast<size_t>(n));
}

// Every pooled quad gets appearances of its own, so each quad has its own layer and the
// queue order holds; textures reach the copies through imageCopies.
void UiRenderer::ownAppearances(midp::Node* node) {
  if (!node) return;
  if (node->getType() == midp::Object3D::TYPE_MESH || node->getType() == midp::Object3D::TYPE_SKINNED_MESH) {
    auto* mesh = static_cast<midp::Mesh*>(node);
    for (int32_t k = 0; k < mesh->getSubmeshCount(); ++k) {
      midp::Appearance* source = mesh->getAppearance(k);
      if (!source) continue;
      int32_t image = -1;
      // The copies are searched as well as the originals, because growPool duplicates a quad whose
      // appearances were already replaced by copies. Without that, grown quads would belong to no
      // image and miss later texture changes.
      for (size_t j = 0; j < imageAppearances.size() && image < 0; ++j) {
        if (imageAppearances[j].get() == source) image = static_cast<int32_t>(j);
        for (const auto& c : imageCopies[j])
          if (c.get() == source) image = static_cast<int32_t>(j);
      }
      // A duplicate comes with no reference of its own.
      ReferenceCountedPointer<midp::Appearance> copy(midp::Appearance::cast(source->duplicate()));
      if (!copy) continue;
      if (image >= 0) {
        // This gives a quad created after its image was loaded the current texture; attachTexture
        // handles changes from then on.
        copy->setTexture(0, imageAppearances[static_cast<size_t>(image)]->getTexture(0));
        imageCopies[static_cast<size_t>(image)].push_back(copy);
      }
      mesh->setAppearance(k, copy.get());
    }
  } else if (node->getType() == midp::Object3D::TYPE_GROUP) {
    auto* g = static_cast<midp::Group*>(node);
    for (int32_t i = 0; i < g->getChildCount(); ++i) ownAppearances(g->getChild(i));
  }
}

// The pool must not be empty, which drawSprite checks first. The first quad may hang under group
// at this moment, but its duplicate starts without a parent and can be added separately. When
// duplication fails the pool keeps its size, and drawSprite tests for that.
void UiRenderer::growPool(int32_t sprite) {
  auto& pool = quadPools[static_cast<size_t>(sprite)];
  ReferenceCountedPointer<midp::Node> copy(midp::Node::cast(pool[0]->duplicate()));
  if (!copy) return;
  ownAppearances(copy.get());
  pool.push_back(copy);
}

void UiRenderer::applyQuad(midp::Node* node, float alpha, int32_t layer) {
  // The product of global and sprite alpha may leave the range a node accepts: 0.8 times 1.5 is
  // 1.2 and is set as 1.
  node->setAlphaFactor(std::clamp(alpha, 0.0f, 1.0f));
  if (node->getType() == midp::Object3D::TYPE_MESH || node->getType() == midp::Object3D::TYPE_SKINNED_MESH) {
    auto* mesh = static_cast<midp::Mesh*>(node);
    for (int32_t k = 0; k < mesh->getSubmeshCount(); ++k)
      if (midp::Appearance* a = mesh->getAppearance(k)) a->setLayer(layer);
  } else if (node->getType() == midp::Object3D::TYPE_GROUP) {
    auto* g = static_cast<midp::Group*>(node);
    for (int32_t i = 0; i < g->getChildCount(); ++i) applyQuad(g->getChild(i), alpha, layer);
  }
}

void UiRenderer::drawSprite(int32_t sprite, float x, float y, float alpha, float scaleX, float scaleY,
                            float angle) {
  if (recorder) recorder->sprite(sprite, x, y, alpha, scaleX, scaleY);
  if (sprite < 0 || sprite >= spriteCount) return;
  auto& pool = quadPools[static_cast<size_t>(sprite)];
  if (pool.empty()) return;
  // A quad nobody could place is dropped rather than handed to the renderer.
  if (!finite(x) || !finite(y) || !finite(scaleX) || !finite(scaleY) || !finite(angle) || !finite(alpha))
    return;
  // The number of quads in use is also the index of the next free one. With a pool of one, the
  // first draw takes quad 0; the second finds count 1 equal to the pool size, grows the pool and
  // takes quad 1. Pools are not shrunk afterwards.
  const int32_t c = drawCounts[static_cast<size_t>(sprite)];
  // The counts are stored in 16 bits, and one more would not fit.
  if (c >= 32767) return;
  if (c >= static_cast<int32_t>(pool.size())) growPool(sprite);
  if (c >= static_cast<int32_t>(pool.size())) return;
  midp::Node* quad = pool[static_cast<size_t>(c)].get();
  if (c == 0) queuedSprites.push_back(sprite);
  drawCounts[static_cast<size_t>(sprite)] = static_cast<int16_t>(c + 1);
  // Screen pixels start at the top left with y down, the group's space at the centre with y up. On
  // a 480 by 320 screen the point (100, 50) becomes (-140, 110).
  quad->setTranslation(x - static_cast<float>(screenWidth) / 2, static_cast<float>(screenHeight) / 2 - y,
                       nextDepth);
  quad->setOrientation(angle, 0.0f, 0.0f, 1.0f);
  quad->setScale(scaleX, scaleY, 1.0f);
  applyQuad(quad, globalAlpha * alpha, nextLayer);
  group->addChild(quad);
  nextDepth += 0.1f;
  nextLayer += 1;
}

void UiRenderer::drawSpriteRect(int32_t sprite, float x, float y, float width, float height, float alpha,
                                float angle) {
  const float w = getSpriteWidth(sprite), h = getSpriteHeight(sprite);
  if (w <= 0.0f || h <= 0.0f) return;
  // The sprite's own origin goes to the centre of the rectangle, so the fit is exact for sprites
  // anchored at their centre. A sprite 40 wide drawn into a width of 100 is scaled by 2.5.
  drawSprite(sprite, x + width / 2, y + height / 2, alpha, width / w, height / h, angle);
}

float UiRenderer::getSpriteWidth(int32_t sprite) const {
  if (sprite < 0 || sprite >= spriteCount) return 0.0f;
  const auto& b = spriteBounds[static_cast<size_t>(sprite)];
  return b[2] - b[0];
}

float UiRenderer::getSpriteHeight(int32_t sprite) const {
  if (sprite < 0 || sprite >= spriteCount) return 0.0f;
  const auto& b = spriteBounds[static_cast<size_t>(sprite)];
  return b[3] - b[1];
}

std::array<float, 4> UiRenderer::getSpriteExtent(int32_t sprite) const {
  if (sprite < 0 || sprite >= spriteCount) return {0, 0, 0, 0};
  const auto& b = spriteBounds[static_cast<size_t>(sprite)];
  // The bounds are y up, so top and bottom swap as they change sign: a y range of -5 to 15 gives
  // top -15 and bottom 5.
  return {b[0], -b[3], b[2], -b[1]};
}

void UiRenderer::queueSlice(int32_t sprite, float x, float y, float sx, float sy, float alpha) {
  drawSprite(sprite, x, y, alpha, sx, sy, 0.0f);
}

void UiRenderer::drawThreeSlice(int32_t left, int32_t middle, int32_t right, float cx, float y, float width,
                                float alpha, float scaleY) {
  const float wL = getSpriteWidth(left), wM = getSpriteWidth(middle), wR = getSpriteWidth(right);
  // The ends keep their width and the middle stretches over the rest. For width 200, ends of 30
  // and a middle of 20, the rest is 140 and the middle is scaled by 7.
  const float rest = width - wL - wR;
  if (rest >= 1.0f) {
    const float x0 = cx - width / 2;
    queueSlice(left, x0 + wL / 2, y, 1.0f, scaleY, alpha);
    if (wM > 0.0f) queueSlice(middle, x0 + wL + rest / 2, y, rest / wM, scaleY, alpha);
    queueSlice(right, x0 + width - wR / 2, y, 1.0f, scaleY, alpha);
  } else {
    // With less than a pixel to fill, the ends meet at cx in full size, so the result can be wider
    // than the width asked for.
    queueSlice(left, cx - wL / 2, y, 1.0f, scaleY, alpha);
    queueSlice(right, cx + wR / 2, y, 1.0f, scaleY, alpha);
  }
}

// Each sprite is flipped in its place while the order stays: left names the sprite that appears on
// the left, and callers wanting a whole bar mirrored must swap the ends themselves.
void UiRenderer::drawThreeSliceMirrored(int32_t left, int32_t middle, int32_t right, float cx, float y,
                                        float width, float alpha, float scaleY) {
  const float wL = getSpriteWidth(left), wM = getSpriteWidth(middle), wR = getSpriteWidth(right);
  const float rest = width - wL - wR;
  if (rest >= 1.0f) {
    const float x0 = cx - width / 2;
    queueSlice(left, x0 + wL / 2, y, -1.0f, scaleY, alpha);
    if (wM > 0.0f) queueSlice(middle, x0 + wL + rest / 2, y, -(rest / wM), scaleY, alpha);
    queueSlice(right, x0 + width - wR / 2, y, -1.0f, scaleY, alpha);
  } else {
    queueSlice(left, cx - wL / 2, y, -1.0f, scaleY, alpha);
    queueSlice(right, cx + wR / 2, y, -1.0f, scaleY, alpha);
  }
}

void UiRenderer::drawThreeSliceV(int32_t top, int32_t middle, int32_t bottom, float x, float cy, float height,
                                 float alpha) {
  const float hT = getSpriteHeight(top), hM = getSpriteHeight(middle), hB = getSpriteHeight(bottom);
  // The same scheme turned upright: the end pieces keep their height, and without a full pixel
  // between them they meet at cy.
  const float rest = height - hT - hB;
  if (rest >= 1.0f) {
    const float y0 = cy - height / 2;
    queueSlice(top, x, y0 + hT / 2, 1.0f, 1.0f, alpha);
    if (hM > 0.0f) queueSlice(middle, x, y0 + hT + rest / 2, 1.0f, rest / hM, alpha);
    queueSlice(bottom, x, y0 + height - hB / 2, 1.0f, 1.0f, alpha);
  } else {
    queueSlice(top, x, cy - hT / 2, 1.0f, 1.0f, alpha);
    queueSlice(bottom, x, cy + hB / 2, 1.0f, 1.0f, alpha);
  }
}

void UiRenderer::drawNineSlice(int32_t first, float x, float y, float width, float height, float alpha) {
  const int32_t s[9] = {first,     first + 1, first + 2, first + 3, first + 4,
                        first + 5, first + 6, first + 7, first + 8};
  drawNineSlice(s, x, y, width, height, alpha);
}

void UiRenderer::drawNineSlice(const int32_t s[9], float x, float y, float width, float height, float alpha) {
  // Column widths come from the top row and row heights from the left column, so the other sprites
  // have to match these sizes for the frame to close.
  const float wL = getSpriteWidth(s[0]), wM = getSpriteWidth(s[1]), wR = getSpriteWidth(s[2]);
  const float hT = getSpriteHeight(s[0]), hM = getSpriteHeight(s[3]), hB = getSpriteHeight(s[6]);
  const float xL = x + wL / 2, xM = x + wL + (width - wL - wR) / 2, xR = x + width - wR / 2;
  const float sx = wM > 0.0f ? (width - wL - wR) / wM : 0.0f;
  const float yT = y + hT / 2, yM = y + hT + (height - hT - hB) / 2, yB = y + height - hB / 2;
  const float sy = hM > 0.0f ? (height - hT - hB) / hM : 0.0f;
  float topY = yT, bottomY = yB, centreSy = sy;
  // The high-resolution window frame's top and bottom bars sit a pixel inside its corners; only the
  // centre shrinks with them, the side edges still run from corner to corner.
  if (highResolution && s[0] == 71) {
    topY = yT + 1.0f;
    bottomY = yB - 1.0f;
    // One pixel goes at each end: with height 100 and corners of 20 the centre covers 58 pixels
    // instead of 60, about the same middle.
    centreSy = hM > 0.0f ? (height - hT - hB - 2.0f) / hM : 0.0f;
  }
  queueSlice(s[0], xL, yT, 1.0f, 1.0f, alpha);
  queueSlice(s[1], xM, topY, sx, 1.0f, alpha);
  queueSlice(s[2], xR, yT, 1.0f, 1.0f, alpha);
  queueSlice(s[3], xL, yM, 1.0f, sy, alpha);
  queueSlice(s[4], xM, yM, sx, centreSy, alpha);
  queueSlice(s[5], xR, yM, 1.0f, sy, alpha);
  queueSlice(s[6], xL, yB, 1.0f, 1.0f, alpha);
  queueSlice(s[7], xM, bottomY, sx, 1.0f, alpha);
  queueSlice(s[8], xR, yB, 1.0f, 1.0f, alpha);
}

void UiRenderer::render(midp::Graphics* g) {
  if (recorder) recorder->rendered();
  // Done even when nothing is queued or g is null, so handed-over textures do not wait for a frame
  // with sprites.
  applyPendingTextures();
  if (g && group->getChildCount() > 0) {
    // Depth starts at -50 and grows by 0.1 for each quad, so a range of 100 holds about 1500 quads
    // and one of 600 about 6500.
    const float range = highResolution ? 600.0f : 100.0f;
    // The first argument is the height of the view and the second its width divided by its height,
    // so 480 by 320 gives a view 480 high and 320 wide. The quarter turn below lays that height
    // along the group's x axis; the two calls belong together.
    camera->setParallel(static_cast<float>(screenWidth),
                        static_cast<float>(screenHeight) / static_cast<float>(screenWidth), -range, range);
    camera->setOrientation(90.0f, 0.0f, 0.0f, 1.0f);
    // The clip is read before the target is bound and set again after its release, so the 3D pass
    // leaves the caller's clip as it was.
    const int32_t cx = g->getClipX(), cy = g->getClipY(), cw = g->getClipWidth(), ch = g->getClipHeight();
    midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
    g3d->bindTarget(g);
    g3d->setViewport(viewportX, viewportY, screenWidth, screenHeight);
    g3d->render(world.get());
    g3d->releaseTarget();
    g->setClip(cx, cy, cw, ch);
  }
  // Counts, depth and layer stay as well: with the counts at zero, the next draw would move a quad
  // that is still part of the held picture.
  if (holdQueue) return;
  while (group->getChildCount() > 0) group->removeChild(group->getChild(group->getChildCount() - 1));
  // Only the sprites drawn need a reset, which spares a walk over the whole atlas. It follows the
  // removal above, so a quad counted as free no longer has a parent.
  for (int32_t sprite : queuedSprites) drawCounts[static_cast<size_t>(sprite)] = 0;
  queuedSprites.clear();
  nextDepth = -50.0f;
  nextLayer = 0;
}

int32_t UiRenderer::getQueuedCount() const { return group->getChildCount(); }

int32_t UiRenderer::getPoolSize(int32_t sprite) const {
  if (sprite < 0 || sprite >= spriteCount) return 0;
  return static_cast<int32_t>(quadPools[static_cast<size_t>(sprite)].size());
}

void UiRenderer::setGroupScale(float cx, float cy, float sx, float sy) {
  // Scales about the screen point (cx, cy), which lies at (cx - W/2, H/2 - cy) in the
  // group's y-up space.
  const float px = cx - static_cast<float>(screenWidth) / 2, py = static_cast<float>(screenHeight) / 2 - cy;
  groupTransform->setIdentity();
  // Read from the last call back: the point moves to the origin, is scaled and moves back. With px
  // 100 and a scale of 2, a quad at x 150 lands at 200. The transform acts at render time, so it
  // also covers quads queued before this call.
  groupTransform->postTranslate(px, py, 0.0f);
  groupTransform->postScale(sx, sy, 1.0f);
  groupTransform->postTranslate(-px, -py, 0.0f);
  group->setTransform(groupTransform.get());
}

// Alpha is fixed in a quad when it is queued, the group transform is read when rendering.
// Resetting between the two therefore undoes the scale of queued quads but not their alpha.
void UiRenderer::resetEffects() {
  globalAlpha = 1.0f;
  groupTransform->setIdentity();
  group->setTransform(groupTransform.get());
}

// ---- atlas images

bool UiRenderer::isImageLoaded(int32_t resourceId) const {
  std::lock_guard<std::mutex> lock(pendingLock);
  // True from the moment a load begins, so the texture may not be read or attached yet; a failed
  // load takes the entry back.
  return loadedImages.count(resourceId) != 0;
}

int32_t UiRenderer::getLoadedImageCount() const {
  std::lock_guard<std::mutex> lock(pendingLock);
  return static_cast<int32_t>(loadedImages.size());
}

midp::Texture2D* UiRenderer::getImageTexture(int32_t image) const {
  if (image < 0 || image >= getImageCount() || !imageAppearances[static_cast<size_t>(image)]) return nullptr;
  return imageAppearances[static_cast<size_t>(image)]->getTexture(0);
}

void UiRenderer::loadImage(int32_t resourceId) {
  {
    std::lock_guard<std::mutex> lock(pendingLock);
    // Test and insertion share one lock, so two threads asking for the same resource do not both
    // load it.
    if (!loadedImages.insert(resourceId).second) return;
  }
  // The image table is written only by readAtlas before any scene loads.
  bool used = false;
  for (int16_t id : imageResourceIds) used = used || id == resourceId;
  if (!used) return;
  // The file is read without the lock, so that a slow load does not block the other threads'
  // queries.
  midp::ResourceLoader loader;
  ReferenceCountedPointer<midp::Texture2D> texture = adoptRef(loader.loadTexture(resourceId));
  if (!texture) {
    ZLOG_WARN("UiRenderer: atlas image %d could not be loaded; its sprites draw untextured", resourceId);
    // Forget it, so that the next load of the scene's resources tries again.
    std::lock_guard<std::mutex> lock(pendingLock);
    loadedImages.erase(resourceId);
    return;
  }
  texture->setFiltering(midp::Texture2D::FILTER_NEAREST, midp::Texture2D::FILTER_LINEAR);
  if (std::this_thread::get_id() == ownerThread) {
    attachTexture(resourceId, texture.get());
    return;
  }
  std::lock_guard<std::mutex> lock(pendingLock);
  pending.push_back({resourceId, texture});
  // Set under the lock, as applyPendingTextures clears it under the same lock; otherwise the flag
  // of an entry added just after the swap could be lost.
  hasPending.store(true);
}

void UiRenderer::unloadImage(int32_t resourceId) {
  std::lock_guard<std::mutex> lock(pendingLock);
  loadedImages.erase(resourceId);
  if (std::this_thread::get_id() == ownerThread) {
    // A texture still waiting for this resource must go too, or the next render would attach it
    // again after the detach.
    pending.erase(std::remove_if(pending.begin(), pending.end(),
                                 [&](const PendingTexture& p) { return p.resourceId == resourceId; }),
                  pending.end());
    attachTexture(resourceId, nullptr);
  } else {
    // The list is applied in order, so a load queued earlier is attached first and then detached
    // by this entry.
    pending.push_back({resourceId, nullptr});
    hasPending.store(true);
  }
}

void UiRenderer::applyPendingTextures() {
  // The flag spares a frame without new textures the lock.
  if (!hasPending.load()) return;
  std::vector<PendingTexture> handed;
  {
    std::lock_guard<std::mutex> lock(pendingLock);
    // Swapping keeps the lock short; the attaching happens on the local list, and what arrives
    // meanwhile waits for the next render.
    handed.swap(pending);
    hasPending.store(false);
  }
  for (const PendingTexture& p : handed) attachTexture(p.resourceId, p.texture.get());
}

void UiRenderer::attachTexture(int32_t resourceId, midp::Texture2D* texture) {
  for (size_t j = 0; j < imageResourceIds.size(); ++j) {
    if (imageResourceIds[j] != resourceId || !imageAppearances[j]) continue;
    // Several images may share a resource, so the loop does not stop at the first match. The
    // image's own appearance is updated along with its copies because ownAppearances takes the
    // texture for new quads from it.
    imageAppearances[j]->setTexture(0, texture);
    for (const auto& copy : imageCopies[j]) copy->setTexture(0, texture);
  }
}
