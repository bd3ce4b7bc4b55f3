#pragma once
// Native images: for now the deferred deletion of GL textures. Textures are not deleted
// where their owner dies (an image may die on a loading thread, or in the middle of a
// draw) but queued, and the queue is flushed where the GL context is current: once per
// frame before the screen paints, and whenever a 3D renderer binds its target.
#include <cstdint>

class GLES;

namespace midp {

// The device through which FlushTextureDeletes deletes; the GL view registers it when it
// creates its context.
void registerTextureDeleteDevice(GLES* device);
// Queues a texture name for deletion. The queue holds 128 names; a name that finds it
// full is dropped with a log line (the texture leaks rather than anything being overrun).
void QueueTextureDelete(uint32_t name);
// Deletes every queued name through the registered device (names queued without a device
// are dropped) and empties the queue.
void FlushTextureDeletes();
// Names waiting in the queue.
int32_t PendingTextureDeletes();

}  // namespace midp
