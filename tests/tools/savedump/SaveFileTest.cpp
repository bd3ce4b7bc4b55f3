/*
 * Builds small save files in memory, damages some of them, and checks what the reader accepts and
 * what its report says. A payload of version 140 goes inside a container with a checksum, while
 * older versions are passed bare. Reading takes two stages, the container first and then the
 * settings or slot payload, so damage that the checksum does not cover has to be caught by the
 * second. The reports are compared by searching their joined lines for a fragment.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "savedump/SaveFile.h"

namespace {

using savefile::Kind;

std::string joined(const savefile::Report& r) {
  std::string out;
  for (const auto& l : r.lines) out += l + "\n";
  return out;
}

// Only slots 0 and 2 are filled, so the others show how an empty slot is reported, and the control
// character in "B\x01" shows how names are escaped. wrap has an effect only for version 140.
std::vector<uint8_t> settingsFile(int version, bool wrap = true) {
  savefile::Settings s;
  s.version = version;
  s.slots[0] = {std::string("Ann"), true};
  s.slots[2] = {std::string("B\x01"), false};
  const auto payload = savefile::encodeSettings(s);
  return wrap && version == 140 ? savefile::wrapPayload(payload) : payload;
}

TEST(SaveFileTest, ChecksumCoversOffset4ToTheLastEightPayloadBytes) {
  const std::vector<uint8_t> file = settingsFile(140);
  ASSERT_TRUE(savefile::readContainer(file).ok);
  std::vector<uint8_t> changed = file;
  changed[4] ^= 1;  // inside the sum
  EXPECT_FALSE(savefile::readContainer(changed).ok);
  changed = file;
  // The four bytes of the container's checksum end the file, so this is the low byte of the
  // version before them: 140 becomes 141.
  changed[file.size() - 5] ^= 1;  // the trailing version: outside the sum
  auto c = savefile::readContainer(changed);
  EXPECT_TRUE(c.ok);
  // ...and then the settings reader catches it.
  EXPECT_FALSE(savefile::inspect(changed, Kind::Settings).ok);
  // Golden: each byte adds (signed value + 0x2F1B).
  EXPECT_EQ(savefile::checksum({0, 0, 0, 0, 1, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}, 4, 10), 2 * 0x2F1B);
}

TEST(SaveFileTest, SettingsOfEveryReadVersion) {
  struct Case {
    int version;
    bool ok;
    const char* fragment;
  };
  for (const Case& c : {Case{140, true, "trailing version: 140"}, Case{139, true, "rewrites it as 140"},
                        Case{138, true, "slot 6: (no name), free"},
                        Case{130, true, "slot 2: \"B\\x01\", free"}, Case{137, false, "unknown version"}}) {
    const auto report = savefile::inspect(settingsFile(c.version), Kind::Settings);
    EXPECT_EQ(report.ok, c.ok) << c.version << "\n" << joined(report);
    EXPECT_NE(joined(report).find(c.fragment), std::string::npos) << c.version << "\n" << joined(report);
  }
  const auto v130 = joined(savefile::inspect(settingsFile(130), Kind::Settings));
  EXPECT_NE(v130.find("slot 0: \"Ann\", used"), std::string::npos);
  // Version 130 holds slots 0 to 2 only, while version 138 above still reports a slot 6.
  EXPECT_EQ(v130.find("slot 3"), std::string::npos);
}

TEST(SaveFileTest, DamagedSettingsAndContainers) {
  // A version-140 payload whose trailing version is 139.
  savefile::Settings s;
  auto payload = savefile::encodeSettings(s);
  // Integers are stored high byte first, so the last byte is the low one. It is changed before
  // wrapping, and the container around it stays valid.
  payload[payload.size() - 1] = 139;
  EXPECT_NE(joined(savefile::inspect(savefile::wrapPayload(payload), Kind::Settings))
                .find("trailing version is not"),
            std::string::npos);
  // Leftover bytes after a version-138 payload.
  auto longer = settingsFile(138);
  longer.push_back(0);
  EXPECT_NE(joined(savefile::inspect(longer, Kind::Settings)).find("1 bytes after"), std::string::npos);
  // A cut payload never reads past its end.
  auto cut = settingsFile(138);
  // Version 138 has no container, so the payload reader itself has to notice the end.
  cut.resize(30);
  EXPECT_NE(joined(savefile::inspect(cut, Kind::Settings)).find("ends inside"), std::string::npos);

  // Format-1 containers: the count must lie in 5..0x7FFFF and fit the file.
  auto format1 = [](uint32_t n, size_t have) {
    // The format number and the count are both big-endian, followed by have bytes of filler.
    // Keeping n apart from have lets the count disagree with the bytes present.
    std::vector<uint8_t> f = {0, 0, 0, 1, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    f.resize(8 + have, 0x20);
    return f;
  };
  EXPECT_TRUE(savefile::readContainer(format1(5, 5)).ok);
  EXPECT_FALSE(savefile::readContainer(format1(4, 5)).ok);
  EXPECT_FALSE(savefile::readContainer(format1(0x80000, 16)).ok);
  EXPECT_FALSE(savefile::readContainer(format1(100, 20)).ok);  // count beyond the file
  EXPECT_FALSE(savefile::readContainer(std::vector<uint8_t>(8, 0)).ok);
}

TEST(SaveFileTest, SlotsAndNames) {
  // The trailing version exists only in 139 and 140, and the second group of four bytes is absent
  // in 130. Passing false writes 1 there instead of the version.
  auto slot = [](int version, bool trailingMatches) {
    std::vector<uint8_t> p = {0, 0, 0, uint8_t(version), 0, 0, 1, 0};
    if (version != 130) p.insert(p.end(), {0, 0, 0, 2});
    p.push_back(1);                         // tutorial done
    p.insert(p.end(), {9, 9, 9, 9, 9, 9});  // simulation and world blocks
    if (version == 139 || version == 140)
      p.insert(p.end(), {0, 0, 0, uint8_t(trailingMatches ? version : 1)});
    return version == 140 ? savefile::wrapPayload(p) : p;
  };
  for (int v : {130, 138, 139, 140}) {
    auto r = savefile::inspect(slot(v, true), Kind::Slot);
    EXPECT_TRUE(r.ok) << v << "\n" << joined(r);
    // The six bytes exclude the trailing version, so the count is the same for all four versions.
    EXPECT_NE(joined(r).find("blocks: 6 bytes"), std::string::npos) << joined(r);
  }
  EXPECT_FALSE(savefile::inspect(slot(139, false), Kind::Slot).ok);
  // Only the last part of a path counts. Slot names end at 6, in line with the settings' slots 0
  // to 6.
  EXPECT_EQ(savefile::kindForName("/x/vroxset"), Kind::Settings);
  EXPECT_EQ(savefile::kindForName("vroxdat6"), Kind::Slot);
  EXPECT_EQ(savefile::kindForName("vroxdat7"), std::nullopt);
}

}  // namespace
