// The asset compiler: golden bytes of each file format, the checks on the readable sources,
// and the sample bundle's own sources.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "assetc/AssetFormats.h"

namespace {

using nlohmann::json;

std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  // unsigned char keeps bytes from 0x80 up positive; as a signed char, 0xfd would index before the
  // digits.
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}

TEST(AssetcFormatTest, GoldenBytes) {
  assetc::SoundEventTable sounds;
  // Two flags give 02 01 03, then 0001 counts the events. The event follows as 85 in two bytes
  // (0055), then 1, 255 and true in one byte each.
  sounds.groupFlags = {1, 3};
  sounds.events = {{85, 1, 255, true}};
  EXPECT_EQ(hex(assetc::writeSoundEvents(sounds)),
            "0201030001"
            "0055"
            "01"
            "ff"
            "01");

  std::vector<assetc::Animation3D> anims(1);
  // 300 is 012c. The event's three values differ in width: -1 takes two bytes (ffff), 2 also two,
  // and -3 a single one (fd).
  anims[0].start = 10;
  anims[0].end = 300;
  anims[0].events = {{-1, 2, -3}};
  EXPECT_EQ(hex(assetc::writeAnim3D(anims)),
            "0001"
            "000a"
            "012c"
            "0001"
            "ffff"
            "0002"
            "fd");

  assetc::VectorAnimations v;
  v.animations.resize(1);
  // One frame (01) lasting 300 (012c) with three commands (03). The image's operands 5, -6, 7 come
  // out as 0007 0005 fffa, the colour's 99 as the single byte 63, and command 9 has no operands.
  // The 34 zeros are 17 bytes, one frame count for each animation left.
  v.animations[0].frames = {{300, {{assetc::OP_IMAGE, {5, -6, 7}}, {assetc::OP_COLOR, {99}}, {9, {}}}}};
  // Image commands put the entry first in the file; the other 17 animations have no frames.
  EXPECT_EQ(hex(assetc::writeAnimData(v)),
            "01"
            "012c"
            "03"
            "00"
            "0007"
            "0005"
            "fffa"
            "0a"
            "63"
            "09" +
                std::string(34, '0'));

  // 7 and 100 (64 in hex) take four bytes, 25 (19 in hex) two and 3 one; both lists start with a
  // two-byte count.
  assetc::SpriteAtlas atlas{{7}, {{100, 25, 3}}};
  EXPECT_EQ(hex(assetc::writeAtlas(atlas)),
            "0001"
            "00000007"
            "0001"
            "00000064"
            "0019"
            "03");
}

