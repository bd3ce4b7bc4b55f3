#pragma once
// Resource ids and their files. Every asset of the game is known by a resource id that
// indexes the resource-name table; the loader turns an id (or a file name built at run
// time, such as a content pack's file) into a stream, a 2D image, the objects of a model
// file, its root node, an Image2D or a Texture2D. A file in Documents takes the place of
// the bundle's copy. Nothing is cached: every call opens and parses its file anew.
#include <cstdint>

#include "game/assets/GameInterface.h"
#include "m3g/Loader.h"
#include "runtime/array.h"

namespace midp {

class Image;
class Image2D;
class InputStream;
class Node;
class Object3D;
class String;
class Texture2D;

class ResourceLoader : public GameInterface {
 public:
  static constexpr int32_t kResourceCount = 676;
  static constexpr int32_t kResourceNameSize = 59;

  // A few ids the code names directly.
  enum : int32_t {
    RES_ANIM2D_BIN = 0,
    RES_ANIM2D_M3G = 1,
    RES_ANIM3D_BIN = 2,
    RES_ANIMDATA_BIN = 3,
    RES_COLOR_BIN = 5,
    RES_IMAGE_BIN = 24,
    RES_ZIB_FEMALE = 178,
    RES_ZIB_MALE = 179,
    RES_ZIBSDATA_BIN = 180,
    RES_ZIBSUI_BIN = 181,
    RES_SOUNDEVENTS_BIN = 182,
    RES_FIRST_MUSIC = 583,
    RES_FIRST_SOUND = 595,
  };

  ResourceLoader() = default;
  ~ResourceLoader() override = default;

  // The table record of the id (NUL-terminated ASCII, not copied); null outside the table.
  static const char* getResourceName(int32_t id);

  // An open stream on the file of the id, or null when it is missing (or the id is not in
  // the table). The caller takes the stream over (count 0) and closes it.
  static InputStream* openResource(int32_t id);
  // Documents first, then the bundle's "res" folder; null when in neither.
  static InputStream* openStream(String* name);
  // The one warning of a reader that found its file damaged: the file, what was wrong and
  // the byte where the reading stopped (the readers keep what was whole and run on). The
  // same file and problem are reported once per run.
  static void warnDamaged(const char* fileName, const char* problem, InputStream* in);

  // Decoded PNG (count 0). A missing or undecodable file gives a 0 x 0 image; null only
  // while no platform image is installed.
  Image* loadImage(int32_t id);
  Image* loadImageNamed(String* name);

  // Every root object of the model file in file order, each holding one reference (the
  // array's). An array without storage when the file cannot be opened or is no model file.
  Loader::Objects loadM3G(String* name);
  // Model files this loader has opened (whether or not they read cleanly): how callers
  // that share one load among several users are checked.
  int32_t getModelFileOpenCount() const { return modelFileOpens_; }

  // The file's first object when it is a node / an Image2D, else null (the file's other
  // objects are freed). The result carries one reference that belongs to the caller.
  Node* loadNode(int32_t id);
  Node* loadNodeNamed(String* name);
  Image2D* loadImage2D(int32_t id);
  Image2D* loadImage2DNamed(String* name);
  // A new texture with default settings over the file's first object when that is an
  // Image2D, else null; one reference for the caller. The texture holds the image.
  Texture2D* loadTexture(int32_t id);
  Texture2D* loadTextureNamed(String* name);

 private:
  int32_t modelFileOpens_ = 0;
  static const char kResourceNames[kResourceCount][kResourceNameSize];
};

}  // namespace midp
