#pragma once
// zibs run as a program on the input scripts of tests/playthrough/scripts, headless on the
// sample bundle, with the seed 7 and English: its status, log (stderr), standard output
// (the state digest), the last frame (kept as shots/<shot>.png) and what it saved.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "game/assets/DLCHandler.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/gl/FrameSink.h"
#include "host/net/Digest.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/AppWorldServices.h"

namespace playthrough {

namespace fs = std::filesystem;

struct ZibsRun {
  int status = -1;
  std::string log;  // standard error
  std::string out;  // standard output: the digest line
  host::gl::FrameImage picture;
  fs::path shotDir;  // the run's own picture folder

  std::string digest() const { return out.substr(0, out.find('\n')); }

  // The picture a `shot <name>` line of the script wrote; empty when it wrote none.
  host::gl::FrameImage shot(const std::string& name) const {
    host::gl::FrameImage image;
    host::gl::readPng((shotDir / (name + ".png")).string(), image);
    return image;
  }
};

inline std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A fresh folder for one test's homes and logs under the system's temporary folder.
inline fs::path freshFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("zibs-playthrough-" + name + "-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One run of scripts/<script>.txt (or of the script file at an absolute path) on `home`
// with the digest printed at its end. The run's pictures go in a folder of their own,
// shots/<shot>: the last frame as <shot>.png and the script's named shots beside it, so
// two runs of one script at once never read each other's. Without `picture` the run keeps
// no screenshot (and so draws no frame).
inline ZibsRun runScript(const std::string& script, const fs::path& home, int gles, const std::string& shot,
                     const std::string& extraFlags = "", bool picture = true) {
  fs::create_directories(home);
  const fs::path shotDir = fs::absolute("shots") / shot;
  // Emptied first: a shot the run fails to write is missing, not an earlier run's.
  fs::remove_all(shotDir);
  fs::create_directories(shotDir);
  const std::string shotPath = (shotDir / (shot + ".png")).string();
  const fs::path logPath = home.parent_path() / (shot + ".log"), outPath = home.parent_path() / (shot + ".out");
  const fs::path scriptPath = fs::path(script).is_absolute()
                                  ? fs::path(script)
                                  : fs::path(ZIBS_PLAYTHROUGH_SCRIPTS_DIR) / (script + ".txt");
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << home.string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=en --print-digest --script '"
      << scriptPath.string() << "' " << (picture ? "--screenshot '" + shotPath + "' " : "") << extraFlags
      << " >'" << outPath.string() << "' 2>'" << logPath.string() << "'";
  ZibsRun run;
  run.shotDir = shotDir;
  run.status = std::system(cmd.str().c_str());
  run.log = readAll(logPath);
  run.out = readAll(outPath);
  host::gl::readPng(shotPath, run.picture);
  return run;
}

inline bool has(const std::string& text, const std::string& fragment) {
  return text.find(fragment) != std::string::npos;
}

// The log lines of resources the game asked for and did not find (one prefix for all).
inline std::vector<std::string> missingResources(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);)
    if (has(line, "missing resource")) lines.push_back(line);
  return lines;
}

// `savedump` of a file of the home's Documents (with the game data for a slot), through a
// file beside the home.
inline std::string savedump(const fs::path& home, const std::string& file) {
  const fs::path out = home.parent_path() / (file + ".savedump");
  std::system(("'" ZIBS_SAVEDUMP "' --data '" ZIBS_SAMPLE_BUNDLE "/res/zibsdata.bin' '" +
               (home / "Documents" / file).string() + "' >'" + out.string() + "' 2>&1")
                  .c_str());
  return readAll(out);
}

