#include "game/assets/AnimData2D.h"

#include "game/assets/ResourceLoader.h"
#include "runtime/DataInputStream.h"
#include "runtime/Graphics.h"
#include "runtime/InputStream.h"
#include "runtime/System.h"

namespace midp {

namespace {

// Operand slots of each opcode in the command data; opcode 9 and those above 12 have none.
int32_t anim2dSlots(int32_t opcode) {
  switch (opcode) {
    case AnimData2D::OP_IMAGE:
    case AnimData2D::OP_IMAGE_MIRRORED:
      return 3;
    case AnimData2D::OP_CLIP:
    case AnimData2D::OP_UNUSED:
    case AnimData2D::OP_RECT:
    case AnimData2D::OP_FILL_RECT:
    case AnimData2D::OP_ELLIPSE:
    case AnimData2D::OP_FILL_ELLIPSE:
    case AnimData2D::OP_LINE:
    case AnimData2D::OP_TRIANGLE:
      return 4;
    case AnimData2D::OP_MARKER:
      return 2;
    case AnimData2D::OP_COLOR:
      return 1;
    default:
      return 0;
  }
}

AnimData2D* gAnimData2D = nullptr;

}  // namespace

AnimData2D::AnimData2D() { gAnimData2D = this; }

AnimData2D::~AnimData2D() {
  if (gAnimData2D == this) gAnimData2D = nullptr;
}

AnimData2D* AnimData2D::getInstance() { return gAnimData2D; }

void AnimData2D::init() {
  t_ = Tables{};
  images_.removeAllElements();
  currentImageList_ = 0;
}

namespace {

// Opens the resource, hands it to the reader and closes it; a reader that answers false
// found the file damaged and gets its one warning line.
template <class Read>
int32_t anim2dLoadResource(int32_t id, const char* problem, Read read) {
  ReferenceCountedPointer<InputStream> in(ResourceLoader::openResource(id));
  if (in) {
    if (!read(in.get())) ResourceLoader::warnDamaged(ResourceLoader::getResourceName(id), problem, in.get());
    in->close();
  }
  return 1;
}

}  // namespace

int32_t AnimData2D::loadColors(ResourceLoader* /*loader*/) {
  return anim2dLoadResource(kColorsResource, "palette cut short",
                            [this](InputStream* in) { return readColors(in); });
}

int32_t AnimData2D::loadAnimations(ResourceLoader* /*loader*/) {
  return anim2dLoadResource(kAnimationsResource,
                            "counts past the data or the tables; the whole animations are kept",
                            [this](InputStream* in) { return readAnimations(in); });
}

int32_t AnimData2D::loadImages(ResourceLoader* /*loader*/) {
  // The image table has no entries: the file is opened and released unread. Bytes in it
  // are not a table this game knows.
  return anim2dLoadResource(kImagesResource, "bytes where the image table holds none; ignored",
                            [](InputStream* in) { return in->read() < 0; });
}

bool AnimData2D::readColors(InputStream* in) {
  if (!in) return false;
  DataInputStream data(in);
  unsigned char bytes[kPaletteSize * 3] = {};
  data.readRaw(bytes, kPaletteSize * 3);
  for (int32_t i = 0; i < kPaletteSize * 3; ++i) t_.palette[i] = static_cast<int8_t>(bytes[i]);
  return !data.isEOF();
}

bool AnimData2D::readAnimations(InputStream* in) {
  if (!in) return false;
  DataInputStream data(in);
  int32_t f = 0;  // next frame
  int32_t p = 0;  // next command slot
  for (int32_t a = 0; a < kAnimationCount; ++a) {
    const int32_t frames = data.readUnsignedByte();
    t_.firstFrame[a] = static_cast<int16_t>(f);
    t_.frameCounts[a] = 0;
    if (data.isEOF() || frames > 127 || f + frames > kFrameCapacity) return false;
    for (int32_t i = 0; i < frames; ++i) {
      const int16_t duration = data.readShort();
      const int32_t commands = data.readUnsignedByte();
      if (data.isEOF() || commands > 127) return false;
      const int32_t start = p;
      for (int32_t c = 0; c < commands; ++c) {
        const int32_t opcode = data.readUnsignedByte();
        const int32_t slots = anim2dSlots(opcode);
        if (data.isEOF() || p + 1 + slots > kCommandCapacity) return false;
        int16_t operands[4] = {};
        if (opcode == OP_IMAGE || opcode == OP_IMAGE_MIRRORED) {
          // The file puts the image entry first; the command data keeps it last.
          operands[2] = data.readShort();
          operands[0] = data.readShort();
          operands[1] = data.readShort();
        } else if (opcode == OP_COLOR) {
          operands[0] = static_cast<int16_t>(data.readUnsignedByte());
        } else {
          for (int32_t k = 0; k < slots; ++k) operands[k] = data.readShort();
        }
        if (data.isEOF()) return false;
        t_.commands[p] = static_cast<int16_t>(opcode);
        for (int32_t k = 0; k < slots; ++k) t_.commands[p + 1 + k] = operands[k];
        p += 1 + slots;
      }
      t_.frameDurations[f] = duration;
      t_.commandCounts[f] = static_cast<int8_t>(commands);
      t_.commandStarts[f] = start;
      ++f;
      // Counted only once whole, so a short file leaves only complete frames.
      t_.frameCounts[a] = static_cast<int8_t>(i + 1);
    }
  }
  return true;
}

int32_t AnimData2D::getFrameCount(int32_t id) const {
  id &= ~kMirrored;
  if (id < 0 || id >= kAnimationCount) return -1;
  return t_.frameCounts[id];
}

int32_t AnimData2D::frameIndex(int32_t id, int32_t frame) const {
  const int32_t count = getFrameCount(id);
  if (count < 0 || frame < 0 || frame >= count) return -1;
  return t_.firstFrame[id & ~kMirrored] + frame;
}

int32_t AnimData2D::getFirstFrame(int32_t id) const {
  return getFrameCount(id) < 0 ? -1 : t_.firstFrame[id & ~kMirrored];
}

int32_t AnimData2D::getFrameDuration(int32_t id, int32_t frame) const {
  const int32_t index = frameIndex(id, frame);
  return index < 0 ? 0 : t_.frameDurations[index];
}

int32_t AnimData2D::getCommandCount(int32_t id, int32_t frame) const {
  const int32_t index = frameIndex(id, frame);
  return index < 0 ? 0 : t_.commandCounts[index];
}

int32_t AnimData2D::getPaletteColor(int32_t index) const {
  if (index < 0 || index >= kPaletteSize) return 0;
  return ((t_.palette[3 * index] & 0xFF) << 16) | ((t_.palette[3 * index + 1] & 0xFF) << 8) |
         (t_.palette[3 * index + 2] & 0xFF);
}

void AnimData2D::setPaletteColor(Graphics* g, int32_t index) const {
  // A palette index comes from a byte of the file: anything past the palette draws black.
  const int32_t rgb = getPaletteColor(index);
  g->setColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

void AnimData2D::drawFrame(Graphics* g, int32_t id, int32_t frame, int32_t x, int32_t y) const {
  if (!g || id < 0) return;
  const int32_t index = frameIndex(id, frame);
  if (index < 0) return;
  drawCommands(g, index, x, y, (id & kMirrored) != 0);
}

// Mirrored, every shape is reflected about x: a point dx right of x goes dx left of it, and
// a box of width w at dx starts at x - (dx + w). Image commands (0 and 11) name entries of
// the image table, which is empty in this game: they draw nothing.
void AnimData2D::drawCommands(Graphics* g, int32_t index, int32_t x, int32_t y, bool mirrored) const {
  auto px = [x, mirrored](int32_t dx) { return mirrored ? x - dx : x + dx; };
  auto boxX = [x, mirrored](int32_t dx, int32_t w) { return mirrored ? x - (dx + w) : x + dx; };
  int32_t p = t_.commandStarts[index];
  for (int32_t c = 0; c < t_.commandCounts[index]; ++c) {
    const int16_t* op = &t_.commands[p];
    switch (op[0]) {
      case OP_CLIP:
        // The clip mirrors with the drawing, so a mirrored frame is cut where the normal one is.
        g->clipRect(boxX(op[1], op[3]), y + op[2], op[3], op[4]);
        break;
      case OP_RECT:
        g->drawRect(boxX(op[1], op[3]), y + op[2], op[3] - 1, op[4] - 1);
        break;
      case OP_FILL_RECT:
        g->fillRect(boxX(op[1], op[3]), y + op[2], op[3], op[4]);
        break;
      case OP_ELLIPSE:
        g->drawArc(boxX(op[1], op[3]), y + op[2], op[3], op[4], 0, 360);
        break;
      case OP_FILL_ELLIPSE:
        g->fillArc(boxX(op[1], op[3]), y + op[2], op[3], op[4], 0, 360);
        break;
      case OP_LINE:
        g->drawLine(px(op[1]), y + op[2], px(op[3]), y + op[4]);
        break;
      case OP_COLOR:
        setPaletteColor(g, op[1]);
        break;
      case OP_TRIANGLE:
        g->fillTriangle(px(op[1]), y + op[2], px(op[3]), y + op[4], px(op[1]), y + op[4]);
        break;
      default:
        break;
    }
    p += 1 + anim2dSlots(op[0]);
  }
}

bool AnimData2D::getMarker(int32_t out[2], int32_t id, int32_t frame, int32_t n) const {
  out[0] = 0;
  out[1] = 0;
  const int32_t index = frameIndex(id, frame);
  if (index < 0) return false;
  int32_t p = t_.commandStarts[index];
  int32_t found = 0;
  for (int32_t c = 0; c < t_.commandCounts[index]; ++c) {
    const int16_t* op = &t_.commands[p];
    if (op[0] == OP_MARKER && found++ == n) {
      out[0] = (id & kMirrored) ? -op[1] : op[1];
      out[1] = op[2];
      return true;
    }
    p += 1 + anim2dSlots(op[0]);
  }
  return false;
}

bool AnimData2D::loadImage(ResourceLoader* /*loader*/, int32_t resourceId) {
  // No resource holds an animation image in this game.
  DebugPrintf("resID not used in anims: %i", resourceId);
  return false;
}

bool AnimData2D::unloadImage(int32_t /*resourceId*/, int32_t /*imageList*/) { return false; }

bool AnimData2D::loadAppImage(ResourceLoader* loader, int32_t resourceId) {
  AnimData2D* data = getInstance();
  return data ? data->loadImage(loader, resourceId) : false;
}

}  // namespace midp
