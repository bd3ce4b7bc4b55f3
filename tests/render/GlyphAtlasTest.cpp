// The glyph atlas (cached strings drawn with drawRegion, cells pooled by width, least
// recently drawn strings evicted) and the outline font it wraps in practice.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GraphicsGLTestScene.h"
#include "host/gl/RecordingGL.h"
#include "render/FontIPhone.h"
#include "render/GLES1Device.h"
#include "render/GLES2Device.h"
#include "render/GlyphAtlas.h"
#include "render/GraphicsGL.h"
#include "render/ImageIPhone.h"
#include "render/OutlineFont.h"
#include "runtime/Font.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"

using namespace midp;

namespace atlastest {

// Tests the atlas by what it leaves behind: the regions it draws on a recording screen, the draws
// it asks of the wrapped font, the GL calls it makes and its list of cached keys. On a miss the
// atlas has the font draw into a cell image and then draws that cell on the screen; on a hit only
// the second step happens. FakeFont sets the metrics and logs the first step, RecordingGraphics
// logs the second. Further tests cover OutlineFont's margins and passes, and the last group draws
// through GraphicsGL, on real contexts for pixels and on the recording GL for call counts.
ReferenceCountedPointer<String> str(const char* text) {
  return ReferenceCountedPointer<String>(String::fromUtf8(text));
}

// A screen that records what is drawn on it.
class RecordingGraphics : public Graphics {
 public:
  struct Region {
    // A counted reference, so a recorded cell stays alive after the atlas drops it and its address
    // can still be compared with later cells.
    ReferenceCountedPointer<Image> image;
    int32_t xSrc, ySrc, w, h, transform, xDest, yDest, anchor;
  };
  struct Text {
    std::string text;
    // Colour and font are graphics state and not arguments, so they are copied at the moment of
    // the call; a later pass may change them.
    int32_t x, y, anchor, flags, color;
    Font* font;
  };
  struct Shadow {
    int32_t dx, dy, blur, argb;
  };

  Class* getClass() override { return new NamedClass("RecordingGraphics"); }
  void setShadow(int32_t dx, int32_t dy, int32_t blur, int32_t argb) override {
    shadows.push_back({dx, dy, blur, argb});
  }
  void drawRegion(Image* image, int32_t xSrc, int32_t ySrc, int32_t w, int32_t h, int32_t transform,
                  int32_t xDest, int32_t yDest, int32_t anchor) override {
    regions.push_back({image, xSrc, ySrc, w, h, transform, xDest, yDest, anchor});
  }
  void drawString(String* text, int32_t x, int32_t y, int32_t anchor, int32_t flags) override {
    // A null string is logged as empty text.
    texts.push_back({text ? text->toUtf8() : "", x, y, anchor, flags, getColor(), getFont()});
  }
  void drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t anchor,
                     int32_t flags) override {
    // substring takes an end index, hence offset + length. Going through drawString gives
    // substring draws the same log entry as whole strings.
    ReferenceCountedPointer<String> part(text->substring(offset, offset + length));
    drawString(part.get(), x, y, anchor, flags);
  }
  // The remaining overrides do nothing: the tests look only at the regions, texts and shadows
  // logged above.
  void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void fillRect(int32_t, int32_t, int32_t, int32_t) override {}
  void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t getClipHeight() override { return 0; }
  int32_t getClipWidth() override { return 0; }
  int32_t getClipX() override { return 0; }
  int32_t getClipY() override { return 0; }
  int32_t getGrayScale() override { return 0; }
  int32_t getStrokeStyle() override { return 0; }
  void setClip(int32_t, int32_t, int32_t, int32_t) override {}
  void invalidateState() override {}

  std::vector<Region> regions;
  std::vector<Text> texts;
  std::vector<Shadow> shadows;
};

// A wrapped font with set metrics: each string is as wide as its table entry (10 pixels a
// unit otherwise). Drawing fills the text box (spaces alone leave no ink), and every draw
// is logged.
class FakeFont : public TextFont {
 public:
  struct Draw {
    Graphics* g;
    // The target tells a render into a cell from a direct draw on the screen.
    std::string text;
    int32_t x, y, anchor;
  };
  // Without margins the cell holds just the text box; the tests that need room for a shadow pass
  // their own.
  FakeFont(int32_t height, int32_t left = 0, int32_t right = 0, int32_t top = 0, int32_t bottom = 0)
      : height_(height), left_(left), right_(right), top_(top), bottom_(bottom) {}
  Class* getClass() override { return new NamedClass("FakeFont"); }

