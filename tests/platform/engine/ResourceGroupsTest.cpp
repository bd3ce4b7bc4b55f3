// The UI data file "zibsui.bin": layouts, the two group tables, and loading and unloading
// the images of groups by mask.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/FileIO.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

using enginetest::PayloadWriter;
using midp::ReferenceCountedPointer;

namespace {

struct Entry {
  int16_t dataId;  // index into the id table
  int32_t mask;
};

// Data ids 30.. are the event atlases 256.., 14.. the display groups 268.., 39 the value 0.
std::string uiData(const std::vector<std::vector<std::pair<int8_t, int16_t>>>& layouts,
                   const std::vector<Entry>& animImages, const std::vector<Entry>& uiImages) {
  PayloadWriter w;
  w->writeByte(static_cast<int32_t>(layouts.size()));
  for (const auto& layout : layouts) {
    w->writeByte(static_cast<int32_t>(layout.size()));
    for (auto [kind, value] : layout) {
      w->writeByte(kind);
      w->writeShort(value);
    }
  }
  for (const auto* table : {&animImages, &uiImages}) {
    w->writeByte(static_cast<int32_t>(table->size()));
    for (const Entry& e : *table) {
      w->writeShort(e.dataId);
      w->writeInt(e.mask);
    }
  }
  return w.str();
}

class ResourceGroupsTest : public ::testing::Test {
 protected:
  void install(const std::string& bytes) {
    ASSERT_TRUE(host::writeFileReplacing((folders.res() / "zibsui.bin").string(), bytes));
  }
  enginetest::Folders folders;
};

TEST_F(ResourceGroupsTest, LayoutsAndBothGroupTablesLoadFromTheFile) {
  install(uiData({{{3, 10}, {-1, 39}}, {{7, 30}}}, {{0, 1}, {1, 2}}, {{30, 1}, {14, 2}, {38, 6}}));
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadResourceGroupTable();
  ASSERT_EQ(engine->getLayoutCount(), 2);
  midp::array<int16_t> first = engine->getIntArrayRow(0);
  ASSERT_EQ(first.length, 4);
  EXPECT_EQ(first[0], 3);
  EXPECT_EQ(first[1], 2628);
  EXPECT_EQ(first[2], -1) << "kind byte 0xff";
  EXPECT_EQ(first[3], 0) << "data id 39";
  EXPECT_EQ(engine->getIntArrayRow(1)[1], 256);
  EXPECT_EQ(engine->getIntArrayRow(1).getStorage(), engine->getIntArrayRow(1).getStorage())
      << "shared, not copied";
  ASSERT_EQ(engine->getAnimImageGroups().length, 4);
  EXPECT_EQ(engine->getAnimImageGroups()[0], 4);
  EXPECT_EQ(engine->getAnimImageGroups()[3], 2);
  ASSERT_EQ(engine->getUiImageGroups().length, 6);
  EXPECT_EQ(engine->getUiImageGroups()[4], 263);
}

TEST_F(ResourceGroupsTest, GroupsLoadStepwiseAndUnloadByMask) {
  // Three animation images in group 1, then UI atlases in groups 1, 2 and both.
  install(uiData({}, {{0, 1}, {1, 1}, {5, 1}}, {{30, 1}, {31, 2}, {32, 3}}));
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  engine->loadResourceGroupTable();
  UiRenderer* ui = engine->getUiRenderer();

  testing::internal::CaptureStderr();
  engine->resetResourceGroupLoader();
  EXPECT_FALSE(engine->loadResourceGroupStep(1)) << "two animation images per step";
  EXPECT_EQ(ui->getLoadedImageCount(), 0);
  EXPECT_TRUE(engine->loadResourceGroupStep(1));
  EXPECT_TRUE(ui->isImageLoaded(256));
  EXPECT_FALSE(ui->isImageLoaded(257));
  EXPECT_TRUE(ui->isImageLoaded(258));
  // The animations have no images: each one is tried twice and then skipped.
  std::string console = testing::internal::GetCapturedStderr();
  size_t tries = 0;
  for (size_t at = console.find("resID not used in anims"); at != std::string::npos;
       at = console.find("resID not used in anims", at + 1))
    ++tries;
  EXPECT_EQ(tries, 6u);

  engine->loadResourceGroupFully(2);
  EXPECT_TRUE(ui->isImageLoaded(257));
  engine->unloadResourceGroup(1, -1);
  EXPECT_FALSE(ui->isImageLoaded(256));
  EXPECT_FALSE(ui->isImageLoaded(258));
  EXPECT_TRUE(ui->isImageLoaded(257)) << "group 2 alone stays";

  // A mask that matches nothing visits every entry in one step.
  engine->resetResourceGroupLoader();
  EXPECT_TRUE(engine->loadResourceGroupStep(0x100));
}

TEST_F(ResourceGroupsTest, MissingOrDamagedDataLeavesTablesEmptyAndOddIdsAbsent) {
  ReferenceCountedPointer<AppEngine> engine(new AppEngine());
  testsupport::LogCapture logs;
  engine->loadResourceGroupTable();
  EXPECT_EQ(engine->getLayoutCount(), 0);
  engine->resetResourceGroupLoader();
  EXPECT_TRUE(engine->loadResourceGroupStep(-1)) << "empty tables: the first step ends the pass";
  EXPECT_TRUE(logs.contains("zibsui.bin is missing"));

  // Data ids outside the 40-entry table are logged and read as 0.
  install(uiData({{{1, 40}, {2, -3}}}, {}, {{400, 1}}));
  ReferenceCountedPointer<AppEngine> other(new AppEngine());
  other->loadResourceGroupTable();
  ASSERT_EQ(other->getLayoutCount(), 1);
  EXPECT_EQ(other->getIntArrayRow(0)[1], 0);
  EXPECT_EQ(other->getIntArrayRow(0)[3], 0);
  EXPECT_EQ(other->getUiImageGroups()[0], 0);
  EXPECT_TRUE(logs.contains("data id 400"));
  EXPECT_EQ(other->getIntArrayRow(5).length, 0);

  // A file cut inside its group tables loads no groups.
  std::string full = uiData({}, {{0, 1}}, {{30, 1}});
  install(full.substr(0, full.size() - 2));
  ReferenceCountedPointer<AppEngine> cut(new AppEngine());
  cut->loadResourceGroupTable();
  EXPECT_EQ(cut->getUiImageGroups().length, 0);
}

}  // namespace
