// Native images: decoding from streams and bytes, pixels in storage order, texture upload
// (size, mapping, sub-rectangles, read back from real GL) and deferred texture deletion.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "support/TestSupport.h"
#include "host/foundation/Directories.h"
#include "host/gl/Context.h"
#include "host/gl/FrameSink.h"
#include "host/gl/RecordingGL.h"
#include "render/GLES2Device.h"
#include "render/GraphicsCG.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/String.h"

using namespace midp;

namespace nativeimagetest {

// A 3 by 2 PNG, top row first as a viewer shows it:
//   opaque red, half-transparent green (alpha 128), opaque blue
//   opaque white, fully transparent, white at alpha 64
std::vector<unsigned char> samplePng(const std::filesystem::path& dir) {
  host::gl::FrameImage picture;
  picture.width = 3;
  picture.height = 2;
  picture.rgba = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255,
                  255, 255, 255, 255, 0, 0, 0, 0, 255, 255, 255, 64};
  const auto path = dir / "sample.png";
  EXPECT_TRUE(host::gl::writePng(picture, path.string()));
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Premultiplied ARGB of the sample, storage order (bottom row first).
const int32_t kSampleStorage[6] = {
    int32_t(0xFFFFFFFFu), 0, int32_t(0x40404040u),   // bottom row: white, clear, white at 64
    int32_t(0xFFFF0000u), int32_t(0x80008000u), int32_t(0xFF0000FFu),  // top row
};

std::vector<int32_t> allPixels(ImageIPhone& image) {
  std::vector<int32_t> out(size_t(image.getWidth()) * image.getHeight(), 0x12345678);
  image.getRGBRaw(out.data(), 0, image.getWidth(), 0, 0, image.getWidth(), image.getHeight());
  return out;
}


TEST(NativeImage, DecodesFromAStreamPremultipliedBottomRowFirst) {
  testsupport::TempDir dir;
  auto bytes = samplePng(dir.path());
  ASSERT_FALSE(bytes.empty());
  ReferenceCountedPointer<ByteArrayInputStream> stream(
      new ByteArrayInputStream(bytes.data(), int32_t(bytes.size())));
  ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(stream.get()));
  ASSERT_EQ(image->getWidth(), 3);
  ASSERT_EQ(image->getHeight(), 2);
  EXPECT_FALSE(image->isMutable());
  EXPECT_TRUE(image->isDirty());
  EXPECT_EQ(allPixels(*image), std::vector<int32_t>(std::begin(kSampleStorage), std::end(kSampleStorage)));
  EXPECT_EQ(stream->getRefCount(), 1);  // the decoder's reference is gone

  // The array form and a sub-rectangle with a wider scan and an offset.
  array<int32_t> out(8);
  image->getRGB(out, 1, 4, 1, 0, 2, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], int32_t(0x40404040u));
  EXPECT_EQ(out[5], int32_t(0x80008000u));
  EXPECT_EQ(out[6], int32_t(0xFF0000FFu));
  // Rectangles reaching outside the image or the array write nothing out there.
  image->getRGB(out, 6, 3, 1, 1, 5, 5);
  EXPECT_EQ(out[6], int32_t(0x80008000u));
  EXPECT_EQ(out[7], int32_t(0xFF0000FFu));

  // The byte-array constructor decodes the same.
  array<signed char> data(int32_t(bytes.size()));
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<unsigned char*>(data.getData()));
  ReferenceCountedPointer<ImageIPhone> fromBytes(new ImageIPhone(data));
  EXPECT_EQ(allPixels(*fromBytes), allPixels(*image));
}

TEST(NativeImage, UndecodableDataAndBadSizesGiveEmptyImages) {
  const unsigned char junk[] = {0x89, 'P', 'N', 'G', 0, 1, 2, 3};
  ReferenceCountedPointer<ByteArrayInputStream> stream(new ByteArrayInputStream(junk, sizeof junk));
  ReferenceCountedPointer<ImageIPhone> bad(new ImageIPhone(stream.get()));
  EXPECT_EQ(bad->getWidth(), 0);
  EXPECT_EQ(bad->getHeight(), 0);
  ReferenceCountedPointer<ImageIPhone> none(new ImageIPhone(static_cast<InputStream*>(nullptr)));
  EXPECT_EQ(none->getWidth(), 0);
  for (auto [w, h] : {std::pair{0, 5}, {-3, 4}, {100000, 100000}}) {
    ReferenceCountedPointer<ImageIPhone> blank(new ImageIPhone(w, h));
    EXPECT_EQ(blank->getWidth(), 0) << w << "x" << h;
    EXPECT_EQ(blank->getContext(), nullptr);
  }
}