  void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor) override {
    // Logged before the test for ink, so a string of spaces still counts as a render.
    draws.push_back({g, text->toUtf8(), x, y, anchor});
    if (text->toUtf8().find_first_not_of(' ') == std::string::npos) return;
    g->setColor(0xFFFFFF);
    // Solid white over the whole text box makes leftover ink in a reused cell easy to detect.
    g->fillRect(x, y, stringWidth(text), height_);
  }
  // The atlas is expected to turn buffers and substrings into a String before it reaches the font,
  // so a call to either of these overloads fails the test.
  void drawString(Graphics*, StringBuffer*, int32_t, int32_t, int32_t) override { ADD_FAILURE(); }
  void drawSubstring(Graphics*, String*, int32_t, int32_t, int32_t, int32_t, int32_t) override {
    ADD_FAILURE();
  }
  int32_t charsWidth(const array<char16_t>&, int32_t, int32_t length) override { return 10 * length; }
  int32_t charWidth(char16_t) override { return 10; }
  int32_t getBaselinePosition() override { return 7; }
  int32_t getHeight() override { return height_; }
  int32_t stringWidth(String* text) override {
    // Keyed by UTF-8 text. A string without an entry is 10 wide per char, so "s0" is 20 and falls
    // in the 32 pool.
    auto it = widths.find(text->toUtf8());
    return it != widths.end() ? it->second : 10 * text->length();
  }
  int32_t substringWidth(String*, int32_t, int32_t length) override { return 10 * length; }
  void getMargins(int32_t& left, int32_t& right, int32_t& top, int32_t& bottom) override {
    left = left_;
    right = right_;
    top = top_;
    bottom = bottom_;
  }

  // Draws made into cell images (not on the screen), i.e. renders.
  int renders(Graphics* screen) const {
    int n = 0;
    // The comparison is by address: any target other than the given screen counts as a cell image.
    for (const Draw& d : draws) n += d.g != screen;
    return n;
  }

  std::map<std::string, int32_t> widths;
  std::vector<Draw> draws;

 private:
  int32_t height_, left_, right_, top_, bottom_;
};

// Images are native images; textures go to a recording GL.
class GlyphAtlasTest : public ::testing::Test {
 protected:
  GlyphAtlasTest() : gl(2), device(GLES2Device::create()) {}
  void SetUp() override {
    // Order matters here: the delete device is registered before the flush, so deletes still
    // pending from earlier tests go to this recording GL, and the log is cleared last so that each
    // test counts from zero.
    ImageIPhone::installPlatform();
    registerTextureDeleteDevice(device.get());
    FlushTextureDeletes();
    gl.clear();
  }
  void TearDown() override {
    // Runs before the fixture's members are destroyed, so the device is no longer registered when
    // it goes away.
    registerTextureDeleteDevice(nullptr);
    Image::installPlatform({});
  }
  std::vector<std::string> cached(GlyphAtlas& atlas) {
    std::vector<std::string> keys;
    // Index 0 is the least recently drawn string and the last index the newest, as the order
    // checks below rely on.
    for (int32_t i = 0; i < atlas.cachedCount(); ++i) keys.push_back(midp::textcodec::toUtf8(atlas.cachedKey(i)));
    return keys;
  }

  // Declaration order is construction order: the recording GL has to exist before the device is
  // created, and it outlives both the device and the images held by the screen's log.
  host::gl::RecordingGL gl;
  std::unique_ptr<GLES> device;
  RecordingGraphics screen;
};

TEST_F(GlyphAtlasTest, CellsArePooledByPowerOfTwoWidthOrOversize) {
  struct Case {
    // The first six fields go in and the last three are expected. A cell needs text plus margins
    // on each axis, rounded up to a power of two: 20 + 4 + 8 = 32 stays 32, and 13 + 4 + 8 = 25
    // becomes 32. Needing 255 pixels gives a pooled 256 cell, while needing exactly 256 gives the
    // same width unpooled; 246 + 4 + 8 = 258 is oversize at 512.
    int32_t textWidth, left, right, top, bottom, height;
    int32_t imageWidth, imageHeight;
    bool pooled;
  };
  const Case cases[] = {
      {100, 0, 0, 0, 0, 13, 128, 16, true},  {8, 0, 0, 0, 0, 16, 8, 16, true},
      {9, 0, 0, 0, 0, 17, 16, 32, true},     {255, 0, 0, 0, 0, 1, 256, 1, true},
      {256, 0, 0, 0, 0, 13, 256, 16, false}, {300, 0, 0, 0, 0, 13, 512, 16, false},
      {20, 4, 8, 4, 8, 13, 32, 32, true},    {246, 4, 8, 4, 8, 13, 512, 32, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.textWidth << " margins " << c.left << "," << c.right);
    ReferenceCountedPointer<FakeFont> font(new FakeFont(c.height, c.left, c.right, c.top, c.bottom));
    font->widths["text"] = c.textWidth;
    // A new atlas for each case, so the pool count at the end is 0 or 1.
    GlyphAtlas atlas(font.get(), 5);
    EXPECT_EQ(atlas.getCellHeight(), c.imageHeight);
    screen.regions.clear();
    atlas.drawString(&screen, str("text").get(), 0, 0, 0);
    ASSERT_EQ(screen.regions.size(), 1u);
    const auto& r = screen.regions[0];
    EXPECT_EQ(r.image->getWidth(), c.imageWidth);
    EXPECT_EQ(r.image->getHeight(), c.imageHeight);
    // The region drawn is the needed size and not the rounded cell, so the unused rest of the cell
    // never reaches the screen.
    EXPECT_EQ(r.w, c.left + c.right + c.textWidth);
    EXPECT_EQ(r.h, c.top + c.bottom + c.height);
    EXPECT_EQ(r.xSrc, 0);
    EXPECT_EQ(r.ySrc, 0);
    EXPECT_EQ(r.transform, 0);
    EXPECT_EQ(r.anchor, 9);
    EXPECT_EQ(atlas.pooledCells(c.imageWidth), c.pooled ? 1 : 0);
  }
}

