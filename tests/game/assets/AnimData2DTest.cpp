// 2D vector animations: the files written by the asset compiler, read by the game, played
// and drawn (also mirrored) on a recording screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AssetTestGraphics.h"
#include "assetc/AssetFormats.h"
#include "game/assets/AnimData2D.h"
#include "game/assets/AnimInstance2D.h"
#include "game/assets/AnimTable3D.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/SoundManager.h"
#include "host/foundation/Directories.h"
#include "render/GraphicsCG.h"
#include "render/ImageIPhone.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/Graphics.h"
#include "runtime/ReferenceCountedPointer.h"
#include "support/TestSupport.h"

using namespace midp;

namespace {

// Records the shapes drawn, one line each ("fillRect 88 0 10 4").
class ShapeRecorder : public assettest::NullGraphics {
 public:
  // The recorder stands in for a real screen, so the tests compare drawing calls as text and need
  // no pixels.
  Class* getClass() override { return new NamedClass("ShapeRecorder"); }
  void clipRect(int32_t x, int32_t y, int32_t w, int32_t h) override { add("clip", {x, y, w, h}); }
  void drawArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t b) override {
    add("arc", {x, y, w, h, a, b});
  }
  void fillArc(int32_t x, int32_t y, int32_t w, int32_t h, int32_t a, int32_t b) override {
    add("fillArc", {x, y, w, h, a, b});
  }
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) override { add("line", {x1, y1, x2, y2}); }
  void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override { add("rect", {x, y, w, h}); }
  void fillRect(int32_t x, int32_t y, int32_t w, int32_t h) override { add("fillRect", {x, y, w, h}); }
  void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3) override {
    add("triangle", {x1, y1, x2, y2, x3, y3});
  }
  // The base class still gets the full colour, so its own state stays in step. The record leaves
  // alpha out, which is why the expected lines read "color 200 10 250" with three numbers.
  void setColorRGBA(int32_t r, int32_t g, int32_t b, int32_t a) override {
    Graphics::setColorRGBA(r, g, b, a);
    add("color", {r, g, b});
  }
  // The image and its source position are ignored; only size, transform, target and anchor are
  // recorded. The fixture loads no images, and the expected lists below hold no "region" line for
  // OP_IMAGE.
  void drawRegion(Image*, int32_t, int32_t, int32_t w, int32_t h, int32_t transform, int32_t x, int32_t y,
                  int32_t anchor) override {
    add("region", {w, h, transform, x, y, anchor});
  }

  std::vector<std::string> calls;

 private:
  // The tests compare these strings exactly, so the order of the arguments and the single spaces
  // between them are part of every expected value.
  void add(const char* name, std::initializer_list<int32_t> args) {
    std::string s = name;
    for (int32_t v : args) s += " " + std::to_string(v);
    calls.push_back(s);
  }
};

// The opcode is a plain int, so the sample can also hold the bare opcode 9, which must draw
// nothing.
assetc::Command a2dCmd(int opcode, std::vector<int> operands) { return {opcode, std::move(operands)}; }

// Animation 0: three frames of 100, 50 and 200 ms; animation 5: one frame with every
// drawing command and two markers.
assetc::VectorAnimations a2dSample() {
  assetc::VectorAnimations anims;
  anims.palette[3] = {200, 10, 250};
  // Animations 1 to 4 stay without frames, which gives the tests ids that are valid but empty.
  anims.animations.resize(6);
  anims.animations[0].frames = {
      {100, {a2dCmd(assetc::OP_MARKER, {1, 2})}}, {50, {}}, {200, {a2dCmd(assetc::OP_COLOR, {3})}}};
  // Of these 13 commands eight reach the screen. The two markers, OP_UNUSED, opcode 9 and the
  // image without a loaded picture leave no line in the record, but all of them count as commands.
  anims.animations[5].frames = {
      {80,
       {a2dCmd(assetc::OP_COLOR, {3}), a2dCmd(assetc::OP_RECT, {2, 0, 10, 4}),
        a2dCmd(assetc::OP_FILL_RECT, {2, 1, 10, 4}), a2dCmd(assetc::OP_ELLIPSE, {-3, 2, 6, 6}),
        a2dCmd(assetc::OP_FILL_ELLIPSE, {1, 1, 2, 2}), a2dCmd(assetc::OP_MARKER, {7, -9}),
        a2dCmd(assetc::OP_LINE, {1, 2, 5, 6}), a2dCmd(assetc::OP_TRIANGLE, {1, 2, 5, 6}),
        a2dCmd(assetc::OP_UNUSED, {9, 9, 9, 9}), a2dCmd(9, {}), a2dCmd(assetc::OP_IMAGE, {1, 1, 0}),
        a2dCmd(assetc::OP_CLIP, {0, -5, 20, 10}), a2dCmd(assetc::OP_MARKER, {-4, 3})}}};
  return anims;
}

