// zibs started on a home whose save files were damaged on the disk: a damaged settings
// file must not hide the saved game, and a slot that cannot be read must not be written
// over unless the player agrees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/scenegame/PlayRunSupport.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"

namespace damagedhome {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

size_t count(const std::string& text, const std::string& fragment) {
  size_t n = 0;
  for (size_t at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
  return n;
}

class DamagedHome : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("zibs-damagedhome-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(home());
    screenrun::writeHome(home(), nullptr);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path home() const { return dir / "home"; }
  fs::path doc(const std::string& name) const { return home() / "Documents" / name; }

  // Runs zibs on the home with a script of scripts/; answers its exit status and log.
  int run(const std::string& script, std::string& log, const std::string& screenshot = "",
          const fs::path& runHome = fs::path()) {
    const fs::path logPath = dir / "log";
    std::ostringstream cmd;
    cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (runHome.empty() ? home() : runHome).string()
        << "' --headless --seed 7 --device preferredLanguages=en --script '" << ZIBS_SCENEGAME_SCRIPTS_DIR << "/"
        << script << "'";
    if (!screenshot.empty()) cmd << " --screenshot '" << screenshot << "'";
    cmd << " >'" << logPath.string() << "' 2>&1";
    const int status = std::system(cmd.str().c_str());
    log = readFile(logPath);
    return status;
  }

  // The home's settings as the game reads them at its next start.
  bool slotListed(int32_t slot) {
    const host::DirectoryRoots previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home().string()});
    midp::ReferenceCountedPointer<AppEngine> engine(new AppEngine());
    engine->loadSettings();
    const bool used = engine->isSlotUsed(slot);
    host::setDirectoryRoots(previous);
    return used;
  }

  fs::path dir;
};

// One flipped bit in the settings file: the start lists the slot again from its file, the
// player picks it from the slot list and plays it.
TEST_F(DamagedHome, ADamagedSettingsFileStillListsTheSavedGameAndItLoads) {
  const std::string saved = readFile(doc("vroxdat0"));
  std::string settings = readFile(doc("vroxset"));
  ASSERT_GT(settings.size(), 41u);
  settings[40] = static_cast<char>(settings[40] ^ 1);
  writeFile(doc("vroxset"), settings);
  std::string log;
  ASSERT_EQ(run("save_kill.txt", log), 0) << log;
  EXPECT_NE(log.find("save file: checksum mismatch"), std::string::npos) << log;
  // Loaded by the start's check of the slots, then again when the player picked it.
  EXPECT_GE(count(log, "game slot 0 loaded:"), 2u) << log;
  EXPECT_EQ(log.find("menu: a new game started"), std::string::npos) << log;
  EXPECT_NE(readFile(doc("vroxdat0")), saved) << "the game played on was saved at the end";
  EXPECT_TRUE(slotListed(0));
}

// A field out of range in the slot (its checksum made right again): the slot stays listed,
// the player is asked, says no, and the file is the same bytes after the run.
TEST_F(DamagedHome, AnUnreadableSlotDeclinedIsKeptByteForByte) {
  const std::string file = readFile(doc("vroxdat0"));
  ASSERT_GT(file.size(), 30u);
  midp::array<signed char> whole(static_cast<int32_t>(file.size()));
  for (size_t i = 0; i < file.size(); ++i) whole[static_cast<int32_t>(i)] = static_cast<signed char>(file[i]);
  midp::array<signed char> payload = AppEngine::unpackSaveFile(whole);
  ASSERT_GT(payload.length, 17);
  payload[16] = 2;  // the player's gender, the simulation block's first int, becomes 2
  std::string damaged(reinterpret_cast<const char*>(payload.getData()), static_cast<size_t>(payload.length));
  const uint32_t sum = static_cast<uint32_t>(AppEngine::checksum(payload, 4, payload.length - 4));
  for (int shift : {24, 16, 8, 0}) damaged += static_cast<char>((sum >> shift) & 0xFF);
  writeFile(doc("vroxdat0"), damaged);

  std::string log;
  // The question, as the player sees it (kept as shots/unreadable_slot_question.png), on a
  // copy of the home: the run answers the telemetry question, which is not asked again.
  fs::create_directories("shots");
  const fs::path copy = dir / "question-home";
  fs::copy(home(), copy, fs::copy_options::recursive);
  ASSERT_EQ(run("unreadable_slot_question.txt", log, fs::absolute("shots/unreadable_slot_question.png").string(), copy),
            0)
      << log;
  EXPECT_EQ(readFile(copy / "Documents" / "vroxdat0"), damaged);
  ASSERT_EQ(run("unreadable_slot_decline.txt", log), 0) << log;
  EXPECT_NE(log.find("game slot 0 cannot be read"), std::string::npos) << log;
  EXPECT_NE(log.find("menu: the unreadable game in slot 0 is kept"), std::string::npos) << log;
  EXPECT_EQ(log.find("game slot 0 loaded:"), std::string::npos) << log;
  EXPECT_EQ(readFile(doc("vroxdat0")), damaged);
  EXPECT_TRUE(slotListed(0)) << "still there for a later yes";
}

}  // namespace damagedhome