TEST(NativeImage, FactoriesMakeBlankMutableImagesAndNamedImages) {
  ImageIPhone::installPlatform();
  ReferenceCountedPointer<Image> blank(Image::createImage(5, 4));
  ASSERT_TRUE(blank);
  EXPECT_TRUE(blank->isMutable());
  std::vector<int32_t> pixels(20, -1);
  blank->getRGBRaw(pixels.data(), 0, 5, 0, 0, 5, 4);
  EXPECT_EQ(pixels, std::vector<int32_t>(20, 0));
  std::unique_ptr<Graphics> g(blank->getGraphics());
  ASSERT_TRUE(g);
  EXPECT_NE(dynamic_cast<GraphicsCG*>(g.get()), nullptr);

  // Named images: Documents before the bundle's res folder.
  testsupport::TempDir dir;
  const auto saved = host::directoryRoots();
  std::filesystem::create_directories(dir / "bundle" / "res");
  std::filesystem::create_directories(dir / "home" / "Documents");
  auto bytes = samplePng(dir.path());
  {
    std::ofstream(dir / "bundle" / "res" / "icon.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  host::setDirectoryRoots({(dir / "bundle").string(), (dir / "home").string()});
  ReferenceCountedPointer<String> name(String::fromUtf8("icon"));
  ReferenceCountedPointer<Image> named(Image::createImage(name.get()));
  ASSERT_TRUE(named);
  EXPECT_FALSE(named->isMutable());
  EXPECT_EQ(named->getWidth(), 3);
  EXPECT_EQ(named->getHeight(), 2);
  ReferenceCountedPointer<String> missing(String::fromUtf8("nothing-here.png"));
  ReferenceCountedPointer<Image> absent(Image::createImage(missing.get()));
  ASSERT_TRUE(absent);
  EXPECT_EQ(absent->getWidth(), 0);
  host::setDirectoryRoots(saved);
  Image::installPlatform({});
}

// Upload bookkeeping, on the recording GL.
struct RecordedDevice {
  RecordedDevice() : gl(2), device(GLES2Device::create()) {
    registerTextureDeleteDevice(device.get());
    FlushTextureDeletes();
    gl.clear();
  }
  ~RecordedDevice() { registerTextureDeleteDevice(nullptr); }
  host::gl::RecordingGL gl;
  std::unique_ptr<GLES> device;
};

TEST(NativeImage, TexturesArePowerOfTwoAndMapImageRowsDownward) {
  RecordedDevice rec;
  {
    ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(100, 30));
    image->bindTexture();
    EXPECT_EQ(image->getTexBaseX(), 0);
    EXPECT_EQ(image->getTexBaseY(), 30);
    EXPECT_EQ(image->getTexWidth(), 128);
    EXPECT_EQ(image->getTexHeightNeg(), -32);
    EXPECT_FALSE(image->isDirty());
    ASSERT_EQ(rec.gl.count("glTexImage2D"), 1);
    EXPECT_NE(rec.gl.callsTo("glTexImage2D")[0].find("128, 32"), std::string::npos)
        << rec.gl.callsTo("glTexImage2D")[0];
    EXPECT_EQ(rec.gl.count("glTexSubImage2D"), 1);

    // Bound again while clean: no upload. A Graphics marks it dirty: the next bind uploads.
    rec.gl.clear();
    image->bindTexture();
    EXPECT_EQ(rec.gl.count("glTexSubImage2D"), 0);
    EXPECT_EQ(rec.gl.count("glBindTexture"), 1);
    ImageIPhone::installPlatform();
    delete image->getGraphics();
    Image::installPlatform({});
    EXPECT_TRUE(image->isDirty());
    image->bindTexture();
    EXPECT_EQ(rec.gl.count("glTexSubImage2D"), 1);
    EXPECT_EQ(rec.gl.count("glTexImage2D"), 0);  // allocated once, updated in place

    // A small rectangle goes up alone, at its storage rows; one as wide as the image sends
    // the whole image.
    rec.gl.clear();
    image->uploadTexture(2, 3, 10, 5);
    image->uploadTexture(0, 3, 100, 5);
    const auto subs = rec.gl.callsTo("glTexSubImage2D");
    ASSERT_EQ(subs.size(), 2u);
    EXPECT_NE(subs[0].find("(3553, 0, 2, 22, 10, 5,"), std::string::npos) << subs[0];
    EXPECT_NE(subs[1].find("(3553, 0, 0, 0, 100, 30,"), std::string::npos) << subs[1];
  }
  {
    ReferenceCountedPointer<ImageIPhone> wide(new ImageIPhone(3000, 2));
    wide->bindTexture();
    EXPECT_EQ(wide->getTexWidth(), 3000);
    EXPECT_EQ(wide->getTexHeightNeg(), -2);
  }
  EXPECT_EQ(ImageIPhone::textureSize(1), 1);
  EXPECT_EQ(ImageIPhone::textureSize(2048), 2048);
  EXPECT_EQ(ImageIPhone::textureSize(2049), 2049);
  FlushTextureDeletes();
}

TEST(NativeImage, ATextureIsDeletedAtTheFlushAfterItsImageGoes) {
  RecordedDevice rec;
  uint32_t name = 0;
  {
    ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(8, 8));
    image->bindTexture();
    name = image->getTextureName();
    ASSERT_NE(name, 0u);
    rec.gl.clear();
  }
  EXPECT_EQ(PendingTextureDeletes(), 1);
  EXPECT_EQ(rec.gl.count("glDeleteTextures"), 0);  // not where the image dies
  { ReferenceCountedPointer<ImageIPhone> neverUploaded(new ImageIPhone(8, 8)); }
  EXPECT_EQ(PendingTextureDeletes(), 1);  // an image without a texture queues nothing
  FlushTextureDeletes();
  EXPECT_EQ(PendingTextureDeletes(), 0);
  EXPECT_EQ(rec.gl.callsTo("glDeleteTextures"),
            std::vector<std::string>{"glDeleteTextures(1, [" + std::to_string(name) + "])"});
}