TEST_F(GlyphAtlasTest, HitsDrawFromTheCacheAndOnlyMissesRenderAndUpload) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 5);

  atlas.drawString(&screen, str("first").get(), 10, 20, 0);
  EXPECT_EQ(font->renders(&screen), 1);
  // The recording screen makes no GL calls, so the texture calls counted here come from the atlas
  // filling its cell: storage is made once and the string's rectangle uploaded into it.
  EXPECT_EQ(gl.count("glTexImage2D"), 1);
  EXPECT_EQ(gl.count("glTexSubImage2D"), 1);
  atlas.drawString(&screen, str("second").get(), 10, 40, 0);
  EXPECT_EQ(font->renders(&screen), 2);
  EXPECT_EQ(gl.count("glTexSubImage2D"), 2);
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"first", "second"}));

  // The first string again, from another String object: a hit that moves it to the newest end.
  gl.clear();
  atlas.drawString(&screen, str("first").get(), 30, 60, 0);
  EXPECT_EQ(font->renders(&screen), 2);
  // A hit neither renders nor uploads. The key is the text and not the String object, which is a
  // new one here.
  EXPECT_EQ(gl.count("glTexImage2D") + gl.count("glTexSubImage2D"), 0);
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"second", "first"}));
  ASSERT_EQ(screen.regions.size(), 3u);
  EXPECT_EQ(screen.regions[2].image.get(), screen.regions[0].image.get());
  EXPECT_NE(screen.regions[1].image.get(), screen.regions[0].image.get());
  EXPECT_EQ(screen.regions[2].xDest, 30);
  EXPECT_EQ(screen.regions[2].yDest, 60);
  // The cell is rendered at its margins' corner, never onto the screen.
  EXPECT_EQ(font->draws[0].x, 0);
  EXPECT_EQ(font->draws[0].y, 0);
  EXPECT_EQ(font->draws[0].anchor, 9);
  // A drawn image is clean: the screen's bind will not upload it again.
  auto* native = dynamic_cast<ImageIPhone*>(screen.regions[0].image.get());
  ASSERT_NE(native, nullptr);
  EXPECT_FALSE(native->isDirty());
  EXPECT_NE(native->getTextureName(), 0u);
}

TEST_F(GlyphAtlasTest, EvictsTheLeastRecentlyDrawnAndReusesItsCell) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 5);
  // Each name is 20 wide, so all of them compete for cells of one pool.
  const char* names[] = {"s0", "s1", "s2", "s3", "s4"};  // 20 wide: the 32 pool
  for (const char* name : names) atlas.drawString(&screen, str(name).get(), 0, 0, 0);
  // Five strings with capacity 5: only four stay, and the first went.
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"s1", "s2", "s3", "s4"}));
  EXPECT_EQ(atlas.cachedImage(str("s0").get()), nullptr);
  // Eviction happens when the count reaches the capacity, after the new string has its cell. So s4
  // got a fifth cell, and s0's went back to the pool unused; the pool counts free cells too.
  EXPECT_EQ(atlas.pooledCells(32), 5);
  Image* s0Cell = screen.regions[0].image.get();

  // A hit refreshes s1, so s2 is the next to go; the new string takes the freed cell of s0,
  // clears and uploads only its own rectangle.
  atlas.drawString(&screen, str("s1").get(), 0, 0, 0);
  gl.clear();
  // 17 rounds up to 32, the same pool as the others, yet differs from their 20, so the upload's
  // width shows that it follows the new string and not the old one.
  font->widths["t"] = 17;
  atlas.drawString(&screen, str("t").get(), 0, 0, 0);
  // Drawing s1 put it behind s4, leaving s2 the oldest. t takes the cell s0 left, and s2 is then
  // evicted in turn, so the pool stays at five cells.
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"s3", "s4", "s1", "t"}));
  EXPECT_EQ(atlas.pooledCells(32), 5);
  EXPECT_EQ(atlas.cachedImage(str("t").get()), s0Cell);
  EXPECT_EQ(gl.count("glTexImage2D"), 0);
  ASSERT_EQ(gl.count("glTexSubImage2D"), 1);
  // Rows are stored bottom first: the 15 by 12 rectangle at the top of a 32 by 16 cell.
  EXPECT_NE(gl.callsTo("glTexSubImage2D")[0].find("0, 4, 17, 12"), std::string::npos)
      << gl.callsTo("glTexSubImage2D")[0];

  // s0 was evicted: drawing it again renders it again.
  const int before = font->renders(&screen);
  atlas.drawString(&screen, str("s0").get(), 0, 0, 0);
  EXPECT_EQ(font->renders(&screen), before + 1);
}

TEST_F(GlyphAtlasTest, AForgottenStringFreesItsCellForTheNextNewOne) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 5);
  for (const char* name : {"s0", "s1", "s2"}) atlas.drawString(&screen, str(name).get(), 0, 0, 0);
  // A plain pointer is enough for the comparison below, since the screen's log keeps the cell
  // alive after the atlas forgets the string.
  Image* s1Cell = atlas.cachedImage(str("s1").get());
  ASSERT_NE(s1Cell, nullptr);
  // A string not cached, or empty, changes nothing.
  atlas.forget(u"s9");
  atlas.forget(u"");
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"s0", "s1", "s2"}));
  atlas.forget(u"s1");
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"s0", "s2"}));
  // The next new string of the same pool takes s1's cell while the cache is not full: no
  // cell is made.
  font->widths["t"] = 17;
  atlas.drawString(&screen, str("t").get(), 0, 0, 0);
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"s0", "s2", "t"}));
  EXPECT_EQ(atlas.cachedImage(str("t").get()), s1Cell);
  // Three strings are cached in three cells, well under the capacity of 5, so the reuse came from
  // the forgotten cell and not from an eviction.
  EXPECT_EQ(atlas.pooledCells(32), 3);
  // Drawn again, the forgotten string is rendered again.
  const int before = font->renders(&screen);
  atlas.drawString(&screen, str("s1").get(), 0, 0, 0);
  EXPECT_EQ(font->renders(&screen), before + 1);
}

