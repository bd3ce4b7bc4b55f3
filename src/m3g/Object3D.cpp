/*
 * Runs the type-independent operations of scene objects as fixed sequences around virtual hooks.
 * animate lets animateReferences go first, then samples the object's own tracks into
 * updateProperty and ends with applyAnimatedProperties; find and duplicate lean in the same way on
 * findReferenced, getClass and copyInto. The track list behind them does not exist until the first
 * track is added, so the loops are bounded by getAnimationTrackCount, which gives 0 until then.
 */
#include "m3g/Object3D.h"

#include <bit>

#include "m3g/Animation.h"

namespace midp {

Object3D::Object3D() = default;
Object3D::~Object3D() = default;

Class* Object3D::getClass() { return new NamedClass("javax.microedition.m3g.Object3D"); }

void Object3D::updateProperty(int32_t, const array<float>&) {}
void Object3D::updatePropertyFixed(int32_t, const array<int32_t>&) {}
void Object3D::applyAnimatedProperties(int32_t) {}

// Tracks are shared, not cloned: the duplicate's list receives the same track pointers in the same
// order, after whatever it already holds.
void Object3D::copyInto(Object3D* duplicate) {
  if (!duplicate || duplicate == this) return;
  duplicate->setUserID(userID_);
  for (int32_t i = 0; i < getAnimationTrackCount(); ++i) duplicate->addAnimationTrack(tracks_->elementAt(i));
}

void Object3D::findReferenced(FindContext& search) {
  // Walks from the last track to the first and ends at the first hit, so of two matching tracks
  // the later one is found.
  for (int32_t i = getAnimationTrackCount() - 1; i >= 0 && !search.found; --i) {
    if (AnimationTrack* t = tracks_->elementAt(i)) search.found = t->find(search.userID);
  }
}

int32_t Object3D::animateReferences(int32_t worldTime) {
  int32_t validity = kValidForever;
  for (int32_t i = getAnimationTrackCount() - 1; i >= 0; --i) {
    AnimationTrack* t = tracks_->elementAt(i);
    if (!t) continue;
    const int32_t v = t->animate(worldTime);
    if (v < validity) validity = v;
  }
  return validity;
}

void Object3D::putReference(const array<ReferenceCountedPointer<Object3D>>& out, int32_t index,
                            Object3D* obj) {
  if (index >= 0 && index < out.length) out[index] = obj;
}

int32_t Object3D::putTracks(const array<ReferenceCountedPointer<Object3D>>& out) {
  int32_t n = 0;
  // n advances even when out is full, so the result is the full count: with 3 tracks and room for
  // 2, two are stored and 3 is returned.
  for (int32_t i = 0; i < getAnimationTrackCount(); ++i) putReference(out, n++, tracks_->elementAt(i));
  return n;
}

int32_t Object3D::getReferences(const array<ReferenceCountedPointer<Object3D>>& out) {
  return putTracks(out);
}

void Object3D::addAnimationTrack(AnimationTrack* track) {
  if (!tracks_) tracks_ = new VectorSE<AnimationTrack>();
  tracks_->addElement(track);
}

AnimationTrack* Object3D::getAnimationTrack(int32_t index) const {
  if (index < 0 || index >= getAnimationTrackCount()) return nullptr;
  return tracks_->elementAt(index);
}

int32_t Object3D::animate(int32_t worldTime) {
  // The base version also counts the tracks that the loop below skips, so a track without a
  // controller can still shorten the validity.
  const int32_t validity = animateReferences(worldTime);
  for (int32_t i = getAnimationTrackCount() - 1; i >= 0; --i) {
    AnimationTrack* track = tracks_->elementAt(i);
    if (!track) continue;
    AnimationController* controller = track->getController();
    if (!controller) continue;
    // Every weight of magnitude below 2^-63 (both zeros included) disables the track;
    // negative, infinite and NaN weights do not.
    if ((std::bit_cast<uint32_t>(controller->getWeight()) & 0x60000000u) == 0) continue;
    updateProperty(track->getPropertyID(), track->sample(worldTime));
  }
  applyAnimatedProperties(worldTime);
  return validity;
}

Object3D* Object3D::find(int32_t userID) {
  if (userID_ == userID) return this;
  FindContext search{userID, nullptr};
  findReferenced(search);
  return search.found;
}

Object3D* Object3D::duplicate() {
  ReferenceCountedPointer<Class> cls(getClass());
  if (!cls) return nullptr;
  // Classes whose descriptor makes no instance (or something that is not a scene
  // object) cannot be duplicated: the answer is null, never a copy into nothing.
  Object* instance = cls->newInstance();
  Object3D* copy = dynamic_cast<Object3D*>(instance);
  if (!copy) {
    if (instance) {
      // The rejected instance has no owner yet; taking a reference and dropping it brings the
      // count back to zero, which disposes of it.
      addReference(instance);
      releaseReference(instance);
    }
    return nullptr;
  }
  copyInto(copy);
  return copy;
}

}  // namespace midp
