#include "game/ui/UiRenderer.h"

#include "host/foundation/Log.h"

void UiRenderer::loadData() {
  // The atlas ("anim2d.bin" with its meshes) is read by the widget toolkit's renderer.
  ZLOG_INFO("UiRenderer: no UI sprite atlas loaded; sprites draw nothing");
  spriteCount = 0;
  spriteWidths.clear();
}

void UiRenderer::loadImage(int32_t resourceId) { loadedImages.insert(resourceId); }

void UiRenderer::unloadImage(int32_t resourceId) { loadedImages.erase(resourceId); }

void UiRenderer::drawSprite(int32_t sprite, int32_t x, int32_t y, int32_t alpha, int32_t scaleX,
                            int32_t scaleY, int32_t rotation) {
  queue.push_back({sprite, x, y, alpha, scaleX, scaleY, rotation});
}

int32_t UiRenderer::getSpriteWidth(int32_t sprite) const {
  if (sprite < 0 || sprite >= static_cast<int32_t>(spriteWidths.size())) return 0;
  return spriteWidths[static_cast<size_t>(sprite)];
}

void UiRenderer::render(midp::Graphics* /*g*/) {
  // Without atlas meshes nothing is drawn; the queue is emptied as after a real pass.
  queue.clear();
}