// Wraps the bytes in a stream and returns the reader's verdict: with colors set they go to
// readColors, otherwise to readAnimations. The pointer owns the stream until the read is over.
bool a2dRead(AnimData2D& data, const std::string& bytes, bool colors = false) {
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
  return colors ? data.readColors(in.get()) : data.readAnimations(in.get());
}

class AnimData2DTest : public ::testing::Test {
 protected:
  // Every fixture test starts from the sample written and read back. The sample is checked before
  // it is written, so a mistake in it shows up here and not as a reader failure. A failed ASSERT
  // in SetUp keeps the test body from running.
  void SetUp() override {
    data.init();
    const assetc::VectorAnimations anims = a2dSample();
    std::string error;
    ASSERT_TRUE(assetc::checkAnimations(anims, error)) << error;
    ASSERT_TRUE(a2dRead(data, assetc::writeAnimData(anims)));
    ASSERT_TRUE(a2dRead(data, assetc::writeColors(anims), true));
  }
  AnimData2D data;
};

TEST_F(AnimData2DTest, FramesAndCountsComeBackFromTheFile) {
  EXPECT_EQ(data.getFrameCount(0), 3);
  EXPECT_EQ(data.getFrameCount(5), 1);
  // A high bit in the id does not disturb the lookup: animation 5 is still found.
  EXPECT_EQ(data.getFrameCount(0x4000 + 5), 1);
  // An animation without frames answers 0, while an id outside the table answers -1.
  EXPECT_EQ(data.getFrameCount(1), 0);
  EXPECT_EQ(data.getFrameCount(18), -1);
  EXPECT_EQ(data.getFrameCount(-1), -1);
  EXPECT_EQ(data.getFrameDuration(0, 2), 200);
  // Frames of all animations share one list: animation 0 takes places 0 to 2, so animation 5
  // begins at 3.
  EXPECT_EQ(data.getFirstFrame(5), 3);
  EXPECT_EQ(data.getCommandCount(5, 0), 13);
  // The three palette bytes are packed as red, green, blue: 200, 10, 250 is C8, 0A, FA.
  EXPECT_EQ(data.getPaletteColor(3), 0xC80AFA);
}

TEST_F(AnimData2DTest, DrawsEveryCommandNormalAndMirrored) {
  ShapeRecorder normal;
  // Operands are offsets from the drawing point (100, 50). The outline is passed on one smaller
  // each way, 9 by 3, because drawRect covers one more pixel than its width and height. The
  // triangle's four operands give two corners; the third takes the first x and the second y, here
  // 101 and 56.
  data.drawFrame(&normal, 5, 0, 100, 50);
  const std::vector<std::string> expectNormal = {"color 200 10 250",
                                                 "rect 102 50 9 3",
                                                 "fillRect 102 51 10 4",
                                                 "arc 97 52 6 6 0 360",
                                                 "fillArc 101 51 2 2 0 360",
                                                 "line 101 52 105 56",
                                                 "triangle 101 52 105 56 101 56",
                                                 "clip 100 45 20 10"};
  EXPECT_EQ(normal.calls, expectNormal);

  ShapeRecorder mirrored;
  // Boxes start at x - dx - width and points move to x - dx. The ellipse at dx -3, width 6, is
  // centred on the drawing point, so it stays at 97; the clip moves to 100 - 0 - 20 = 80.
  data.drawFrame(&mirrored, 5 | AnimData2D::kMirrored, 0, 100, 50);
  // A rectangle at dx 2, width 10 starts 12 left of x.
  const std::vector<std::string> expectMirrored = {
      "color 200 10 250",        "rect 88 50 9 3",   "fillRect 88 51 10 4",        "arc 97 52 6 6 0 360",
      "fillArc 97 51 2 2 0 360", "line 99 52 95 56", "triangle 99 52 95 56 99 56", "clip 80 45 20 10"};
  EXPECT_EQ(mirrored.calls, expectMirrored);

  // Neither an id of -1 nor a frame past the end may draw: animation 5 has only frame 0.
  ShapeRecorder none;
  data.drawFrame(&none, -1, 0, 0, 0);
  data.drawFrame(&none, 5, 1, 0, 0);
  EXPECT_TRUE(none.calls.empty());
}

