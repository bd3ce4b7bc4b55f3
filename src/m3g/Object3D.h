#pragma once
// Root of the scene-graph object model: user ids, animation tracks and the generic
// operations (animate, find, enumerate, duplicate) that work without knowing types.
#include <cstdint>

#include "runtime/Object.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/VectorSE.h"
#include "runtime/array.h"

namespace midp {

class AnimationTrack;
class Object3D;

// Search record of Object3D::find: the user id sought and the object found.
struct FindContext {
  int32_t userID;
  Object3D* found;
};

class Object3D : public Object {
 public:
  // Object types as stored in model files (IndexBuffer has its own 27).
  enum : int32_t {
    TYPE_ANIMATION_CONTROLLER = 1,
    TYPE_ANIMATION_TRACK = 2,
    TYPE_APPEARANCE = 3,
    TYPE_BACKGROUND = 4,
    TYPE_CAMERA = 5,
    TYPE_COMPOSITING_MODE = 6,
    TYPE_FOG = 7,
    TYPE_POLYGON_MODE = 8,
    TYPE_GROUP = 9,
    TYPE_IMAGE2D = 10,
    TYPE_TRIANGLE_STRIP_ARRAY = 11,
    TYPE_MESH = 14,
    TYPE_SKINNED_MESH = 16,
    TYPE_TEXTURE2D = 17,
    TYPE_KEYFRAME_SEQUENCE = 19,
    TYPE_VERTEX_ARRAY = 20,
    TYPE_VERTEX_BUFFER = 21,
    TYPE_WORLD = 22,
    TYPE_INDEX_BUFFER = 27,
  };

  Object3D();
  ~Object3D() override;

  // The shared descriptor of classes that cannot be duplicated: it makes no instance.
  Class* getClass() override;

  // Generic operations, in this order after those of Object.
  virtual void updateProperty(int32_t property, const array<float>& values);
  virtual void updatePropertyFixed(int32_t property, const array<int32_t>& values);
  virtual void applyAnimatedProperties(int32_t worldTime);
  virtual void copyInto(Object3D* duplicate);
  virtual void findReferenced(FindContext& search);
  virtual int32_t animateReferences(int32_t worldTime);
  // How many objects this one references; writes them into out when it has storage.
  virtual int32_t getReferences(const array<ReferenceCountedPointer<Object3D>>& out);
  virtual int32_t getType() = 0;

  int32_t getUserID() const { return userID_; }
  void setUserID(int32_t id) { userID_ = id; }

  // Appends a track and takes a reference on it; nothing is tested.
  void addAnimationTrack(AnimationTrack* track);
  int32_t getAnimationTrackCount() const { return tracks_ ? tracks_->size() : 0; }
  // Null for an index outside the list.
  AnimationTrack* getAnimationTrack(int32_t index) const;

  // Applies every weighted track at worldTime (ms); returns the validity in ms.
  int32_t animate(int32_t worldTime);
  // This object when its user id matches, else the first match below it, else null.
  Object3D* find(int32_t userID);
  // A new object of the same class (count 0) holding a copy of this one's state, or
  // null when the class makes no instances.
  Object3D* duplicate();

  static constexpr int32_t kValidForever = 0x7FFFFFFF;

 protected:
  // Writes the base references (the tracks) into out from index 0; returns their count.
  int32_t putTracks(const array<ReferenceCountedPointer<Object3D>>& out);
  // Stores obj at out[index] when out has room; always advances the count.
  static void putReference(const array<ReferenceCountedPointer<Object3D>>& out, int32_t index, Object3D* obj);

 private:
  int32_t userID_ = 0;
  // Created by the first addAnimationTrack.
  ReferenceCountedPointer<VectorSE<AnimationTrack>> tracks_;
};

}  // namespace midp