TEST_F(GlyphAtlasTest, AReusedCellIsClearedBeforeTheNewString) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 2);
  atlas.drawString(&screen, str("ink").get(), 0, 0, 0);
  atlas.drawString(&screen, str("x").get(), 0, 0, 0);  // evicts "ink"; both in the 32 pool
  // Three spaces are 30 wide, like "ink", so they ask for the 32 pool, where the evicted cell is
  // free. They leave no ink, so any colour found in the cell afterwards would come from the
  // earlier string.
  atlas.drawString(&screen, str("   ").get(), 0, 0, 0);
  ASSERT_EQ(screen.regions.size(), 3u);
  auto* cell = dynamic_cast<ImageIPhone*>(screen.regions[2].image.get());
  ASSERT_EQ(cell, screen.regions[0].image.get());
  // Filled with -1 so that a pixel the read leaves alone cannot pass for a cleared one.
  std::vector<int32_t> pixels(30 * 12, -1);
  // Raw rows start at the bottom of the image. The text box is at the top of the 16 high cell, so
  // its 12 rows begin at storage row 16 - 12 = 4.
  cell->getRGBRaw(pixels.data(), 0, 30, 0, cell->getHeight() - 12, 30, 12);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), 30 * 12);
  // The first string's ink was really there.
  auto* other = dynamic_cast<ImageIPhone*>(screen.regions[1].image.get());
  int32_t corner = 0;
  // Storage row height - 1 is the top row, so this reads the top left pixel of the cell, which the
  // fake font's solid box covers.
  other->getRGBRaw(&corner, 0, 1, 0, other->getHeight() - 1, 1, 1);
  EXPECT_EQ(uint32_t(corner), 0xFFFFFFFFu);
}

TEST_F(GlyphAtlasTest, OversizeCellsAreFreedWhenEvicted) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  font->widths["wide"] = 300;
  GlyphAtlas atlas(font.get(), 2);
  atlas.drawString(&screen, str("wide").get(), 0, 0, 0);
  // Holding a reference keeps the image alive after the atlas lets go, so its count can still be
  // read.
  ReferenceCountedPointer<Image> wide(atlas.cachedImage(str("wide").get()));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->getWidth(), 512);
  // The logged region holds a reference as well. It is dropped before the count is taken, so the
  // next draw changes the count only by what the atlas releases.
  screen.regions.clear();
  const int32_t heldByAtlasAndUs = wide->getRefCount();
  // The second string brings the count to the capacity of 2 and evicts "wide". An unpooled cell is
  // not kept for reuse: the atlas gives up its reference and the 512 pool stays empty.
  atlas.drawString(&screen, str("next").get(), 0, 0, 0);
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"next"}));
  EXPECT_EQ(wide->getRefCount(), heldByAtlasAndUs - 1);
  EXPECT_EQ(atlas.pooledCells(512), 0);
}

TEST_F(GlyphAtlasTest, CapacityBelowTwoStillDrawsTheNewString) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  font->widths["wide"] = 400;
  GlyphAtlas atlas(font.get(), 1);
  // The capacity is raised to 2. Eviction starts once the count reaches the capacity, so with 1 a
  // string would be evicted as soon as it was added.
  EXPECT_EQ(atlas.getCapacity(), 2);
  // 400 and 500 both need an oversize 512 cell, which is released on eviction. Evicting the wrong
  // one would therefore leave the drawn string without its cached image.
  font->widths["wider"] = 500;
  atlas.drawString(&screen, str("wide").get(), 0, 0, 0);
  atlas.drawString(&screen, str("wider").get(), 0, 0, 0);
  ASSERT_EQ(screen.regions.size(), 2u);
  // The drawn image is the one cached, alive and of the right size.
  EXPECT_EQ(screen.regions[1].image.get(), atlas.cachedImage(str("wider").get()));
  EXPECT_EQ(cached(atlas), (std::vector<std::string>{"wider"}));
}

