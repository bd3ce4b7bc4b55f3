// The atlas tool's files read back by the UI renderer: sprites, bounds, images and their
// textures, the pools of queued quads, and damaged atlas files that must draw nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "assetc/AssetFormats.h"
#include "atlasc/AtlasBuild.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/Loader.h"
#include "m3gwriter/M3GWriter.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/ScreenAdapter.h"
#include "support/TestSupport.h"

namespace {

using midp::ReferenceCountedPointer;
using nlohmann::json;

// Runs small JSON atlas descriptions through the atlas tool and checks what the UI renderer makes
// of the result. Most tests parse this source, or an altered copy, build an atlas from it, write
// the files into a temporary bundle's res directory and let a fresh UiRenderer load them from
// there. The damaged-index test skips the files: it pairs intact meshes from this source with a
// hand-made index and hands both straight to the renderer. Rendering with a null graphics object
// empties the queue, so queue, pool and recorder checks need no GL context.
const char* const kSource = R"({
  "images": [{"image": 3, "size": 64, "blend": 1, "appearance": 900},
             {"image": 25, "size": 32, "blend": 2, "appearance": 901}],
  "masters": [{"name": "bar", "size": [12, 6], "shapes": [{"rect": [0, 0, 12, 6], "color": "#FF00FF00"}]}],
  "sprites": [
    {"id": 2, "image": 3, "size": [10, 6], "shapes": [{"disc": [5, 3, 3], "color": "#FFFF0000"}]},
    {"id": 4, "image": 3, "size": [9, 4], "anchor": [0, 0], "shapes": []},
    {"id": 5, "image": 3, "master": "bar", "region": [4, 0, 4, 6]},
    {"id": 6, "image": 25, "size": [8, 8], "shapes": [{"ring": [4, 4, 4, 2], "color": "#FFFFFFFF"}]}
  ]})";

// Each test gets its own bundle directory, but the directory roots are shared by the whole
// process, so they are saved before the change and put back afterwards.
class AtlasTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = host::directoryRoots();
    std::filesystem::create_directories(dir_ / "bundle" / "res");
    host::setDirectoryRoots({(dir_ / "bundle").string(), (dir_ / "home").string()});
  }
  void TearDown() override { host::setDirectoryRoots(previous_); }
  std::filesystem::path res() const { return dir_ / "bundle" / "res"; }
  // The build and the write share one error string, and a refused source writes nothing because
  // the second call is skipped. A source that is not valid JSON throws from the parse instead of
  // returning false.
  bool build(const std::string& source, std::string& error) {
    atlasc::Atlas atlas;
    return atlasc::buildAtlas(json::parse(source), atlas, error) &&
           atlasc::writeAtlasFiles(atlas, res().string(), error);
  }

  testsupport::TempDir dir_;
  host::DirectoryRoots previous_;
};

TEST_F(AtlasTest, RendererReadsWhatTheToolWrote) {
  std::string error;
  ASSERT_TRUE(build(kSource, error)) << error;
  EXPECT_TRUE(std::filesystem::exists(res() / "texture_quad_event_kiss.m3g"));
  EXPECT_TRUE(std::filesystem::exists(res() / "texture_quad_ui_zibs_logo_small.m3g"));

  UiRenderer ui;
  ui.loadData();
  // The count is the highest id plus one, 6 + 1 = 7, not the four sprites listed. The gaps at 0, 1
  // and 3 still take a place, so an id can serve directly as an index.
  ASSERT_EQ(ui.getSpriteCount(), 7) << "ids 0 to 6, those without art empty";
  EXPECT_EQ(ui.getImageCount(), 2);
  EXPECT_EQ(ui.getSpriteWidth(2), 10.0f);
  EXPECT_EQ(ui.getSpriteHeight(2), 6.0f);
  EXPECT_EQ(ui.getSpriteWidth(4), 9.0f) << "bounds always hold (0, 0): the top-left anchor";
  EXPECT_EQ(ui.getSpriteHeight(4), 4.0f);
  // Sprite 5 has no size of its own: its region [4, 0, 4, 6] cuts 4 of the master's 12 pixels,
  // starting at x 4.
  EXPECT_EQ(ui.getSpriteWidth(5), 4.0f) << "a slice of its master";
  EXPECT_EQ(ui.getSpriteWidth(0), 0.0f);

  // Sprite bounds are known once the data is loaded, but textures wait for loadImage. That call
  // takes the image number plus 256, so 259 is image 3, while getImageTexture takes the position
  // in the atlas's image list, where image 3 comes first.
  EXPECT_EQ(ui.getImageTexture(0), nullptr);
  ui.loadImage(259);
  ASSERT_NE(ui.getImageTexture(0), nullptr);
  EXPECT_EQ(ui.getImageTexture(1), nullptr);
  midp::Texture2D* first = ui.getImageTexture(0);
  ui.loadImage(259);
  EXPECT_EQ(ui.getImageTexture(0), first) << "loading again changes nothing";
  ui.unloadImage(259);
  EXPECT_EQ(ui.getImageTexture(0), nullptr);
  // A second unload of the same image must be harmless.
  ui.unloadImage(259);
}

