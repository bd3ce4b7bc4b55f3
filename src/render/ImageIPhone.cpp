#include "render/ImageIPhone.h"

#include "host/foundation/Log.h"
#include "render/GLES.h"

namespace midp {

namespace {

constexpr int32_t kTextureDeleteCapacity = 128;
uint32_t gTextureDeleteQueue[kTextureDeleteCapacity];
int32_t gTextureDeleteCount = 0;
GLES* gTextureDeleteDevice = nullptr;

}  // namespace

void registerTextureDeleteDevice(GLES* device) { gTextureDeleteDevice = device; }

void QueueTextureDelete(uint32_t name) {
  if (gTextureDeleteCount >= kTextureDeleteCapacity) {
    ZLOG_WARN("texture delete queue full: texture %u dropped", name);
    return;
  }
  gTextureDeleteQueue[gTextureDeleteCount++] = name;
}

void FlushTextureDeletes() {
  const int32_t n = gTextureDeleteCount;
  for (int32_t i = n - 1; i >= 0; --i) {
    const GLuint name = gTextureDeleteQueue[i];
    gTextureDeleteQueue[i] = 0;
    if (name != 0 && gTextureDeleteDevice) gTextureDeleteDevice->deleteTextures(1, &name);
  }
  for (int32_t i = n; i < kTextureDeleteCapacity; ++i) {
    gTextureDeleteQueue[i - n] = gTextureDeleteQueue[i];
    gTextureDeleteQueue[i] = 0;
  }
  gTextureDeleteCount -= n;
}

int32_t PendingTextureDeletes() { return gTextureDeleteCount; }

}  // namespace midp
