#pragma once
// Draws the 2D user interface as textured quads from the UI sprite atlas. This form keeps
// the draw queue and the attached atlas textures; the atlas meshes join with the widget
// toolkit.
#include <cstdint>
#include <set>
#include <vector>

namespace midp {
class Graphics;
}

class UiRenderer {
 public:
  struct QueuedSprite {
    int32_t sprite;
    int32_t x;
    int32_t y;
    int32_t alpha;  // 16.16
    int32_t scaleX;
    int32_t scaleY;
    int32_t rotation;
  };

  UiRenderer() = default;
  virtual ~UiRenderer() = default;
  UiRenderer(const UiRenderer&) = delete;
  UiRenderer& operator=(const UiRenderer&) = delete;

  // Reads the UI sprite atlas; without one the renderer has no sprites (logged).
  void loadData();
  bool isDataLoaded() const { return spriteCount > 0; }
  // Attach and detach the texture of a UI atlas resource.
  void loadImage(int32_t resourceId);
  void unloadImage(int32_t resourceId);
  bool isImageLoaded(int32_t resourceId) const { return loadedImages.count(resourceId) != 0; }
  int32_t getLoadedImageCount() const { return static_cast<int32_t>(loadedImages.size()); }

  void drawSprite(int32_t sprite, int32_t x, int32_t y, int32_t alpha, int32_t scaleX, int32_t scaleY,
                  int32_t rotation);
  // 0 for a sprite the atlas does not have.
  int32_t getSpriteWidth(int32_t sprite) const;
  int32_t getQueuedCount() const { return static_cast<int32_t>(queue.size()); }
  // Draws what is queued and empties the queue.
  void render(midp::Graphics* g);

 private:
  int32_t spriteCount = 0;
  std::vector<int16_t> spriteWidths;
  std::set<int32_t> loadedImages;
  std::vector<QueuedSprite> queue;
};