TEST_F(AtlasTest, AnImageThatFailedToLoadIsTriedAgain) {
  std::string error;
  ASSERT_TRUE(build(kSource, error)) << error;
  const std::filesystem::path file = res() / "texture_quad_event_kiss.m3g", aside = res() / "aside";
  // Moving the file aside makes the load of image 3 fail while the atlas data itself stays
  // readable.
  std::filesystem::rename(file, aside);
  UiRenderer ui;
  ui.loadData();
  {
    testsupport::LogCapture logs;
    ui.loadImage(259);
  }
  EXPECT_EQ(ui.getImageTexture(0), nullptr);
  std::filesystem::rename(aside, file);
  ui.loadImage(259);
  EXPECT_NE(ui.getImageTexture(0), nullptr) << "the file is readable again: the next load attaches it";
}

// Nine pieces of distinct sizes, once at the window frame's sprites (71) and once elsewhere (87).
TEST_F(AtlasTest, NineSliceFramesCloseOnEveryScreen) {
  const int widths[3] = {6, 4, 8}, heights[3] = {5, 3, 7};
  json source = json::parse(kSource);
  // The column is k % 3 and the row k / 3, so piece 5 is 8 wide and 3 high. Nine ids follow each
  // first one: 71 to 79 and 87 to 95.
  for (int first : {71, 87})
    for (int k = 0; k < 9; ++k)
      source["sprites"].push_back({{"id", first + k}, {"image", 3}, {"size", {widths[k % 3], heights[k / 3]}}});
  std::string error;
  ASSERT_TRUE(build(source.dump(), error)) << error;

  // Keeps the id, vertical centre and vertical scale of each quad in drawing order, which the
  // checks below rely on to match quad k with piece k.
  struct Seen : UiRenderer::Recorder {
    struct Quad {
      int32_t id;
      float y, scaleY;
    };
    std::vector<Quad> quads;
    void sprite(int32_t id, float, float y, float, float, float scaleY) override {
      quads.push_back({id, y, scaleY});
    }
    void rendered() override {}
  };
  // A frame at y 20, 40 high: rows centred at 22.5, 39 and 56.5; the side edges span 28 pixels.
  const float full = 28.0f / 3.0f, inset = 26.0f / 3.0f;
  struct Case {
    int fbW, fbH, first;
    float topY, bottomY, centreScale;
  };
  const Case cases[] = {
      {320, 480, 71, 22.5f, 56.5f, full},   // phone: no exception
      {320, 480, 87, 22.5f, 56.5f, full},
      {768, 1024, 71, 23.5f, 55.5f, inset},  // tablet window frame: bars a pixel in, centre shorter
      {768, 1024, 87, 22.5f, 56.5f, full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.fbH) + " high, sprite " + std::to_string(c.first));
    midp::ScreenAdapter::create(c.fbW, c.fbH);
    UiRenderer ui;
    ui.loadData();
    Seen seen;
    ui.setRecorder(&seen);
    ui.drawNineSlice(c.first, 10, 20, 50, 40, 1.0f);
    ASSERT_EQ(seen.quads.size(), 9u);
    // Row by row, left to right: only the top bar (1), the centre (4) and the bottom bar (7) vary
    // between the cases.
    const float ys[9] = {22.5f, c.topY, 22.5f, 39, 39, 39, 56.5f, c.bottomY, 56.5f};
    const float scales[9] = {1, 1, 1, full, c.centreScale, full, 1, 1, 1};
    for (int k = 0; k < 9; ++k) {
      EXPECT_EQ(seen.quads[k].id, c.first + k);
      EXPECT_FLOAT_EQ(seen.quads[k].y, ys[k]) << "piece " << k;
      EXPECT_FLOAT_EQ(seen.quads[k].scaleY, scales[k]) << "piece " << k;
    }
    // The recorder is detached because it is destroyed before the renderer, which would otherwise
    // keep a pointer to it.
    ui.setRecorder(nullptr);
    ui.render(nullptr);
  }
  // The screen adapter outlives the test, so the phone size is restored for whatever runs next.
  midp::ScreenAdapter::create(320, 480);
}

