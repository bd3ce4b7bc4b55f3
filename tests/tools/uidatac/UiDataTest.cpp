/*
 * Checks the UI data codec in both directions: JSON sources become UiData and then bytes, and
 * bytes are decoded and dumped back to JSON. The build helper carries the forward path for the
 * tests that compare or damage bytes. The remaining tests call fromJson directly and look at the
 * reason it gives, or at the layouts it fills from the sample source.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "uidatac/UiData.h"

namespace {

using nlohmann::json;

// Uses EXPECT because an ASSERT cannot return from a function that has a result. After a failure
// the bytes built so far still go back to the caller, whose own checks then run on them.
std::vector<uint8_t> build(const json& source) {
  uidata::UiData data;
  std::string error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(uidata::fromJson(source, data, error)) << error;
  EXPECT_TRUE(uidata::encode(data, bytes, error)) << error;
  return bytes;
}

TEST(UiDataTest, GoldenBytesOfASmallSource) {
  const json source = json::parse(R"({
    "layouts": [{"elements": [{"kind": -1, "id": 39}, {"kind": 3, "value": -14}]}],
    "animImageGroups": [{"id": 12, "mask": 5}],
    "uiImageGroups": [{"value": 268, "groups": [0, 31]}]
  })");
  // Ids take two bytes and masks four, high byte first. Groups 0 and 31 set the lowest and the
  // highest mask bit, hence 0x80, 0, 0, 1.
  const std::vector<uint8_t> want = {
      1,                           // one layout
      2, 0xFF, 0,  39,   3, 0, 3,  // two elements: kind -1 id 39, kind 3 id 3 (value -14)
      1, 0,    12, 0,    0, 0, 5,  // one animation image: id 12, mask 5
      1, 0,    14, 0x80, 0, 0, 1   // one UI image: id 14 (value 268), groups 0 and 31
  };
  EXPECT_EQ(build(source), want);
}

TEST(UiDataTest, DumpRebuildsTheSameBytesIncludingValuesWithTwoIds) {
  // Values 3 and 0 each have two data ids; the dump keeps the id so nothing moves.
  const json source = json::parse(R"({
    "layouts": [{"name": "a", "elements": [{"kind": 7, "id": 5}, {"kind": 7, "id": 1}, {"kind": 1, "id": 39}]}],
    "uiImageGroups": [{"id": 2, "mask": -1}]
  })");
  const std::vector<uint8_t> bytes = build(source);
  uidata::UiData decoded;
  std::string error;
  ASSERT_TRUE(uidata::decode(bytes, decoded, error)) << error;
  EXPECT_EQ(build(uidata::toJson(decoded)), bytes);
  // Id 5 stands for value 3, which the dump writes as well as the id.
  EXPECT_EQ(uidata::toJson(decoded)["layouts"][0]["elements"][0]["value"], 3);
}

TEST(UiDataTest, SourceErrorsNameThePlace) {
  struct Case {
    const char* source;
    const char* fragment;
  };
  const Case cases[] = {
      {R"({"layouts": [{"elements": [{"kind": 1, "id": 40}]}]})", "layouts[0].elements[0]"},
      {R"({"layouts": [{"elements": [{"kind": 1, "value": 9999}]}]})", "no data id maps to value 9999"},
      {R"({"layouts": [{"elements": [{"kind": 1, "id": 0, "value": 3}]}]})", "does not match"},
      {R"({"layouts": [{"elements": [{"kind": 200, "id": 0}]}]})", "\"kind\" is a byte"},
      {R"({"uiImageGroups": [{"id": 1, "groups": [32]}]})", "uiImageGroups[0]"},
      {R"({"animImageGroups": [{"mask": 1}]})", "needs \"id\""},
  };
  for (const Case& c : cases) {
    // Fresh objects for each case, so that text left by an earlier error cannot satisfy the search
    // below.
    uidata::UiData data;
    std::string error;
    EXPECT_FALSE(uidata::fromJson(json::parse(c.source), data, error)) << c.source;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << c.source << " -> " << error;
  }
  json many = {{"uiImageGroups", json::array()}};
  // The list length is a single byte in the file, and 128 is one more than a signed byte holds.
  for (int i = 0; i < 128; ++i) many["uiImageGroups"].push_back({{"id", 0}, {"mask", 1}});
  uidata::UiData data;
  std::string error;
  EXPECT_FALSE(uidata::fromJson(many, data, error));
}

TEST(UiDataTest, DecodeRefusesDamagedFiles) {
  const std::vector<uint8_t> good = build(json::parse(R"({"uiImageGroups": [{"id": 14, "mask": 1}]})"));
  uidata::UiData data;
  std::string error;
  ASSERT_TRUE(uidata::decode(good, data, error));
  // The cut runs from 0 to one byte short of the full size, so the empty file is tried too.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    std::vector<uint8_t> shorter(good.begin(), good.begin() + static_cast<long>(cut));
    EXPECT_FALSE(uidata::decode(shorter, data, error)) << "cut at " << cut;
  }
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_FALSE(uidata::decode(longer, data, error));
  std::vector<uint8_t> badId = good;
  // The file ends with the low id byte and four mask bytes, which puts the id five from the end.
  badId[good.size() - 5] = 40;  // the UI image's data id
  EXPECT_FALSE(uidata::decode(badId, data, error));
  EXPECT_NE(error.find("out of range"), std::string::npos);
}

TEST(UiDataTest, SampleSourceBuilds) {
  std::ifstream in(std::string(ZIBS_CONTENT_UI) + "/zibsui.json");
  ASSERT_TRUE(in);
  const json source = json::parse(in);
  uidata::UiData data;
  std::string error;
  ASSERT_TRUE(uidata::fromJson(source, data, error)) << error;
  // Ends the test here when layout 1 is missing, because it is indexed below.
  ASSERT_GE(data.layouts.size(), 2u);
  // Layout 1 is the dream-progress box: it shows string slots 1 and 2 (-14 and -15).
  std::vector<int> values;
  for (const auto& e : data.layouts[1].elements) values.push_back(uidata::kIdTable[e.id]);
  EXPECT_NE(std::find(values.begin(), values.end(), -14), values.end());
  EXPECT_NE(std::find(values.begin(), values.end(), -15), values.end());
}

}  // namespace