TEST_F(AnimData2DTest, MarkersCountFromZeroAndMirror) {
  int32_t out[2] = {99, 99};
  // Only marker commands are counted, not their place among the 13 commands, so index 1 is the
  // last command, (-4, 3).
  EXPECT_TRUE(data.getMarker(out, 5, 0, 1));
  EXPECT_EQ(out[0], -4);
  EXPECT_EQ(out[1], 3);
  // Mirroring a marker negates x and leaves y alone: (7, -9) becomes (-7, -9).
  EXPECT_TRUE(data.getMarker(out, 5 | AnimData2D::kMirrored, 0, 0));
  EXPECT_EQ(out[0], -7);
  EXPECT_EQ(out[1], -9);
  // A marker that does not exist clears the output pair, so a caller that ignores the result reads
  // (0, 0) and not the marker fetched before.
  EXPECT_FALSE(data.getMarker(out, 5, 0, 2));
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 0);
}

TEST(AnimData2DReadTest, RejectsShortOrOversizedFilesKeepingWholeFrames) {
  // A frame count past the frame capacity is refused before any frame is stored.
  assetc::VectorAnimations big;
  // The two animations ask for 220 frames together. The first 120 fit and stay readable; the
  // second animation ends up with none.
  big.animations.resize(2);
  big.animations[0].frames.resize(120);
  big.animations[1].frames.resize(100);
  AnimData2D data;
  EXPECT_FALSE(a2dRead(data, assetc::writeAnimData(big)));
  EXPECT_EQ(data.getFrameCount(0), 120);
  EXPECT_EQ(data.getFrameCount(1), 0);

  // Command slots past the capacity: 100 frames of 6 rectangles need 3000 slots.
  assetc::VectorAnimations slots;
  slots.animations.resize(1);
  slots.animations[0].frames.assign(
      100, {10, std::vector<assetc::Command>(6, a2dCmd(assetc::OP_RECT, {0, 0, 1, 1}))});
  // The same object serves each case, so init comes before each read to keep the counts apart.
  data.init();
  EXPECT_FALSE(a2dRead(data, assetc::writeAnimData(slots)));
  // A rectangle takes five slots, its opcode and four operands, so a frame takes 30. In 538 slots
  // 17 whole frames fit (510); the 18th would need 540 and is not kept in part.
  EXPECT_EQ(data.getFrameCount(0), 538 / 30);

  // Cut inside the second frame of animation 0: only the first frame stays.
  std::string cut = assetc::writeAnimData(a2dSample());
  cut.resize(10);
  data.init();
  EXPECT_FALSE(a2dRead(data, cut));
  EXPECT_EQ(data.getFrameCount(0), 1);
  EXPECT_EQ(data.getFrameCount(5), 0);

  // The last argument sends these bytes to readColors; 299 of them are too few for the palette.
  EXPECT_FALSE(a2dRead(data, std::string(299, '\0'), true));
}

TEST_F(AnimData2DTest, InstancePlaysStepsOneFrameAndStopsOrLoops) {
  AnimInstance2D anim;
  EXPECT_EQ(anim.getAnimation(), -1);
  EXPECT_EQ(anim.getFrameCount(), 0);
  EXPECT_FALSE(anim.update(1000));

  // The instance is never handed the fixture's data, yet it reports the 3 frames loaded in SetUp.
  // The tables must therefore be filled before an instance plays.
  anim.play(0, 0);
  EXPECT_TRUE(anim.isPlaying());
  EXPECT_EQ(anim.getFrameCount(), 3);
  EXPECT_FALSE(anim.update(100));  // not past the 100 ms frame yet
  EXPECT_TRUE(anim.update(500));   // one frame only, the rest carries over
  EXPECT_EQ(anim.getFrame(), 1);
  EXPECT_EQ(anim.getTime(), 500);
  // A step of 0 ms still advances, since the carried 500 ms exceed the 50 ms frame; 450 ms remain.
  EXPECT_TRUE(anim.update(0));
  EXPECT_EQ(anim.getFrame(), 2);
  EXPECT_EQ(anim.getTime(), 450);
  // The 200 ms of the last frame are still taken off, which leaves the 250 ms seen below. The call
  // that ends the animation returns true; later ones return false and add no time.
  EXPECT_TRUE(anim.update(0));  // past the last frame without loop: stays, stops
  EXPECT_EQ(anim.getFrame(), 2);
  EXPECT_FALSE(anim.isPlaying());
  EXPECT_FALSE(anim.update(1000));

  anim.play(0, AnimInstance2D::LOOP);  // same animation: frame and time stay
  EXPECT_EQ(anim.getFrame(), 2);
  EXPECT_EQ(anim.getTime(), 250);
  // The kept 250 ms exceed the last frame's 200, so looping goes on to frame 0 with 50 ms left.
  EXPECT_TRUE(anim.update(0));
  EXPECT_EQ(anim.getFrame(), 0);
  EXPECT_TRUE(anim.isPlaying());

  // Together with the 50 ms left over this passes the first frame, so RESTART has both a frame and
  // a time to reset.
  anim.update(150);
  anim.play(0, AnimInstance2D::RESTART);
  EXPECT_EQ(anim.getFrame(), 0);
  EXPECT_EQ(anim.getTime(), 0);
  EXPECT_EQ(anim.getFlags(), AnimInstance2D::FLAG_STARTED | AnimInstance2D::FLAG_PLAYING);

  // setFrame does no range check of its own here; the next play call brings the frame back into
  // the animation.
  anim.setFrame(7);
  anim.play(0, 0);  // a frame beyond the animation wraps to 0, a negative one to the last
  EXPECT_EQ(anim.getFrame(), 0);
  anim.setFrame(-1);
  anim.play(0, 0);
  EXPECT_EQ(anim.getFrame(), 2);
}

