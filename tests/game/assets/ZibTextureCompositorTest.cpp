// Person-texture compositing and its disk cache in a temporary Caches folder: the file and
// index bytes, hits across requests and restarts, one file per save slot of the player,
// and damaged or unwritable cache files, each a miss that compresses and writes again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>

#include "ModelTestSupport.h"
#include "game/assets/PvrtcCompressor.h"
#include "game/assets/ZibTextureCompositor.h"
#include "host/gl/FrameSink.h"
#include "render/ImageIPhone.h"
#include "texgen/TexGen.h"

using modeltest::Appearance;
using modeltest::CompositingMode;
using modeltest::Group;
using modeltest::Image2D;
using modeltest::Mesh;
using modeltest::ModelBundleTest;
using modeltest::ModelManager;
using modeltest::Node;
using modeltest::ReferenceCountedPointer;
using modeltest::String;
using modeltest::Texture2D;
using modeltest::VectorSE;
using modeltest::meshAt;
using modeltest::meshWithPlaceholder;
using midp::PvrtcCompressor;
using midp::ZibTextureCompositor;
namespace fs = std::filesystem;

namespace {

// The highest byte comes first, so be32(32) gives the bytes 00 00 00 20. The cast keeps each
// byte's bits whatever the sign of char.
std::string be32(uint32_t v) {
  std::string b;
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
  return b;
}

// The index as written for 8 persons with only the given player-row entries of slot 0
// or of another slot.
std::string expectedIndex(int slot, int columnA, const std::string& skin, int columnB, const std::string& layer) {
  // The header is the count of player rows, 7, and then the count of persons, 8. Each of the 15
  // rows has 11 entries, and an entry is a two-byte length, high byte first, followed by that many
  // characters. An empty entry is thus two zero bytes. With skin_a.png and layer_a.png the whole
  // index is 8 + 15 * 11 * 2 + 10 + 11 = 359 bytes.
  std::string b = be32(7) + be32(8);
  for (int row = 0; row < 7 + 8; ++row) {
    for (int c = 0; c < 11; ++c) {
      // A slot from 0 to 6 picks a player row. The other persons' rows, from 7 on, stay empty
      // here.
      std::string e = row == slot && c == columnA ? skin : row == slot && c == columnB ? layer : "";
      b.push_back(static_cast<char>(e.size() >> 8));
      b.push_back(static_cast<char>(e.size() & 0xFF));
      b += e;
    }
  }
  return b;
}

}  // namespace

// Gives each test its own small images and an empty Caches folder. Compositors made on that folder
// share nothing but what is on disk, so making a second one stands for a restart of the game.
class CompositorTest : public modeltest::ModelBundleTest {
 protected:
  void SetUp() override {
    // The base set-up has to run first, because bundle() and dir_ are used below.
    ModelBundleTest::SetUp();
    midp::ImageIPhone::installPlatform();
    const fs::path res = bundle() / "res";
    fs::create_directories(res);
    ASSERT_TRUE(texgen::writePng(texgen::skin(1, 1, 32), (res / "skin_a.png").string()));
    ASSERT_TRUE(texgen::writePng(texgen::layer(1, 0x2E5FA8, 1, 32), (res / "layer_a.png").string()));
    ASSERT_TRUE(texgen::writePng(texgen::skin(2, 1, 32), (res / "skin_b.png").string()));
    // At 48 x 32 this image is neither square nor a power of two on both sides, while the others
    // are 32 x 32.
    host::gl::FrameImage odd;
    odd.width = 48;
    odd.height = 32;
    odd.rgba.assign(48 * 32 * 4, 200);
    ASSERT_TRUE(host::gl::writePng(odd, (res / "odd.png").string()));
    caches_ = dir_ / "home" / "Caches";
    // Only Caches itself is made. The tc folder inside it is left to the compositor, which lets a
    // test put something else in its place.
    fs::create_directories(caches_);
  }
  // The person count of 8 has to agree with the one in expectedIndex. The slot is set before the
  // first request because it picks the row and file used for person 0.
  std::unique_ptr<ZibTextureCompositor> compositor(int slot = 0) {
    auto c = std::make_unique<ZibTextureCompositor>(caches_.string(), 8);
    c->setCurrentSlot(slot);
    return c;
  }
  // The texture of the player's torso: skin column 4, layer column 5.
  ReferenceCountedPointer<Texture2D> torso(ZibTextureCompositor& c, const char* skin, const char* layer,
                                           bool compress = true, int person = 0) {
    // The pointer holds a reference of its own, so the one that came with getTexture's result is
    // given back below. A null result is passed on for the test to check.
    ReferenceCountedPointer<Texture2D> t(
        c.getTexture(person, 4, new String(skin), 5, layer ? new String(layer) : nullptr, compress));
    if (t) t->release();
    return t;
  }
  // A file that cannot be opened reads as an empty string, so callers that need it to exist check
  // its size or compare it with known bytes.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  fs::path caches_;
};