TEST(NativeImage, ImagesMayDieOnSeveralThreadsAtOnce) {
  RecordedDevice rec;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (uint32_t i = 1; i <= 30; ++i) QueueTextureDelete(uint32_t(t) * 100 + i);
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(PendingTextureDeletes(), 120);
  FlushTextureDeletes();
  EXPECT_EQ(rec.gl.count("glDeleteTextures"), 120);
}

// A PNG decoded from a stream, drawn into, uploaded to a real GL texture and read back.
TEST(NativeImage, UploadedPixelsArePremultipliedWithTheBottomRowFirst) {
  auto context = host::gl::Context::create(2);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  std::unique_ptr<GLES2Device> device(GLES2Device::create());
  registerTextureDeleteDevice(device.get());
  FlushTextureDeletes();

  testsupport::TempDir dir;
  auto bytes = samplePng(dir.path());
  ReferenceCountedPointer<ByteArrayInputStream> stream(
      new ByteArrayInputStream(bytes.data(), int32_t(bytes.size())));
  ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(stream.get()));
  ASSERT_EQ(image->getWidth(), 3);
  {
    // Draw over the top-left pixel (image coordinates) in opaque yellow.
    std::unique_ptr<GraphicsCG> g(GraphicsCG::create(image.get()));
    ASSERT_TRUE(g);
    g->setColor(0xFFFF00);
    g->fillRect(0, 0, 1, 1);
  }
  image->invalidate();
  image->bindTexture();
  ASSERT_NE(image->getTextureName(), 0u);

  const auto& gl = host::gl::api();
  GLuint fb = 0;
  gl.glGenFramebuffers(1, &fb);
  gl.glBindFramebuffer(GL_FRAMEBUFFER, fb);
  gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, image->getTextureName(), 0);
  ASSERT_EQ(gl.glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
  uint8_t back[2 * 3 * 4] = {};
  gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.glReadPixels(0, 0, 3, 2, GL_RGBA, GL_UNSIGNED_BYTE, back);
  const uint8_t expected[2 * 3 * 4] = {
      255, 255, 255, 255, 0, 0, 0, 0, 64, 64, 64, 64,      // GL row 0: the image's bottom row
      255, 255, 0, 255, 0, 128, 0, 128, 0, 0, 255, 255,    // top row, yellow drawn at (0, 0)
  };
  EXPECT_EQ(std::vector<uint8_t>(back, back + sizeof back), std::vector<uint8_t>(expected, expected + sizeof expected));
  gl.glBindFramebuffer(GL_FRAMEBUFFER, 0);
  gl.glDeleteFramebuffers(1, &fb);

  // The image goes: its texture waits for the flush, then GL no longer knows it.
  const GLuint name = image->getTextureName();
  image = nullptr;
  EXPECT_TRUE(gl.glIsTexture(name));
  EXPECT_EQ(PendingTextureDeletes(), 1);
  FlushTextureDeletes();
  EXPECT_FALSE(gl.glIsTexture(name));
  registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

}  // namespace nativeimagetest
