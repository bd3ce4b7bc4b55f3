#pragma once
// Draws the 2D user interface as textured quads of the 3D scene graph. The quads come from
// the UI sprite atlas ("anim2d.bin" lists the sprites and the atlas images, "anim2d.m3g"
// holds one pixel-sized mesh per sprite and one appearance per image); callers queue
// sprites while they paint and render() draws the queue in one Graphics3D pass, in queue
// order, over what is on the screen. Coordinates are float pixels, y down.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "runtime/ReferenceCountedPointer.h"

namespace midp {
class Appearance;
class Camera;
class CompositingMode;
class DataInputStream;
class Graphics;
class Group;
class Node;
class PolygonMode;
class Texture2D;
class Transform;
class World;
}  // namespace midp

class UiRenderer {
 public:
  static constexpr int32_t kFirstTextureResource = 256;
  static constexpr int32_t kImageNumbers = 26;

  UiRenderer();
  virtual ~UiRenderer();
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Reads the atlas (resources 0 and 1); without one the renderer has no sprites (logged).
  void loadData();
  // The same from an open index stream and the loaded mesh tree (tests, fuzzing). Counts,
  // user ids and image numbers are checked: what names nothing is left out and draws
  // nothing.
  void readAtlas(midp::DataInputStream* index, midp::Node* meshes);
  bool isDataLoaded() const { return spriteCount > 0; }
  int32_t getSpriteCount() const { return spriteCount; }
  int32_t getImageCount() const { return static_cast<int32_t>(imageResourceIds.size()); }

  // Attach or detach the texture of every atlas image of the resource. Safe from a
  // scene's loading thread: there the texture is read at once but attached by the next
  // render on the frame's thread, so a render sees an image whole or not at all.
  void loadImage(int32_t resourceId);
  void unloadImage(int32_t resourceId);
  bool isImageLoaded(int32_t resourceId) const;
  int32_t getLoadedImageCount() const;
  // The texture on unit 0 of an image's appearance (null when none or no such image).
  midp::Texture2D* getImageTexture(int32_t image) const;

  void drawSprite(int32_t sprite, float x, float y, float alpha, float scaleX, float scaleY, float angle);
  void drawSpriteRect(int32_t sprite, float x, float y, float width, float height, float alpha, float angle);
  float getSpriteWidth(int32_t sprite) const;
  float getSpriteHeight(int32_t sprite) const;
  // Left, top, right and bottom of the sprite about the point it is drawn at, in screen
  // pixels (y down); an anchor off the centre shows here. Zeros for no such sprite.
  std::array<float, 4> getSpriteExtent(int32_t sprite) const;
  void drawThreeSlice(int32_t left, int32_t middle, int32_t right, float cx, float y, float width,
                      float alpha, float scaleY = 1.0f);
  void drawThreeSliceMirrored(int32_t left, int32_t middle, int32_t right, float cx, float y, float width,
                              float alpha, float scaleY = 1.0f);
  void drawThreeSliceV(int32_t top, int32_t middle, int32_t bottom, float x, float cy, float height,
                       float alpha);
  // Nine sprites from the top-left corner row by row.
  void drawNineSlice(const int32_t sprites[9], float x, float y, float width, float height, float alpha);
  void drawNineSlice(int32_t first, float x, float y, float width, float height, float alpha);

  // Draws what is queued and empties the queue.
  void render(midp::Graphics* g);
  void setGlobalAlpha(float alpha) { globalAlpha = alpha; }
  float getGlobalAlpha() const { return globalAlpha; }
  void setGroupScale(float cx, float cy, float sx, float sy);
  void resetEffects();

  // While held, render draws but keeps the queue, so that a whole frame's quads end up as
  // one static group (the benchmark's baseline); render after release empties it.
  void setHoldQueue(bool hold) { holdQueue = hold; }
  // Watches the queue (tests): every sprite asked for, before any check, and every render.
  struct Recorder {
    virtual ~Recorder() = default;
    virtual void sprite(int32_t id, float x, float y, float alpha, float scaleX, float scaleY) = 0;
    virtual void rendered() = 0;
  };
  void setRecorder(Recorder* r) { recorder = r; }
  int32_t getQueuedCount() const;
  int32_t getPoolSize(int32_t sprite) const;
  float getNextDepth() const { return nextDepth; }
  int32_t getNextLayer() const { return nextLayer; }
  int32_t getScreenWidth() const { return screenWidth; }
  int32_t getScreenHeight() const { return screenHeight; }
  midp::World* getWorld() const { return world.get(); }
  midp::Group* getGroup() const { return group.get(); }

 private:
  struct PendingTexture {
    int32_t resourceId;
    midp::ReferenceCountedPointer<midp::Texture2D> texture;  // null: detach
  };
  void attachTexture(int32_t resourceId, midp::Texture2D* texture);
  void applyPendingTextures();
  void growPool(int32_t sprite);
  void ownAppearances(midp::Node* node);
  void applyQuad(midp::Node* node, float alpha, int32_t layer);
  void queueSlice(int32_t sprite, float x, float y, float sx, float sy, float alpha);

  // Atlas images.
  std::vector<int16_t> imageResourceIds;
  std::vector<int8_t> imageBlendModes;
  std::vector<midp::ReferenceCountedPointer<midp::Appearance>> imageAppearances;
  // Every appearance made from an image's appearance, one per pooled quad.
  std::vector<std::vector<midp::ReferenceCountedPointer<midp::Appearance>>> imageCopies;
  // Sprites.
  int32_t spriteCount = 0;
  std::vector<std::vector<midp::ReferenceCountedPointer<midp::Node>>> quadPools;
  std::vector<int16_t> drawCounts;
  std::vector<std::array<float, 4>> spriteBounds;
  std::vector<int32_t> queuedSprites;  // for the reset after a render

  midp::ReferenceCountedPointer<midp::World> world;
  midp::ReferenceCountedPointer<midp::Group> group;
  midp::ReferenceCountedPointer<midp::Camera> camera;
  midp::ReferenceCountedPointer<midp::PolygonMode> polygonMode;
  midp::ReferenceCountedPointer<midp::Transform> groupTransform;  // reused: no allocation per frame
  midp::ReferenceCountedPointer<midp::CompositingMode> compositingModes[4];
  int32_t viewportX = 0;
  int32_t viewportY = 0;
  int32_t screenWidth = 480;
  int32_t screenHeight = 320;
  bool highResolution = false;
  float nextDepth = -50.0f;
  int32_t nextLayer = 0;
  float globalAlpha = 1.0f;
  bool holdQueue = false;
  Recorder* recorder = nullptr;

  // Texture attachments handed over from loading threads.
  std::thread::id ownerThread;
  mutable std::mutex pendingLock;
  std::vector<PendingTexture> pending;
  std::atomic<bool> hasPending{false};
  std::set<int32_t> loadedImages;  // resource ids asked for and not dropped (under the lock)
};