TEST_F(CompositorTest, FirstRequestWritesTheCacheFileAndIndexAndTheSecondCompressesNothing) {
  auto c = compositor();
  ReferenceCountedPointer<Texture2D> t = torso(*c, "skin_a.png", "layer_a.png");
  ASSERT_NE(t, nullptr);
  ASSERT_NE(t->getImage(), nullptr);
  // The format is compared by its low byte alone, leaving out whatever the higher bits carry.
  EXPECT_EQ(t->getImage()->getFormat() & 0xFF, Image2D::PVRTC_RGBA_4);
  EXPECT_EQ(t->getLevelFilter(), Texture2D::FILTER_NEAREST);
  EXPECT_EQ(t->getImageFilter(), Texture2D::FILTER_LINEAR);
  EXPECT_EQ(c->getCompressCount(), 1);
  EXPECT_EQ(c->getCompositeCount(), 1);

  const std::string file = read(caches_ / "tc" / "pvrtcp0-4-5");
  // The file is a 12-byte prefix of width, height and data length, then the PVR data. That data
  // starts with a 52-byte header whose tag stands at offset 44, so the pixels begin at 12 + 52 =
  // 64.
  ASSERT_EQ(file.size(), 12u + PvrtcCompressor::fileBytes(32));
  EXPECT_EQ(file.substr(0, 12), be32(32) + be32(32) + be32(PvrtcCompressor::fileBytes(32)));
  EXPECT_EQ(file.substr(12 + 44, 4), "PVR!");
  // The texture's level 0 is the file's first level.
  ASSERT_GE(t->getImage()->getLevelSize(0), 512);
  // Level 0 at 4 bits a pixel takes 32 * 32 / 2 = 512 bytes.
  EXPECT_EQ(std::memcmp(t->getImage()->getLevelData(0), file.data() + 12 + 52, 512), 0);
  EXPECT_EQ(read(caches_ / "tc" / "index"), expectedIndex(0, 4, "skin_a.png", 5, "layer_a.png"));

  ReferenceCountedPointer<Texture2D> again = torso(*c, "skin_a.png", "layer_a.png");
  // Both counts stay at 1: a hit skips the compositing of skin and layer as well as the
  // compression.
  EXPECT_EQ(c->getCompressCount(), 1);
  EXPECT_EQ(c->getCompositeCount(), 1);
  EXPECT_EQ(std::memcmp(again->getImage()->getLevelData(0), file.data() + 12 + 52, 512), 0);

  // After a restart the index and file still serve it.
  auto restarted = compositor();
  torso(*restarted, "skin_a.png", "layer_a.png");
  // The counts start at zero in each compositor, so 0 here means that the picture came from disk.
  EXPECT_EQ(restarted->getCompressCount(), 0);
}

TEST_F(CompositorTest, SaveSlotsPersonsAndLayersKeepTheirOwnFilesAndRows) {
  auto c = compositor(0);
  torso(*c, "skin_a.png", "layer_a.png");
  c->setCurrentSlot(3);
  torso(*c, "skin_a.png", "layer_a.png");
  EXPECT_EQ(c->getCompressCount(), 2) << "slot 3 has its own row";
  EXPECT_TRUE(fs::exists(caches_ / "tc" / "pvrtcp0-4-5"));
  EXPECT_TRUE(fs::exists(caches_ / "tc" / "pvrtcp3-4-5"));
  // Person 0 is the player, whose file name has a p and the save slot. Other persons are named by
  // their own number, so person 5 and slot 5 do not collide.
  EXPECT_EQ(c->getCacheFileName(5, 4, 5), "pvrtc5-4-5");

  // Without a layer column B is empty; a request with a layer then misses, and back.
  torso(*c, "skin_b.png", nullptr, true, 5);
  EXPECT_EQ(c->rowOf(5)[4], "skin_b.png");
  EXPECT_EQ(c->rowOf(5)[5], "");
  torso(*c, "skin_b.png", nullptr, true, 5);
  // The repeated request is a hit: two compressions for the slots and one for person 5.
  EXPECT_EQ(c->getCompressCount(), 3);
  // The file name holds the columns and not the image names, so person 5 has one file for columns
  // 4 and 5. Each change of layer replaces the picture before it, which is why going back to no
  // layer compresses a fifth time.
  torso(*c, "skin_b.png", "layer_a.png", true, 5);
  EXPECT_EQ(c->getCompressCount(), 4);
  torso(*c, "skin_b.png", nullptr, true, 5);
  EXPECT_EQ(c->getCompressCount(), 5);

  // Uncompressed: no cache read or write, RGB 565.
  const auto before = read(caches_ / "tc" / "index");
  ReferenceCountedPointer<Texture2D> plain = torso(*c, "skin_a.png", "layer_a.png", false, 6);
  EXPECT_EQ(plain->getImage()->getFormat() & 0xFF, Image2D::RGB565);
  EXPECT_EQ(c->getCompressCount(), 5);
  EXPECT_FALSE(fs::exists(caches_ / "tc" / "pvrtc6-4-5"));
  EXPECT_EQ(read(caches_ / "tc" / "index"), before);

  // An index for another number of persons is ignored as a whole.
  ZibTextureCompositor other(caches_.string(), 9);
  // The index on disk has skin_b.png in this place, so an empty entry shows that its rows were not
  // taken over.
  EXPECT_EQ(other.rowOf(5)[4], "");
}

