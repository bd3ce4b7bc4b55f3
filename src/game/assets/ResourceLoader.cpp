/*
 * Turns resource ids or file names into streams, images and model objects. An id first becomes a
 * new String, then takes the same path as a given name: openStream finds the file, a decoder or
 * the model loader reads it, and the stream is closed. Node, Image2D and texture loads go through
 * loadM3G and keep just the first object. Names may arrive with count 0, since each step holds its
 * name while it works.
 */
#include "game/assets/ResourceLoader.h"

#include <mutex>
#include <set>
#include <string>

#include "host/foundation/Log.h"
#include "m3g/Image2D.h"
#include "m3g/Node.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "runtime/Image.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {
namespace {

// A new String of the id's name, or null outside the table.
String* resourceNameString(int32_t id) {
  const char* name = ResourceLoader::getResourceName(id);
  return name ? new String(name) : nullptr;
}

// The file's first object when `accept` takes it, with one reference added for the
// caller; the list's references are dropped last to first, freeing what the result does
// not reach.
template <class T>
T* firstObjectAs(ResourceLoader& loader, String* name, T* (*accept)(Object3D*)) {
  Loader::Objects objects = loader.loadM3G(name);
  T* result = nullptr;
  if (objects.length > 0) result = accept(objects[0].get());
  // The reference must be added before the list is emptied; otherwise clearing slot 0 could free
  // the result.
  addReference(result);
  for (int32_t i = objects.length - 1; i >= 0; --i) objects[i] = nullptr;
  objects.releaseData();
  return result;
}

}  // namespace

const char* ResourceLoader::getResourceName(int32_t id) {
  if (id < 0 || id >= kResourceCount) return nullptr;
  return kResourceNames[id];
}

void ResourceLoader::warnDamaged(const char* fileName, const char* problem, InputStream* in) {
  // A file read again (a language change, a content pack's texts) is reported once.
  static std::mutex warnedLock;
  static std::set<std::string> warned;
  {
    std::lock_guard<std::mutex> hold(warnedLock);
    // A second insert of the same pair fails and ends the call. The lock covers just this set, so
    // logging happens outside it.
    if (!warned.insert(std::string(fileName) + '\n' + problem).second) return;
  }
  // Position -1 stands for no stream and selects the message without a byte offset.
  const int32_t at = in ? in->tell() : -1;
  const int32_t size = in ? in->length() : 0;
  if (at >= 0 && size > 0)
    ZLOG_WARN("%s: %s (reading stopped at byte %d of %d)", fileName, problem, at, size);
  else if (at >= 0)
    ZLOG_WARN("%s: %s (reading stopped at byte %d)", fileName, problem, at);
  else
    ZLOG_WARN("%s: %s", fileName, problem);
}

InputStream* ResourceLoader::openResource(int32_t id) {
  String* name = resourceNameString(id);
  if (!name) return nullptr;
  return openStream(name);
}

InputStream* ResourceLoader::openStream(String* name) {
  // Takes a reference and drops it on return, which frees a name passed with count 0. A caller
  // that needs the name afterwards must hold its own reference.
  ReferenceCountedPointer<String> held(name);
  if (!name) return nullptr;
  return OpenResourceStream(name);
}

Image* ResourceLoader::loadImage(int32_t id) { return loadImageNamed(resourceNameString(id)); }

Image* ResourceLoader::loadImageNamed(String* name) {
  ReferenceCountedPointer<String> held(name);
  ReferenceCountedPointer<InputStream> in(openStream(name));
  Image* image = in ? Image::createImage(in.get()) : nullptr;
  if (in) in->close();
  // An unopened file and a failed decode both leave image null, so this one fallback serves both.
  if (!image) image = Image::createImage(0, 0);
  return image;
}

Loader::Objects ResourceLoader::loadM3G(String* name) {
  ReferenceCountedPointer<String> held(name);
  ReferenceCountedPointer<InputStream> in(openStream(name));
  if (!in) return Loader::Objects();
  // Counted after the open and before the parse: a missing file does not count, a damaged one
  // does.
  ++modelFileOpens_;
  Loader::Objects objects = Loader::load(in.get());
  in->close();
  return objects;
}

Node* ResourceLoader::loadNode(int32_t id) { return loadNodeNamed(resourceNameString(id)); }

Node* ResourceLoader::loadNodeNamed(String* name) { return firstObjectAs<Node>(*this, name, &Node::cast); }

Image2D* ResourceLoader::loadImage2D(int32_t id) { return loadImage2DNamed(resourceNameString(id)); }

Image2D* ResourceLoader::loadImage2DNamed(String* name) {
  return firstObjectAs<Image2D>(*this, name, &Image2D::cast);
}

Texture2D* ResourceLoader::loadTexture(int32_t id) { return loadTextureNamed(resourceNameString(id)); }

Texture2D* ResourceLoader::loadTextureNamed(String* name) {
  Image2D* image = loadImage2DNamed(name);
  if (!image) return nullptr;
  auto* texture = new Texture2D(image);
  addReference(texture);
  // Gives back the reference loadImage2DNamed added for its caller; from here the image lives
  // through the texture.
  releaseReference(image);
  return texture;
}

}  // namespace midp