TEST_F(GlyphAtlasTest, AnchorsPlaceTheTextBoxAndTheCellAroundIt) {
  // Margins of a shadow at (2, 2) with blur 6; text 41 by 13 (halves truncate).
  ReferenceCountedPointer<FakeFont> font(new FakeFont(13, 4, 8, 4, 8));
  font->widths["box"] = 41;
  GlyphAtlas atlas(font.get(), 30);
  struct Case {
    int32_t anchor, x, y;
  };
  // The anchor moves the text box, then the margins of 4 move the cell. With x 100 and width 41,
  // anchor 2 gives 100 - 20 - 4 = 76 and anchor 4 gives 100 - 41 - 4 = 55. With y 50 and height
  // 13, anchor 16 gives 50 - 6 - 4 = 40 and anchor 32 gives 50 - 13 - 4 = 33. When both flags of
  // an axis are set, 2 wins over 4 and 16 over 32.
  const Case cases[] = {
      {0, 96, 46},  {1 | 8, 96, 46}, {2, 76, 46},       {4, 55, 46},      {16, 96, 40},
      {32, 96, 33}, {2 | 4, 76, 46}, {16 | 32, 96, 40}, {4 | 32, 55, 33}, {2 | 16, 76, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "anchor " << c.anchor);
    screen.regions.clear();
    atlas.drawString(&screen, str("box").get(), 100, 50, c.anchor);
    ASSERT_EQ(screen.regions.size(), 1u);
    EXPECT_EQ(screen.regions[0].xDest, c.x);
    EXPECT_EQ(screen.regions[0].yDest, c.y);
  }
  // The anchor is not part of the key: ten placements share one render.
  EXPECT_EQ(font->renders(&screen), 1);

  // Direct drawing skips the cache and puts the text box where the cached path does.
  screen.regions.clear();
  // 256 asks for direct drawing and is combined with an ordinary anchor, here centring on x.
  atlas.drawString(&screen, str("direct").get(), 100, 50, 256 | 2);
  EXPECT_TRUE(screen.regions.empty());
  EXPECT_EQ(atlas.cachedImage(str("direct").get()), nullptr);
  ASSERT_EQ(font->draws.size(), 2u);
  EXPECT_EQ(font->draws[1].g, &screen);
  // "direct" is 60 wide, so half of it is 30. The margins are not subtracted, because the font is
  // given the corner of the text box and not of a cell.
  EXPECT_EQ(font->draws[1].x, 100 - 30);
  EXPECT_EQ(font->draws[1].y, 50);
  EXPECT_EQ(font->draws[1].anchor, 9);
}

TEST_F(GlyphAtlasTest, EmptyTextOrZeroHeightDrawsNothing) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 5);
  atlas.drawString(&screen, str("").get(), 0, 0, 0);
  // The cast picks the String overload, since a bare nullptr would fit the StringBuffer one
  // equally well.
  atlas.drawString(&screen, static_cast<String*>(nullptr), 0, 0, 0);
  // Offset 3 is the end of "abc", so this is a valid but empty substring.
  atlas.drawSubstring(&screen, str("abc").get(), 3, 0, 0, 0, 0);
  ReferenceCountedPointer<FakeFont> flat(new FakeFont(0));
  GlyphAtlas flatAtlas(flat.get(), 5);
  // A height of zero still rounds up to a cell of 1, but drawing stops before any cell is made or
  // the font is called.
  EXPECT_EQ(flatAtlas.getCellHeight(), 1);
  flatAtlas.drawString(&screen, str("abc").get(), 0, 0, 0);
  EXPECT_TRUE(screen.regions.empty());
  EXPECT_TRUE(font->draws.empty());
  EXPECT_TRUE(flat->draws.empty());
  EXPECT_EQ(atlas.cachedCount() + flatAtlas.cachedCount(), 0);
}

TEST_F(GlyphAtlasTest, BuffersAndSubstringsShareTheStringsEntry) {
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 5);
  atlas.drawString(&screen, str("mid").get(), 0, 0, 0);
  ReferenceCountedPointer<StringBuffer> buffer(new StringBuffer());
  buffer->append("mid");
  atlas.drawString(&screen, buffer.get(), 0, 0, 0);
  // Offset 2 and length 3 pick "mid" out of the longer string, so the key matches the entry made
  // by the first draw.
  atlas.drawSubstring(&screen, str("a mid b").get(), 2, 3, 0, 0, 0);
  EXPECT_EQ(font->renders(&screen), 1);
  ASSERT_EQ(screen.regions.size(), 3u);
  EXPECT_EQ(screen.regions[1].image.get(), screen.regions[0].image.get());
  EXPECT_EQ(screen.regions[2].image.get(), screen.regions[0].image.get());
  // The width is that of the three characters drawn, not of the string they were taken from.
  EXPECT_EQ(screen.regions[2].w, 30);
}

TEST(OutlineFont, StyleAndMargins) {
  ReferenceCountedPointer<OutlineFont> font(new OutlineFont(nullptr));
  EXPECT_EQ(font->getStyle(), 1);
  // Only 2 is accepted; 0, 4 and -1 fall outside 1..3 and leave the style as it was.
  for (int32_t style : {2, 0, 4, -1}) font->setStyle(style);
  EXPECT_EQ(font->getStyle(), 2);
  font->setStyle(3);
  EXPECT_EQ(font->getStyle(), 3);

  struct Case {
    bool on;
    int32_t dx, dy, blur;
    int32_t left, right, top, bottom;
  };
  // Each margin is the blur plus or minus the offset, never below zero. For offset (2, 2) and blur
  // 6, left is 6 - 2 = 4 and right 6 + 2 = 8. For (5, 0) and blur 2, left would be -3 and becomes
  // 0, while right is 7. With the shadow off, the same settings give no margins at all.
  const Case cases[] = {
      {false, 2, 2, 6, 0, 0, 0, 0}, {true, 2, 2, 6, 4, 8, 4, 8},   {true, 0, 0, 0, 0, 0, 0, 0},
      {true, 5, 0, 2, 0, 7, 2, 2},  {true, -3, -1, 2, 5, 0, 3, 1}, {true, 0, -4, 1, 1, 1, 5, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " blur " << c.blur);
    font->setShadowEnabled(c.on);
    font->setShadowOffset(c.dx, c.dy, c.blur);
    // Started at -9, a value no case expects, so an output that is not written fails.
    int32_t l = -9, r = -9, t = -9, b = -9;
    font->getMargins(l, r, t, b);
    EXPECT_EQ((std::vector<int32_t>{l, r, t, b}), (std::vector<int32_t>{c.left, c.right, c.top, c.bottom}));
  }
}

