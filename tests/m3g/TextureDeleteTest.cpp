// Texture names of dying images wait in the deferred queue until the flush, which deletes
// them through the registered GL device.
#include <gtest/gtest.h>

#include <memory>

#include "M3GTestUtil.h"
#include "host/gl/RecordingGL.h"
#include "m3g/Image2D.h"
#include "render/GLES2Device.h"
#include "render/ImageIPhone.h"

using namespace midp;

namespace {

void queueRecordName(TextureRecord* record) {
  const uint32_t name = record->name;
  record->name = 0;
  if (name != 0) QueueTextureDelete(name);
}

}  // namespace

TEST(TextureDeletes, QueuedNamesAreDeletedAtTheFlush) {
  host::gl::RecordingGL gl(2);
  std::unique_ptr<GLES> device(GLES2Device::create());
  registerTextureDeleteDevice(device.get());
  FlushTextureDeletes();
  gl.clear();

  {
    auto image = m3gtest::make<Image2D>();
    image->getTextureRecord()->name = 5;
    image->getTextureRecord()->releaseHook = queueRecordName;
  }
  QueueTextureDelete(0);  // no texture: skipped at the flush
  QueueTextureDelete(9);
  EXPECT_EQ(PendingTextureDeletes(), 3);
  EXPECT_EQ(gl.count("glDeleteTextures"), 0);  // nothing is deleted where the image dies
  FlushTextureDeletes();
  EXPECT_EQ(PendingTextureDeletes(), 0);
  ASSERT_EQ(gl.count("glDeleteTextures"), 2);
  EXPECT_EQ(gl.callsTo("glDeleteTextures")[0], "glDeleteTextures(1, [9])");  // last queued first
  EXPECT_EQ(gl.callsTo("glDeleteTextures")[1], "glDeleteTextures(1, [5])");

  // A full queue drops further names instead of writing past its end.
  for (uint32_t i = 1; i <= 130; ++i) QueueTextureDelete(i);
  EXPECT_EQ(PendingTextureDeletes(), 128);
  gl.clear();
  FlushTextureDeletes();
  EXPECT_EQ(gl.count("glDeleteTextures"), 128);
  registerTextureDeleteDevice(nullptr);
}