TEST_F(CompositorTest, AnImageTheEncoderCannotTakeStaysUncompressedAndUncached) {
  auto c = compositor();
  ReferenceCountedPointer<Texture2D> t = torso(*c, "odd.png", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getImage()->getFormat() & 0xFF, Image2D::RGB565);
  EXPECT_EQ(t->getImage()->getWidth(), 48);
  // The request falls back to RGB 565 before anything is compressed, and no file is left behind.
  EXPECT_EQ(c->getCompressCount(), 0);
  EXPECT_FALSE(fs::exists(caches_ / "tc" / "pvrtcp0-4-5"));
}

TEST_F(CompositorTest, DamagedCacheFilesAndIndexesAreMissesThatAreWrittenAgain) {
  const fs::path file = caches_ / "tc" / "pvrtcp0-4-5";
  const fs::path index = caches_ / "tc" / "index";
  auto put = [](const fs::path& p, const std::string& bytes) {
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the next compositor reads them.
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  };
  // Overwrites four bytes in place. The total length stays the same, so the changed field is the
  // only damage.
  auto setBE = [](std::string& b, size_t at, uint32_t v) { b.replace(at, 4, be32(v)); };
  struct Case {
    const char* name;
    // Edits copies of the good bytes, which the loop then writes back. The check file is not among
    // them, so its case removes it from disk directly.
    std::function<void(std::string& file, std::string& index)> damage;
  };
  // Each entry breaks one thing and leaves the rest intact. The flipped pixel byte disturbs no
  // length or header field, so the structure alone cannot show it. The entry past the end turns
  // the last length into 9 * 256 + 120 = 2424 with no bytes following. The text "<gone>" is a
  // marker for the loop to delete the file instead of writing it.
  const Case cases[] = {
      {"short file", [](std::string& f, std::string&) { f.resize(f.size() - 9); }},
      {"empty file", [](std::string& f, std::string&) { f.clear(); }},
      {"longer file", [](std::string& f, std::string&) { f += "xx"; }},
      {"negative length", [&](std::string& f, std::string&) { setBE(f, 8, 0xFFFFFFF0u); }},
      {"length of another side", [&](std::string& f, std::string&) { setBE(f, 8, PvrtcCompressor::fileBytes(16)); }},
      {"sides not matching the data", [&](std::string& f, std::string&) { setBE(f, 0, 64); setBE(f, 4, 64); }},
      {"not square", [&](std::string& f, std::string&) { setBE(f, 4, 16); }},
      {"not a power of two", [&](std::string& f, std::string&) { setBE(f, 0, 24); setBE(f, 4, 24); }},
      {"side 1", [&](std::string& f, std::string&) { setBE(f, 0, 1); setBE(f, 4, 1); }},
      {"wrong tag", [](std::string& f, std::string&) { f[12 + 44] = 'X'; }},
      {"wrong flags", [](std::string& f, std::string&) { f[12 + 16] = 0x18; }},
      {"header of another size", [](std::string& f, std::string&) { f[12 + 4] = 16; }},
      {"wrong header size", [](std::string& f, std::string&) { f[12] = 44; }},
      {"cache file gone", [](std::string& f, std::string&) { f = "<gone>"; }},
      {"a pixel byte flipped", [](std::string& f, std::string&) { f[12 + 52 + 100] ^= 0x04; }},
      {"check file gone", [&](std::string&, std::string&) { fs::remove(fs::path(file.string() + ".sum")); }},
      {"index truncated", [](std::string&, std::string& i) { i.resize(i.size() - 1); }},
      {"index with a trailing byte", [](std::string&, std::string& i) { i += '\0'; }},
      {"index entry past the end", [](std::string&, std::string& i) { i[i.size() - 1] = 'x'; i[i.size() - 2] = 9; }},
      {"index of another player row count", [&](std::string&, std::string& i) { setBE(i, 0, 6); }},
      {"index empty", [](std::string&, std::string& i) { i.clear(); }},
  };
  for (const Case& k : cases) {
    // Every case starts without a cache, so damage from the case before cannot carry over.
    fs::remove_all(caches_ / "tc");
    {
      // This compositor fills the cache and is gone before the damage is done.
      auto c = compositor();
      torso(*c, "skin_a.png", "layer_a.png");
    }
    const std::string goodFile = read(file), goodIndex = read(index);
    std::string f = goodFile, i = goodIndex;
    k.damage(f, i);
    if (f == "<gone>")
      fs::remove(file);
    else
      put(file, f);
    put(index, i);
    // A new compositor has to read the damaged files, as nothing is held in memory from the first
    // one.
    auto c = compositor();
    ReferenceCountedPointer<Texture2D> t = torso(*c, "skin_a.png", "layer_a.png");
    ASSERT_NE(t, nullptr) << k.name;
    EXPECT_EQ(t->getImage()->getFormat() & 0xFF, Image2D::PVRTC_RGBA_4) << k.name;
    EXPECT_EQ(c->getCompressCount(), 1) << k.name << ": a miss";
    // The same images give the same bytes again, so the rewritten file can be compared whole with
    // the first.
    EXPECT_EQ(read(file), goodFile) << k.name << ": rewritten whole";
    EXPECT_EQ(read(index), goodIndex) << k.name << ": index rewritten";
  }
}

