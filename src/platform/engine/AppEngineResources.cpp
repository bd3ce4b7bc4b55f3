// The UI data file "zibsui.bin": the scenes' UI layouts and the two resource-group tables
// (2D animation images and UI texture atlases) with the groups each image belongs to.
#include "game/assets/AnimData2D.h"
#include "game/assets/ResourceLoader.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/DataInputStream.h"
#include "runtime/InputStream.h"

namespace {
// Data ids of the file to the values the program uses.
constexpr int16_t kResourceIds[AppEngine::kResourceIdCount] = {
    4,   3,   0,   -14, -15, 3,   5,   -16, -17, -18, 2628, 8,   78,  2,   268, 269, 270, 271, 272, 273,
    274, 276, 280, 279, 275, 278, 281, 266, 267, 277, 256,  257, 258, 259, 260, 261, 262, 264, 263, 0};

// Pairs [image, group mask] of one group table.
midp::array<int32_t> readGroupTable(midp::DataInputStream* in) {
  // The count is a signed byte, so a table has at most 127 pairs; a negative count is read as an
  // empty table.
  int32_t count = in->readByte();
  if (count < 0) count = 0;
  midp::array<int32_t> table(2 * count);
  for (int32_t j = 0; j < count; ++j) {
    table[2 * j] = AppEngine::remapResourceId(in);
    table[2 * j + 1] = in->readInt();
  }
  return table;
}
}  // namespace

int32_t AppEngine::remapResourceId(midp::DataInputStream* in) {
  int32_t id = in->readShort();
  // The two bytes are consumed even when the id is rejected, so the fields after it stay aligned.
  // Id 10, for example, becomes 2628.
  if (id < 0 || id >= kResourceIdCount) {
    ZLOG_WARN("zibsui.bin: data id %d is outside the id table", id);
    return 0;
  }
  return kResourceIds[id];
}

void AppEngine::loadResourceGroupTable() {
  midp::ReferenceCountedPointer<midp::InputStream> stream(
      midp::ResourceLoader::openResource(kUiDataResource));
  if (!stream) {
    ZLOG_WARN("missing resource: zibsui.bin is missing: no UI layouts and no resource groups");
    return;
  }
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(stream));
  if (!readResourceGroupTable(in)) ZLOG_WARN("zibsui.bin ends early");
  stream->close();
}

// Reads the layouts, then the animation table, then the UI table, in file order. Everything goes
// into locals first, so the members change only once it is known whether the file was complete.
bool AppEngine::readResourceGroupTable(midp::DataInputStream* in) {
  int32_t layoutCount = in->readByte();
  if (layoutCount < 0) layoutCount = 0;
  midp::array<midp::array<int16_t>> layouts(layoutCount);
  // Layouts not reached before the end of the file stay empty arrays.
  for (int32_t i = 0; i < layoutCount && !in->isEOF(); ++i) {
    int32_t elements = in->readByte();
    if (elements < 0) elements = 0;
    midp::array<int16_t> layout(2 * elements);
    for (int32_t j = 0; j < elements; ++j) {
      layout[2 * j] = in->readByte();
      layout[2 * j + 1] = static_cast<int16_t>(remapResourceId(in));
    }
    layouts[i] = layout;
  }
  midp::array<int32_t> animTable = readGroupTable(in);
  midp::array<int32_t> uiTable = readGroupTable(in);
  // A short file keeps its layouts but loads no groups from half-read tables.
  if (in->isEOF()) {
    uiLayouts = layouts;
    return false;
  }
  uiLayouts = layouts;
  animImageGroups = animTable;
  uiImageGroups = uiTable;
  return true;
}

midp::array<int16_t> AppEngine::getIntArrayRow(int32_t i) const {
  if (i < 0 || i >= uiLayouts.length) return {};
  return uiLayouts[i];
}

// One position runs through both tables, animation images first, and is kept between calls; pass
// the same mask until the result is true. A call stops after two matching animation images, but UI
// images are not counted. With 5 matching animation entries and 3 UI entries, the position goes 2,
// 4, 8, and the third call returns true.
bool AppEngine::loadResourceGroupStep(int32_t mask) {
  int32_t animEntries = animImageGroups.length / 2;
  int32_t total = animEntries + uiImageGroups.length / 2;
  int32_t loaded = 0;
  while (groupLoadPosition < total && loaded < 2) {
    if (groupLoadPosition < animEntries) {
      int32_t p = groupLoadPosition;
      if (animImageGroups[2 * p + 1] & mask) {
        int32_t id = animImageGroups[2 * p];
        // A failed load gets one more try after onGroupRetry. The position advances whatever the
        // outcome, so one image cannot stall the loop.
        if (!animData2D->loadImage(resourceLoader.get(), id)) {
          onGroupRetry();
          animData2D->loadImage(resourceLoader.get(), id);
        }
        loaded += 1;
      }
    } else {
      int32_t p = groupLoadPosition - animEntries;
      if (uiImageGroups[2 * p + 1] & mask) uiRenderer->loadImage(uiImageGroups[2 * p]);
    }
    groupLoadPosition += 1;
  }
  return groupLoadPosition >= total;
}

void AppEngine::loadResourceGroupFully(int32_t mask) {
  // A finished run leaves the position at the end; without the reset the first step would return
  // true and load nothing.
  resetResourceGroupLoader();
  while (!loadResourceGroupStep(mask)) {
  }
}

// One common bit is enough for a match: an entry with mask 6 is unloaded for mask 2 as well as for
// mask 4. The variant concerns only animation images, and -1 stands for variant 0.
void AppEngine::unloadResourceGroup(int32_t mask, int32_t variant) {
  for (int32_t p = 0; p < animImageGroups.length / 2; ++p)
    if (animImageGroups[2 * p + 1] & mask)
      animData2D->unloadImage(animImageGroups[2 * p], variant == -1 ? 0 : variant);
  for (int32_t p = 0; p < uiImageGroups.length / 2; ++p)
    if (uiImageGroups[2 * p + 1] & mask) uiRenderer->unloadImage(uiImageGroups[2 * p]);
  // Runs once after both tables, even when no entry matched.
  onGroupUnloaded();
}