TEST_F(AnimData2DTest, InstanceDrawsAndReadsMarkersOfItsFrame) {
  AnimInstance2D anim;
  ShapeRecorder g;
  anim.draw(&g, 0, 0);
  EXPECT_TRUE(g.calls.empty());
  // The mirror bit travels inside the animation id, so drawing and marker lookup both come out
  // mirrored without a further argument.
  anim.play(5 | AnimData2D::kMirrored, 0);
  anim.draw(&g, 100, 50);
  // Guards the index below; entry 0 is the colour command.
  ASSERT_GE(g.calls.size(), 2u);
  EXPECT_EQ(g.calls[1], "rect 88 50 9 3");
  int32_t out[2];
  EXPECT_TRUE(anim.getMarker(out, 0));
  EXPECT_EQ(out[0], -7);
}

TEST(AnimData2DImagesTest, NoResourceIsAnAnimationImage) {
  AnimData2D data;
  EXPECT_FALSE(data.loadImage(nullptr, 300));
  EXPECT_FALSE(AnimData2D::loadAppImage(nullptr, 300));
  EXPECT_FALSE(data.unloadImage(300, 0));
}

TEST(AnimData2DPixelTest, MirroredFrameIsTheNormalFrameFlipped) {
  // Two boxes in two palette colours, left of and across the drawing point.
  assetc::VectorAnimations anims;
  anims.palette[1] = {255, 0, 0};
  anims.palette[2] = {0, 0, 255};
  anims.animations.resize(1);
  // Drawn at x 32, the first box covers columns 2 to 13 and the second 28 to 47; mirrored they
  // cover 50 to 61 and 16 to 35. Their rows, 2 to 7 and 10 to 14, do not overlap, which the pixel
  // count at the end relies on.
  anims.animations[0].frames = {
      {100,
       {a2dCmd(assetc::OP_COLOR, {1}), a2dCmd(assetc::OP_FILL_RECT, {-30, 2, 12, 6}),
        a2dCmd(assetc::OP_COLOR, {2}), a2dCmd(assetc::OP_FILL_RECT, {-4, 10, 20, 5})}}};
  AnimData2D data;
  data.init();
  ASSERT_TRUE(a2dRead(data, assetc::writeAnimData(anims)));
  ASSERT_TRUE(a2dRead(data, assetc::writeColors(anims), true));

  auto draw = [&](int32_t id) {
    // Each call gets a fresh picture. It is declared before the graphics object, so it is released
    // after the graphics that draws into it.
    ReferenceCountedPointer<ImageIPhone> image(new ImageIPhone(64, 20));
    std::unique_ptr<GraphicsCG> g(GraphicsCG::create(image.get()));
    data.drawFrame(g.get(), id, 0, 32, 0);  // boxes flip about the line between columns 31 and 32
    // Rows come bottom row first.
    std::vector<int32_t> argb(64 * 20);
    image->getRGBRaw(argb.data(), 0, 64, 0, 0, 64, 20);
    return argb;
  };
  const std::vector<int32_t> normal = draw(0);
  const std::vector<int32_t> mirrored = draw(AnimData2D::kMirrored);
  // Turns a top-down y into the buffer's bottom-up row: y 3 is row 16.
  auto at = [](const std::vector<int32_t>& v, int x, int y) {
    return static_cast<uint32_t>(v[(19 - y) * 64 + x]);
  };
  EXPECT_EQ(at(normal, 2, 3), 0xFFFF0000u);
  EXPECT_EQ(at(normal, 28, 12), 0xFF0000FFu);
  EXPECT_EQ(at(mirrored, 61, 3), 0xFFFF0000u);
  EXPECT_EQ(normal[0], 0);
  int painted = 0;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Both buffers have the same row order, so only the column is turned round: column 61 must
      // match column 2.
      ASSERT_EQ(mirrored[static_cast<size_t>(y * 64 + x)], normal[static_cast<size_t>(y * 64 + 63 - x)])
          << x << "," << y;
      painted += normal[static_cast<size_t>(y * 64 + x)] != 0;
    }
  }
  // Guards against two blank pictures, which would also mirror each other: 72 + 100 = 172 pixels
  // must be painted.
  EXPECT_EQ(painted, 12 * 6 + 20 * 5);
}