// Slot 0 of a home as the game reads it back: the engine made, the home's content packs
// loaded (the program loads them before any slot, and a pack's items lengthen the slot's
// item table), then the slot loaded.
struct SavedGame {
  bool loaded = false;
  int32_t money = -1;
  int32_t time = -1;         // game minutes since the first day's midnight
  int32_t firstSeating = 0;  // objects of the game's first seating type (not a pack's) in the home
  int32_t itemKinds = 0;     // item definitions, the packs' included
  int32_t career = -1, careerLevel = 0, shiftsWorked = 0, workStrikes = 0;
  // Of the career's level (minutes of the day), 0 and -1 without one.
  int32_t salary = 0, shiftStart = -1, shiftEnd = -1;
  std::vector<int32_t> items;         // the owned count of each item definition
  int32_t cookingSkill = 0, energy = 0;  // the cooking skill's points and the energy need, 16.16
  int32_t fishingSkill = 0, repairingSkill = 0;  // those skills' points, 16.16
  std::vector<int32_t> brokenHomeSlots;  // the home's slots whose kept word says broken
  std::string digest;        // as --print-digest computes it, of the slot file's payload
};

// `change`, when given, acts on the loaded game, which is then saved back into slot 0
// through the game's own save.
inline SavedGame readSlot0(const fs::path& home, const std::function<void(AppEngine&, ZibState&)>& change = nullptr) {
  SavedGame saved;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
  {
    AppEngine app(nullptr);
    // The home's own packs: the shared handler keeps the folder of the first home it saw.
    midp::DLCHandler packs(false, host::cachesDirectory());
    packs.attach(app.getTextManager(), app.getZibState(), app.getZibWorld());
    AppWorldServices services(&packs);
    ZibWorld* world = app.getZibWorld();
    world->setServices(&services);
    packs.autoInstallPacks();
    app.selectSlot(0);
    saved.loaded = app.loadGame();
    if (saved.loaded && change) {
      change(app, *app.getZibState());
      saved.loaded = app.saveGame();
    }
    if (saved.loaded) {
      ZibState* state = app.getZibState();
      saved.money = state->getMoney();
      saved.time = state->getTime();
      saved.itemKinds = world->getItemDefCount();
      for (int32_t i = 0; i < saved.itemKinds; ++i) saved.items.push_back(state->getItemCount(i));
      saved.cookingSkill = state->getSkillPoints(0);
      saved.fishingSkill = state->getSkillPoints(1);
      saved.repairingSkill = state->getSkillPoints(2);
      for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s)
        if (state->getObjectData(0, s) & (1 << 24))
          saved.brokenHomeSlots.push_back(s);
      saved.energy = state->getNeed(1);
      saved.career = state->getCareer(0);
      saved.careerLevel = state->getCareerLevel(0);
      saved.shiftsWorked = state->getShiftsWorked();
      saved.workStrikes = state->getWorkStrikes();
      if (saved.career >= 0) {
        saved.salary = state->getCareerSalary(saved.career, saved.careerLevel);
        saved.shiftStart = state->getCareerStartTime(saved.career, saved.careerLevel);
        saved.shiftEnd = state->getCareerEndTime(saved.career, saved.careerLevel);
      }
      const std::string file = readAll(home / "Documents" / "vroxdat0");
      midp::array<signed char> bytes(static_cast<int32_t>(file.size()));
      std::copy(file.begin(), file.end(), bytes.getData());
      const midp::array<signed char> payload = AppEngine::unpackSaveFile(bytes);
      saved.digest = host::net::sha256Hex(
          std::string_view(reinterpret_cast<const char*>(payload.getData()), static_cast<size_t>(payload.length)));
      // The game's own first seat: the seating tab lists the content packs' seats first.
      int32_t chair = -1;
      for (int32_t n = 0; n < world->countCatalogueObjects(0) && chair < 0; ++n)
        if (world->getObjectPack(world->getCatalogueObjectAt(n, 0)) == -1) chair = world->getCatalogueObjectAt(n, 0);
      for (int32_t s = 0; s < ZibWorld::HOME_SLOT_COUNT; ++s) saved.firstSeating += world->getSlotType(s) == chair;
    }
    world->setServices(AppWorldServices::getInstance());
  }
  host::setDirectoryRoots(previous);
  return saved;
}

}  // namespace playthrough