TEST(OutlineFont, DrawsOneOrTwoPassesWithShadowAndOutlineFlags) {
  ReferenceCountedPointer<OutlineFont> font(new OutlineFont(nullptr));
  font->setColor(0x112233);
  font->setOutlineColour(0x445566);
  font->setShadowColour(0x7F000000);
  font->setShadowOffset(2, 3, 6);
  struct Case {
    int32_t style;
    bool shadow;
    std::vector<std::pair<int32_t, int32_t>> passes;  // flags, colour
  };
  // Flag 1 asks for the shadow and flag 2 for the outline. Style 1 fills, style 2 fills and
  // outlines in a single pass in the text colour, and style 3 takes two passes: the fill with the
  // shadow, then the outline in its own colour and without a shadow. Colours arrive with full
  // alpha.
  const Case cases[] = {
      {1, false, {{0, 0xFF112233}}},
      {1, true, {{1, 0xFF112233}}},
      {2, true, {{3, 0xFF112233}}},
      {2, false, {{2, 0xFF112233}}},
      {3, true, {{1, 0xFF112233}, {2, 0xFF445566}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << c.style << " shadow " << c.shadow);
    font->setStyle(c.style);
    font->setShadowEnabled(c.shadow);
    // A new recorder for each case, so the passes and shadows counted below belong to this style
    // alone.
    RecordingGraphics g;
    font->drawString(&g, str("hi").get(), 5, 6, 2);
    // The same "hi" is drawn as a string, as a substring and from a buffer; all three have to give
    // identical passes.
    font->drawSubstring(&g, str("oh hi").get(), 3, 2, 5, 6, 2);
    ReferenceCountedPointer<StringBuffer> buffer(new StringBuffer());
    buffer->append("hi");
    font->drawString(&g, buffer.get(), 5, 6, 2);
    ASSERT_EQ(g.texts.size(), 3 * c.passes.size());
    for (size_t i = 0; i < g.texts.size(); ++i) {
      const auto& t = g.texts[i];
      EXPECT_EQ(t.text, "hi");
      EXPECT_EQ(std::vector<int32_t>({t.x, t.y, t.anchor}), std::vector<int32_t>({5, 6, 2}));
      // The passes of the three draws follow one another in the log, so the index modulo the pass
      // count finds the expected pass.
      EXPECT_EQ(t.flags, c.passes[i % c.passes.size()].first);
      EXPECT_EQ(uint32_t(t.color), uint32_t(c.passes[i % c.passes.size()].second));
    }
    if (c.shadow) {
      // One shadow per draw, also for style 3, whose second pass sets none. The vertical offset is
      // negated on the way, 3 becoming -3, while the horizontal one is kept.
      ASSERT_EQ(g.shadows.size(), 3u);
      EXPECT_EQ(
          std::vector<int32_t>({g.shadows[0].dx, g.shadows[0].dy, g.shadows[0].blur, g.shadows[0].argb}),
          std::vector<int32_t>({2, -3, 6, 0x7F000000}));
    } else {
      EXPECT_TRUE(g.shadows.empty());
    }
  }
}

// A real render: a shadowed string through the platform font lands inside its cell.
TEST_F(GlyphAtlasTest, RendersAShadowedStringIntoItsCell) {
  FontIPhone::installPlatform();
  ReferenceCountedPointer<Font> native(Font::getFont(0, 0, 16));
  ASSERT_TRUE(native);
  ReferenceCountedPointer<OutlineFont> font(new OutlineFont(native.get()));
  font->setShadowEnabled(true);
  font->setShadowOffset(2, 2, 6);
  // Black shadow under white text, so the pixel loop below can tell the two apart by colour.
  font->setShadowColour(int32_t(0xFF000000));
  font->setColor(0xFFFFFF);
  GlyphAtlas atlas(font.get(), 5);
  ReferenceCountedPointer<String> text(str("Styled"));
  const int32_t w = font->stringWidth(text.get()), h = font->getHeight();
  ASSERT_GT(w, 0);
  ASSERT_GT(h, 0);
  atlas.drawString(&screen, text.get(), 50, 60, 0);
  ASSERT_EQ(screen.regions.size(), 1u);
  const auto& r = screen.regions[0];
  // The text was asked for at (50, 60). Offset 2 with blur 6 gives margins of 4 on the left and
  // top and 8 on the right and bottom, so the cell starts at (46, 56) and is 12 larger than the
  // text on each axis.
  EXPECT_EQ(r.xDest, 46);
  EXPECT_EQ(r.yDest, 56);
  EXPECT_EQ(r.w, w + 12);
  EXPECT_EQ(r.h, h + 12);

  auto* image = dynamic_cast<ImageIPhone*>(r.image.get());
  ASSERT_NE(image, nullptr);
  const int32_t iw = image->getWidth(), ih = image->getHeight();
  // The whole image is read, including the part beyond the drawn region, so that ink landing
  // outside the region is noticed too.
  std::vector<int32_t> pixels(size_t(iw) * ih);
  image->getRGBRaw(pixels.data(), 0, iw, 0, 0, iw, ih);
  // Storage rows are bottom first.
  auto at = [&](int x, int y) { return uint32_t(pixels[size_t(ih - 1 - y) * iw + x]); };
  int white = 0, inked = 0, outside = 0;
  double whiteX = 0, whiteY = 0, shadowX = 0, shadowY = 0;
  int shadowed = 0;
  for (int y = 0; y < ih; ++y)
    for (int x = 0; x < iw; ++x) {
      const uint32_t p = at(x, y);
      // A fully transparent pixel counts as neither ink nor shadow.
      if (!p) continue;
      // Dark shadow ink (the blur's body), apart from the white glyphs.
      if ((p >> 24) >= 16 && ((p >> 16) & 0xFF) < 60 && ((p >> 8) & 0xFF) < 60 && (p & 0xFF) < 60) {
        // Positions are summed here and divided by the count after the loop, giving the mean
        // position of the shadow to set against that of the glyphs.
        ++shadowed;
        shadowX += x;
        shadowY += y;
      }
      // The blur's faintest tail may reach a pixel past the margins; the cell drawn stops there.
      if ((x >= r.w || y >= r.h) && (p >> 24) >= 8) ++outside;
      ++inked;
      // Opaque near-white glyph pixels sit inside the text box at the margins' corner.
      if ((p >> 24) == 255 && (p & 0xFF) > 200) {
        ++white;
        whiteX += x;
        whiteY += y;
        EXPECT_TRUE(x >= 4 && x < 4 + w && y >= 4 && y < 4 + h) << x << "," << y;
      }
    }
  EXPECT_GT(white, 10);
  // The style's shadow falls right and down, into the room the margins keep below the text.
  ASSERT_GT(shadowed, 10);
  // The two means have to differ by more than half a pixel on both axes. A shadow with its
  // vertical offset flipped would fall above the text and fail the second check.
  EXPECT_GT(shadowX / shadowed, whiteX / white + 0.5);
  EXPECT_GT(shadowY / shadowed, whiteY / white + 0.5);
  // Nothing of it is cut off at the cell's top: the first row holds no dark ink.
  for (int x = 0; x < r.w; ++x) EXPECT_LT(at(x, 0) >> 24, 8u) << "top row, x " << x;
  EXPECT_GT(inked, white);  // the shadow around them
  EXPECT_EQ(outside, 0);
  // Takes the platform fonts out again so that later tests do not start with them installed.
  Font::installPlatform({});
}

// Pooled cells share page textures on the GL screen: cached strings of every width draw
// from the right rectangle of the right page (also after the page grew), on both GL
// versions, and a run of cached draws binds no texture per string.
namespace atlaspages {

using gl2d_test::expectColour;
using gl2d_test::Rgba;

// Fills each string's box with the colour its table gives.
class ColourFont : public TextFont {
 public:
  Class* getClass() override { return new NamedClass("ColourFont"); }
  void drawString(Graphics* g, String* text, int32_t x, int32_t y, int32_t) override {
    // at() throws for text without a style, so a wrongly built key does not go unnoticed.
    const auto& s = styles.at(text->toUtf8());
    g->setColor(s.second);
    g->fillRect(x, y, s.first, 8);
  }
  // These overloads and the width calls returning 0 are not needed by the strings drawn here,
  // which all arrive as whole Strings.
  void drawString(Graphics*, StringBuffer*, int32_t, int32_t, int32_t) override {}
  void drawSubstring(Graphics*, String*, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t charsWidth(const array<char16_t>&, int32_t, int32_t) override { return 0; }
  int32_t charWidth(char16_t) override { return 0; }
  int32_t getBaselinePosition() override { return 6; }
  int32_t getHeight() override { return 8; }
  int32_t stringWidth(String* text) override { return styles.at(text->toUtf8()).first; }
  int32_t substringWidth(String*, int32_t, int32_t) override { return 0; }
  std::map<std::string, std::pair<int32_t, int32_t>> styles;  // width, colour
};

struct Sample {
  // The colour is given twice, packed for setColor and as channels for the comparison. The widths
  // 6, 12, 20, 40, 70 and 130 round up to 8, 16, 32, 64, 128 and 256, one for each pool.
  const char* text;
  int32_t width, colour;
  Rgba rgb;
};
// One string per pool (8 .. 256 wide): six rows, more than a new page holds.
const Sample kSamples[] = {
    {"a", 6, 0xFF0000, {255, 0, 0, 255}},     {"bb", 12, 0x00FF00, {0, 255, 0, 255}},
    {"ccc", 20, 0x0000FF, {0, 0, 255, 255}},  {"dddd", 40, 0xFFFF00, {255, 255, 0, 255}},
    {"eeeee", 70, 0x00FFFF, {0, 255, 255, 255}}, {"ffffff", 130, 0xFF00FF, {255, 0, 255, 255}},
};

void drawPagedStrings(int version) {
  SCOPED_TRACE(testing::Message() << "GL ES " << version);
  auto context = host::gl::Context::create(version);
  ASSERT_TRUE(context);
  ASSERT_TRUE(context->makeCurrent());
  // Cleared before the device is created, as the 1.1 device takes its starting viewport from this
  // cache.
  midp::ScreenAdapter::setViewportCache(0, 0, 0, 0);
  std::unique_ptr<GLES> device(version == 1 ? static_cast<GLES*>(GLES1Device::create())
                                            : static_cast<GLES*>(GLES2Device::create()));
  ImageIPhone::installPlatform();
  registerTextureDeleteDevice(device.get());
  gl2d_test::makeLayer(*context, *device);
  {
    // The inner block ends the life of the display, graphics, font and atlas while the device is
    // still registered and the context current.
    gl2d_test::TurnedDisplay display;
    ReferenceCountedPointer<GraphicsGL> g(GraphicsGL::create(display.get(), device.get(), version));
    ASSERT_TRUE(g);
    ReferenceCountedPointer<ColourFont> font(new ColourFont());
    for (const Sample& s : kSamples) font->styles[s.text] = {s.width, s.colour};
    // A capacity of 10 is above the six samples, so none is evicted and the second round draws
    // from the cache.
    GlyphAtlas atlas(font.get(), 10);
    // Rendered (the page grows while rows are added), then the frame is cleared and every
    // string drawn again from the cache.
    g->invalidateState();
    for (const Sample& s : kSamples) atlas.drawString(g.get(), str(s.text).get(), 0, 0, 0);
    g->setColor(0);
    // Black over the whole surface removes the first round, so what the checks read comes from the
    // cached draws alone.
    g->fillRect(0, 0, 96, 64);
    // Rows are 10 apart and 8 high, which leaves a black gap of two between strings.
    for (int i = 0; i < 6; ++i) atlas.drawString(g.get(), str(kSamples[i].text).get(), 2, 2 + 10 * i, 0);
    ASSERT_TRUE(context->presentRenderbuffer());
    const auto& frame = context->frameSink().lastFrame();
    for (int i = 0; i < 6; ++i) {
      const Sample& s = kSamples[i];
      // Last column of the string, held to the edge of the surface: "a" ends at 2 + 6 - 1 = 7,
      // while "ffffff" would end at 131 and is checked at 95.
      const int y = 2 + 10 * i, right = std::min(2 + s.width - 1, 95);
      expectColour(frame, 2, y, s.rgb, s.text);
      expectColour(frame, right, y + 7, s.rgb, s.text);
      // The neighbours just outside the box have to stay black; a rectangle taken from the wrong
      // place on the page would bring in another row's colour.
      expectColour(frame, 1, y, {0, 0, 0, 255}, "left of the string");
      expectColour(frame, 2, y + 8, {0, 0, 0, 255}, "below the string");
      // A string that runs to the edge has no column to its right to check.
      if (right < 95) expectColour(frame, right + 1, y, {0, 0, 0, 255}, "right of the string");
    }
    EXPECT_EQ(device->getError(), GLenum(GL_NO_ERROR));
    const auto path = std::filesystem::absolute("glyph-atlas-pages-gles" + std::to_string(version) + ".png");
    EXPECT_TRUE(context->frameSink().writeLastFramePng(path.string()));
    g = nullptr;
  }
  // Teardown runs in this order on purpose: pending texture deletes go through the device while it
  // is registered, then it is unregistered, destroyed, and the context let go last.
  FlushTextureDeletes();
  registerTextureDeleteDevice(nullptr);
  device.reset();
  host::gl::Context::clearCurrent();
}

TEST(GlyphAtlasPages, CachedStringsDrawFromTheirPageRectanglesOnBothVersions) {
  drawPagedStrings(1);
  drawPagedStrings(2);
}

TEST_F(GlyphAtlasTest, ARunOfCachedDrawsBindsNoTexturePerString) {
  gl2d_test::TurnedDisplay display;
  ReferenceCountedPointer<GraphicsGL> g(GraphicsGL::create(display.get(), device.get(), 2));
  ReferenceCountedPointer<FakeFont> font(new FakeFont(12));
  GlyphAtlas atlas(font.get(), 30);
  std::vector<ReferenceCountedPointer<String>> texts;
  // The labels are 70 to 90 wide, so all twenty need cells from the 128 pool.
  for (int i = 0; i < 20; ++i) texts.push_back(str(("label " + std::to_string(i * 37)).c_str()));
  g->invalidateState();
  for (const auto& t : texts) atlas.drawString(g.get(), t.get(), 0, 0, 0);
  // Twenty different texts under a capacity of 30: each is rendered once and none is evicted.
  EXPECT_EQ(font->renders(g.get()), 20);

  // The log is cleared after the cells are filled, so the counts below cover cached draws alone.
  gl.clear();
  for (int round = 0; round < 2; ++round)
    for (const auto& t : texts) atlas.drawString(g.get(), t.get(), 10, 10, 0);
  EXPECT_EQ(font->renders(g.get()), 20);
  EXPECT_EQ(gl.count("glDrawArrays"), 40);
  // Two rounds of 20 give 40 draws. Since the cells lie on a shared page, one bind at most serves
  // the whole run, where a texture per string would need a new bind at each change of string.
  EXPECT_LE(gl.count("glBindTexture"), 1);
  EXPECT_LE(gl.count("glTexParameteri"), 4);
  EXPECT_EQ(gl.count("glTexImage2D") + gl.count("glTexSubImage2D"), 0);
  g = nullptr;
}

}  // namespace atlaspages

}  // namespace atlastest
