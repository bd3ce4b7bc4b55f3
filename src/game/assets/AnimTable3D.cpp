/*
 * Reads the animation table into three parallel lists, indexed by animation id: first keyframe,
 * last keyframe and events. load opens the resource and passes it to read, which replaces whatever
 * was held before. The getters check an id against the length of the first list alone, so the
 * three must stay equally long.
 */
#include "game/assets/AnimTable3D.h"

#include "game/assets/ResourceLoader.h"
#include "runtime/DataInputStream.h"
#include "runtime/ReferenceCountedPointer.h"

namespace midp {

int32_t AnimTable3D::load(ResourceLoader* /*loader*/) {
  ReferenceCountedPointer<InputStream> in(ResourceLoader::openResource(kResource));
  if (in) {
    // Damaged data only brings a warning; the stream is closed and the answer is 1 either way.
    if (!read(in.get()))
      ResourceLoader::warnDamaged(ResourceLoader::getResourceName(kResource),
                                  "negative count or entries past the data; the whole entries are kept",
                                  in.get());
    in->close();
  }
  return 1;
}

bool AnimTable3D::read(InputStream* in) {
  startFrames_.clear();
  endFrames_.clear();
  events_.clear();
  if (!in) return false;
  DataInputStream data(in);
  const int32_t count = data.readShort();
  if (data.isEOF() || count < 0) return false;
  for (int32_t i = 0; i < count; ++i) {
    const int16_t start = data.readShort();
    const int16_t end = data.readShort();
    const int32_t n = data.readShort();
    if (data.isEOF()) return false;
    std::vector<Event> events;
    // A negative event count skips this loop, so the entry is kept with no events.
    for (int32_t e = 0; e < n; ++e) {
      Event event{};
      event.a = data.readShort();
      event.b = data.readShort();
      event.c = data.readByte();
      // A count past the data ends the table here rather than growing an empty list.
      if (data.isEOF()) return false;
      events.push_back(event);
    }
    // The lists grow together, and only once a record is whole: if the data ends inside the third
    // of three records, two entries remain and read answers false.
    startFrames_.push_back(start);
    endFrames_.push_back(end);
    events_.push_back(std::move(events));
  }
  return true;
}

int32_t AnimTable3D::getStartFrame(int32_t id) const {
  return id >= 0 && id < getCount() ? startFrames_[static_cast<size_t>(id)] : 0;
}

int32_t AnimTable3D::getEndFrame(int32_t id) const {
  return id >= 0 && id < getCount() ? endFrames_[static_cast<size_t>(id)] : 0;
}

int32_t AnimTable3D::getEventCount(int32_t id) const {
  return id >= 0 && id < getCount() ? static_cast<int32_t>(events_[static_cast<size_t>(id)].size()) : 0;
}

}  // namespace midp