TEST_F(AtlasTest, ToolRefusesSpritesNamingMissingImagesOrMasters) {
  std::string error;
  json bad = json::parse(kSource);
  // Entry 0 of the list is the sprite with id 2, and the message must name the id, not the
  // position.
  bad["sprites"][0]["image"] = 7;
  atlasc::Atlas atlas;
  EXPECT_FALSE(atlasc::buildAtlas(bad, atlas, error));
  EXPECT_NE(error.find("sprite 2"), std::string::npos) << error;
  bad = json::parse(kSource);
  bad["sprites"][2]["master"] = "frame";
  EXPECT_FALSE(atlasc::buildAtlas(bad, atlas, error));
  bad = json::parse(kSource);
  bad["sprites"][0]["size"] = json::array({100, 6});  // wider than its 64-pixel image
  EXPECT_FALSE(atlasc::buildAtlas(bad, atlas, error));
  EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
}

TEST_F(AtlasTest, QuadsComeFromPoolsThatGrowOnceAndRenderEmptiesTheQueue) {
  std::string error;
  ASSERT_TRUE(build(kSource, error)) << error;
  UiRenderer ui;
  ui.loadData();
  ui.drawSprite(2, 10, 10, 1.0f, 1.0f, 1.0f, 0.0f);
  ui.drawSprite(2, 20, 10, 1.0f, 1.0f, 1.0f, 0.0f);
  ui.drawSprite(2, 30, 10, 1.0f, 1.0f, 1.0f, 0.0f);
  ui.drawSprite(0, 30, 10, 1.0f, 1.0f, 1.0f, 0.0f);  // an empty sprite: a group with nothing below
  EXPECT_EQ(ui.getPoolSize(2), 3);
  EXPECT_EQ(ui.getQueuedCount(), 4);
  // Each queued quad moves the depth 0.1 forward from -50, and the empty sprite counts too: -50 +
  // 4 * 0.1 = -49.6.
  EXPECT_FLOAT_EQ(ui.getNextDepth(), -49.6f);
  EXPECT_EQ(ui.getNextLayer(), 4);
  ui.render(nullptr);
  EXPECT_EQ(ui.getQueuedCount(), 0);
  EXPECT_EQ(ui.getNextDepth(), -50.0f);
  EXPECT_EQ(ui.getNextLayer(), 0);
  ui.drawSprite(2, 10, 10, 1.0f, 1.0f, 1.0f, 0.0f);
  EXPECT_EQ(ui.getPoolSize(2), 3) << "a pool never shrinks";
  // Sprites outside the atlas and quads nobody could place are dropped.
  ui.drawSprite(-1, 0, 0, 1, 1, 1, 0);
  ui.drawSprite(99, 0, 0, 1, 1, 1, 0);
  ui.drawSprite(2, std::nanf(""), 0, 1, 1, 1, 0);
  EXPECT_EQ(ui.getQueuedCount(), 1);
  // A three-slice narrower than its caps plus a pixel shows the caps alone.
  ui.render(nullptr);
  // Sprite 5 is 4 wide, so the caps take 8 and the middle needs a width of at least 9. At 8.5 two
  // quads are queued; at 9 three more join them, making 5.
  ui.drawThreeSlice(5, 5, 5, 100, 10, 8.5f, 1.0f);
  EXPECT_EQ(ui.getQueuedCount(), 2);
  ui.drawThreeSlice(5, 5, 5, 100, 10, 9.0f, 1.0f);
  EXPECT_EQ(ui.getQueuedCount(), 5);
  ui.render(nullptr);
}