// An update may change a skin or layer and keep its name: the cached picture of the old
// images is a miss, and the new one is cached for the next start.
TEST_F(CompositorTest, AnImageChangedUnderItsNameIsCompositedAgain) {
  const fs::path res = bundle() / "res";
  const fs::path file = caches_ / "tc" / "pvrtcp0-4-5";
  {
    auto c = compositor();
    torso(*c, "skin_a.png", "layer_a.png");
  }
  const std::string before = read(file);
  struct Change {
    const char* name;
    std::function<bool()> change;
  };
  const Change changes[] = {
      {"skin", [&] { return texgen::writePng(texgen::skin(2, 1, 32), (res / "skin_a.png").string()); }},
      {"layer", [&] { return texgen::writePng(texgen::layer(1, 0xA83A2E, 1, 32), (res / "layer_a.png").string()); }},
  };
  // The changes add up: the layer is replaced while the skin is already the new one. Each round
  // therefore compares with the file as it stood just before, not with the first one.
  for (const Change& k : changes) {
    const std::string cached = read(file);
    ASSERT_TRUE(k.change()) << k.name;
    auto c = compositor();
    ReferenceCountedPointer<Texture2D> t = torso(*c, "skin_a.png", "layer_a.png");
    // The names in the index still match the request, so the miss has to come from the images'
    // contents.
    EXPECT_EQ(c->getCompressCount(), 1) << k.name << " changed: a miss";
    EXPECT_TRUE(read(file) != cached) << k.name << ": the new picture is cached";
    ASSERT_GE(t->getImage()->getLevelSize(0), 512);
    // The string returned by read lives until the whole expression ends, so the pointer into it is
    // valid during the comparison.
    EXPECT_EQ(std::memcmp(t->getImage()->getLevelData(0), read(file).data() + 12 + 52, 512), 0) << k.name;
    auto restarted = compositor();
    torso(*restarted, "skin_a.png", "layer_a.png");
    EXPECT_EQ(restarted->getCompressCount(), 0) << k.name << ": unchanged since, a hit";
  }
  EXPECT_TRUE(read(file) != before);
}

TEST_F(CompositorTest, AFailedWriteIsLoggedRecordsNothingAndStillGivesTheTexture) {
  fs::create_directories(caches_);
  // With a plain file named tc in the way, no folder of that name can be made and no cache file
  // can be opened below it.
  std::ofstream(caches_ / "tc") << "a file where the folder should be";
  auto c = compositor();
  ReferenceCountedPointer<Texture2D> t = torso(*c, "skin_a.png", "layer_a.png");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->getImage()->getFormat() & 0xFF, Image2D::PVRTC_RGBA_4);
  EXPECT_EQ(c->rowOf(0)[4], "") << "nothing recorded for a file that was not written";
  torso(*c, "skin_a.png", "layer_a.png");
  // With nothing recorded, the second request is a miss too and compresses again, even within the
  // same compositor.
  EXPECT_EQ(c->getCompressCount(), 2);
}
