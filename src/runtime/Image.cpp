/*
 * Passes image creation and drawing access to the installed platform functions. Each call works on
 * its own copy of the function table, and a missing function yields null.
 */
#include "runtime/Image.h"

#include <mutex>

#include "runtime/Graphics.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {
namespace {
std::mutex gImagePlatformMutex;
Image::Platform gImagePlatform;

// Copying under the lock keeps the four pointers from one installation together. The lock is
// released before a factory runs, so a factory may itself create images without deadlock.
Image::Platform imagePlatform() {
  std::lock_guard<std::mutex> lock(gImagePlatformMutex);
  return gImagePlatform;
}
}  // namespace

Class* Image::getClass() { return new NamedClass("javax.microedition.lcdui.Image"); }

void Image::installPlatform(const Platform& platform) {
  std::lock_guard<std::mutex> lock(gImagePlatformMutex);
  gImagePlatform = platform;
}

Image* Image::createImage(InputStream* png) {
  auto p = imagePlatform();
  return p.createImageFromData ? p.createImageFromData(png) : nullptr;
}

Image* Image::createImage(int32_t width, int32_t height) {
  auto p = imagePlatform();
  return p.createBlankImage ? p.createBlankImage(width, height) : nullptr;
}

Image* Image::createImage(String* name) {
  auto p = imagePlatform();
  return p.createImageFromResource ? p.createImageFromResource(name) : nullptr;
}

Graphics* Image::getGraphics() {
  // An immutable image is refused before the platform is asked.
  if (!mutable_) return nullptr;
  auto p = imagePlatform();
  return p.getGraphicsNative ? p.getGraphicsNative(this) : nullptr;
}

}  // namespace midp