// An index that disagrees with its meshes in every way the files can.
TEST_F(AtlasTest, DamagedIndexesDrawNothingInsteadOfCrashing) {
  std::string error;
  atlasc::Atlas atlas;
  ASSERT_TRUE(atlasc::buildAtlas(json::parse(kSource), atlas, error)) << error;
  std::vector<uint8_t> meshes;
  ASSERT_TRUE(m3gw::writeDocument(atlas.meshes, meshes, &error)) << error;
  const auto roots = midp::Loader::load(meshes.data(), meshes.size());
  ASSERT_GT(roots.length, 0);

  // Only the index varies between cases; the meshes stay intact. The expected sprite count equals
  // the number of ids in the index, so a bad id keeps its place as a sprite.
  struct Case {
    const char* what;
    assetc::SpriteAtlas index;
    int sprites;
  };
  const Case cases[] = {
      {"user ids naming nothing or the wrong kind",
       {{10002, 5, 900, 424242}, {{900, 3, 1}, {424242, 3, 1}}},
       4},
      {"image numbers outside 0 to 25", {{10002}, {{900, 26, 1}, {901, -1, 7}}}, 1},
  };
  for (const Case& c : cases) {
    ReferenceCountedPointer<midp::Group> root(midp::Group::cast(roots[0].get()));
    const std::string bytes = assetc::writeAtlas(c.index);
    ReferenceCountedPointer<midp::ByteArrayInputStream> in(new midp::ByteArrayInputStream(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
    ReferenceCountedPointer<midp::DataInputStream> data(new midp::DataInputStream(in.get()));
    testsupport::LogCapture logs;
    UiRenderer ui;
    ui.readAtlas(data.get(), root.get());
    EXPECT_EQ(ui.getSpriteCount(), c.sprites) << c.what;
    for (int s = 0; s < c.sprites; ++s) ui.drawSprite(s, 5, 5, 1, 1, 1, 0);
    // With the offset of 256 these ask for images 26 and -1, the two numbers just outside the
    // range that the second case puts in its index.
    ui.loadImage(282);
    ui.loadImage(255);
    ui.render(nullptr);
    // Damage must be survived but also reported, so a silent pass fails here.
    EXPECT_FALSE(logs.lines().empty()) << c.what;
  }
  // Negative counts and an index that ends early.
  for (const std::vector<unsigned char>& bytes :
       {std::vector<unsigned char>{0xFF, 0xFF, 0, 1}, std::vector<unsigned char>{0, 9, 0, 0, 0x27}}) {
    // The first input opens with 0xFFFF, which is -1 as a signed 16-bit count. The second promises
    // 9 entries and ends after three more bytes.
    ReferenceCountedPointer<midp::ByteArrayInputStream> in(
        new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
    ReferenceCountedPointer<midp::DataInputStream> data(new midp::DataInputStream(in.get()));
    UiRenderer ui;
    ui.readAtlas(data.get(), nullptr);
    // Nothing of a partly read index is kept, so even sprite 0 lies outside the atlas and its draw
    // queues nothing.
    EXPECT_EQ(ui.getSpriteCount(), 0);
    ui.drawSprite(0, 1, 1, 1, 1, 1, 0);
    EXPECT_EQ(ui.getQueuedCount(), 0);
  }
}

}  // namespace