TEST(AnimFilesTest, EngineLoadersReadTheBundleFiles) {
  testsupport::TempDir dir;
  // The roots are shared beyond this test, so the old ones are saved before the change and put
  // back at the end.
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({(dir.path() / "bundle").string(), (dir.path() / "home").string()});
  const assetc::VectorAnimations anims = a2dSample();
  dir.write("bundle/res/animdata.bin", assetc::writeAnimData(anims));
  dir.write("bundle/res/color.bin", assetc::writeColors(anims));
  dir.write("bundle/res/image.bin", "");
  std::vector<assetc::Animation3D> table(2);
  table[1].start = 7;
  table[1].end = 9;
  dir.write("bundle/res/anim3d.bin", assetc::writeAnim3D(table));

  AnimData2D data;
  data.init();
  EXPECT_EQ(data.loadImages(nullptr), 1);
  EXPECT_EQ(data.loadAnimations(nullptr), 1);
  EXPECT_EQ(data.loadColors(nullptr), 1);
  EXPECT_EQ(data.getFrameCount(5), 1);
  EXPECT_EQ(data.getPaletteColor(3), 0xC80AFA);
  AnimTable3D table3d;
  EXPECT_EQ(table3d.load(nullptr), 1);
  EXPECT_EQ(table3d.getCount(), 2);
  EXPECT_EQ(table3d.getEndFrame(1), 9);

  // Missing files leave empty tables.
  std::filesystem::remove_all(dir.path() / "bundle" / "res");
  AnimData2D empty;
  empty.init();
  // The loader returns 1 even without a file, so its result does not tell whether data was found;
  // the frame count does.
  EXPECT_EQ(empty.loadAnimations(nullptr), 1);
  EXPECT_EQ(empty.getFrameCount(5), 0);
  host::setDirectoryRoots(previous);
}

TEST(AnimFilesTest, SampleBundleTablesLoad) {
  const std::filesystem::path bundle = ZIBS_SAMPLE_BUNDLE;
  // This check comes before the roots are changed, so a skipped run has nothing to put back.
  if (!std::filesystem::exists(bundle / "res" / "animdata.bin"))
    GTEST_SKIP() << "the sample bundle is not built";
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({bundle.string(), home.path().string()});
  AnimData2D data;
  data.init();
  // The results are not looked at, since a missing file gives 1 as well; the counts below show
  // that the tables were read.
  data.loadAnimations(nullptr);
  data.loadColors(nullptr);
  EXPECT_EQ(data.getFrameCount(0), 4);
  AnimTable3D table;
  table.load(nullptr);
  EXPECT_GT(table.getCount(), 0);
  // Reading the event table needs no media object, so none is passed.
  SoundManager sounds(nullptr);
  sounds.loadSoundEvents();
  // One event per sound file, and the joy-buzzer cue 86 on the buzzer's file.
  ASSERT_EQ(sounds.getEventCount(), SoundManager::kSoundFileCount + 1);
  // Two events sharing one file is why the table holds one event more than there are sound files.
  EXPECT_EQ(sounds.getResourceId(86), sounds.getResourceId(85));
  // The music tracks of the list (sound ids 6 to 11) and the start-up sounds (18 to 22).
  for (int32_t sound : {6, 11, 18, 22}) {
    // Follows the whole chain from sound id to resource id to file name to a file in the bundle,
    // for the first and last id of each range.
    EXPECT_TRUE(std::filesystem::is_regular_file(
        bundle / "res" / ResourceLoader::getResourceName(sounds.getResourceId(sound))))
        << sound;
  }
  host::setDirectoryRoots(previous);
}

}  // namespace