TEST(AssetcSourceTest, RefusesWhatTheGameCannotHold) {
  struct Case {
    const char* what;
    json doc;
    std::string error;  // a fragment of the reason
  };
  const json frame = json::parse(R"({"duration": 10, "commands": [["fillRect", 0, 0, 4, 4]]})");
  // Two animations of 101 frames each: the error has to name 202, so the limit is on the sum over
  // the animations, not on one list.
  json tooManyFrames = json::parse(R"({"palette": [], "animations": [{"frames": []}, {"frames": []}]})");
  for (int f = 0; f < 101; ++f) {
    tooManyFrames["animations"][0]["frames"].push_back(frame);
    tooManyFrames["animations"][1]["frames"].push_back(frame);
  }
  json tooManyAnims = json::parse(R"({"palette": [], "animations": []})");
  for (int a = 0; a < 19; ++a) tooManyAnims["animations"].push_back(json::parse(R"({"frames": []})"));

  // Wraps one command in a document with a single frame, so that the command is what the parser
  // has to refuse.
  auto oneCommand = [](const char* command) {
    return json::parse(
        std::string(R"({"palette": [], "animations": [{"frames": [{"duration": 1, "commands": [)") + command +
        "]}]}]}");
  };
  // Some cases step just past a limit: 19 animations against 18, and a colour channel of 256
  // against a byte's 255. 40000 is beyond the 32767 of a signed 16-bit number.
  const Case cases[] = {
      {"unknown command", oneCommand(R"(["spiral", 1])"), "unknown command"},
      {"operand count", oneCommand(R"(["line", 1, 2])"), "takes 4"},
      {"palette index", oneCommand(R"(["color", 100])"), "palette index"},
      {"operand range", oneCommand(R"(["marker", 40000, 0])"), "outside"},
      {"frames", tooManyFrames, "202 frames"},
      {"animations", tooManyAnims, "more than 18"},
      {"colour", json::parse(R"({"palette": [[0, 0, 256]], "animations": []})"), "outside"},
  };
  for (const Case& c : cases) {
    assetc::VectorAnimations out;
    std::string error;
    EXPECT_FALSE(assetc::parseVectorAnimations(c.doc, out, error)) << c.what;
    // The fragment ties the refusal to its intended reason; a parser that failed over something
    // else would not pass.
    EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
  }

  assetc::SoundEventTable sounds;
  std::string error;
  EXPECT_FALSE(assetc::parseSoundEvents(
      json::parse(R"({"groups": [{"name": "a"}], "events": [{"file": "sfx_nothing.wav", "group": "a"}]})"),
      sounds, error));
  EXPECT_NE(error.find("not a sound file"), std::string::npos) << error;
  // The event names group b, but only a is declared.
  EXPECT_FALSE(assetc::parseSoundEvents(
      json::parse(R"({"groups": [{"name": "a"}], "events": [{"file": "sfx_cash.wav", "group": "b"}]})"),
      sounds, error));
  // 256 is one more than a byte holds.
  EXPECT_FALSE(assetc::parseSoundEvents(
      json::parse(
          R"({"groups": [{"name": "a"}], "events": [{"file": "sfx_cash.wav", "group": "a", "pool": 256}]})"),
      sounds, error));
  EXPECT_FALSE(assetc::parseSoundEvents(json::array(), sounds, error));  // not an object

  std::vector<assetc::Animation3D> anims;
  EXPECT_FALSE(assetc::parseAnim3D(json::parse(R"({"animations": [{"start": 5, "end": 4}]})"), anims, error));
  // An event has three values, as in the golden bytes; two are too few.
  EXPECT_FALSE(assetc::parseAnim3D(
      json::parse(R"({"animations": [{"start": 5, "end": 6, "events": [[1, 2]]}]})"), anims, error));
  // Ids go up: a row may skip ahead, never back.
  EXPECT_FALSE(assetc::parseAnim3D(
      json::parse(R"({"animations": [{"start": 0, "end": 1}, {"id": 0, "start": 0, "end": 1}]})"), anims, error));
  // The first row has no id and takes 0, the second takes 3. The list therefore has 4 entries, and
  // the skipped entry 2 reads as zeros.
  ASSERT_TRUE(assetc::parseAnim3D(
      json::parse(R"({"animations": [{"start": 0, "end": 1}, {"id": 3, "start": 7, "end": 9}]})"), anims, error))
      << error;
  ASSERT_EQ(anims.size(), 4u);
  EXPECT_EQ(anims[2].start, 0);
  EXPECT_EQ(anims[2].end, 0);
  EXPECT_EQ(anims[3].start, 7);
  assetc::SpriteAtlas atlas;
  EXPECT_FALSE(assetc::parseAtlas(
      json::parse(R"({"sprites": [1], "images": [{"appearance": 1, "image": 26}]})"), atlas, error));
}

TEST(AssetcSourceTest, SampleBundleSourcesCompile) {
  auto load = [](const char* name) {
    std::ifstream in(std::string(ZIBS_CONTENT_ASSETS) + "/" + name);
    // No callback, no exceptions, comments allowed: a file that does not parse gives a discarded
    // value instead of throwing.
    return json::parse(in, nullptr, false, true);
  };
  std::string error;
  assetc::SoundEventTable sounds;
  ASSERT_TRUE(assetc::parseSoundEvents(load("soundevents.json"), sounds, error)) << error;
  // Event i plays sound file i: the music tracks are sound ids 0 to 11; event 86, the
  // joy-buzzer cue, plays the buzzer's file 85.
  ASSERT_EQ(sounds.events.size(), 87u);
  for (int i = 0; i < 86; ++i) EXPECT_EQ(sounds.events[static_cast<size_t>(i)].file, i);
  EXPECT_EQ(sounds.events[86].file, 85);
  assetc::VectorAnimations anims;
  ASSERT_TRUE(assetc::parseVectorAnimations(load("animations2d.json"), anims, error)) << error;
  EXPECT_EQ(anims.animations[0].frames.size(), 4u);
  std::vector<assetc::Animation3D> anims3d;
  ASSERT_TRUE(assetc::parseAnim3D(load("anim3d.json"), anims3d, error)) << error;
  EXPECT_FALSE(anims3d.empty());
}

}  // namespace
