// The real game on the sample bundle, headless, driven by the house script (create-a-person,
// a new game, the house, the tutorial declined, the hint acknowledged, a walk order, then
// the needs hint acknowledged), then left to play in the house: the main thread's
// allocations are read around each frame of the engine (its tick and its paint), so work
// outside the frames (the script's input, the run loop's other timers) is not counted.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "game/assets/BGMusic.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/RunLoop.h"
#include "platform/app/AppMain.h"
#include "platform/app/InputScript.h"
#include "platform/engine/AppEngine.h"
#include "support/TestSupport.h"

namespace {

// The needs hint opens about 670 frames after the walk order (script frame 2343); its OK
// is tapped at kNeedsHintOk. The run ends at kEnd, before the question the simulation asks
// next; the counted frames are the last kCounted of the run but 20.
constexpr int kNeedsHintOk = 3100, kEnd = 3540, kCounted = 350;

// One engine frame: its allocations, whether the house was on screen, loaded and staying,
// as it started, whether the background music changed its state (a finished track closed,
// the next one opened), and the game's time at its end.
struct Frame {
  int64_t allocations = 0;
  bool inHouse = false;
  bool musicChanged = false;
  int32_t gameTime = 0;
};

class HouseFrames : public testsupport::VirtualLoopTest {
 protected:
  // Each frame of the run, counted on the thread that runs it.
  std::vector<Frame> runHouse(const nlohmann::json& api) {
    testsupport::TempDir home;
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
    host::reloadInfoPlist();
    nlohmann::json plist = host::infoPlist();
    if (!api.is_null()) plist["EAGLRenderingAPI"] = api;
    host::setInfoPlistForTesting(plist);
    host::DeviceConfig config;
    config.preferredLanguages = {"en"};
    config.freeDiskFromSystem = false;
    config.freeDiskBytes = uint64_t{1} << 30;
    host::ScopedDeviceConfig device(config);
    InstallApplicationPlatform();

    std::ifstream in(ZIBS_SCENEGAME_SCRIPTS_DIR "/house.txt");
    // The house script ends the run soon after the walk order; this run ends later.
    std::string script, line;
    while (std::getline(in, line))
      if (line.find(" terminate") == std::string::npos) script += line + "\n";
    script += std::to_string(kNeedsHintOk) + " touch down 145 105\n";
    script += std::to_string(kNeedsHintOk + 3) + " touch up 145 105\n";
    script += std::to_string(kEnd) + " terminate\n";
    ParsedScript parsed = parseInputScript(script);
    EXPECT_TRUE(parsed.ok()) << parsed.error;
    AppRunOptions run;
    run.script = std::move(parsed.events);
    run.seed = 7;

    // The frames' room is made before the run; the observer itself allocates nothing.
    std::vector<Frame> frames;
    frames.reserve(20000);
    int64_t atStart = -1;
    bool startedInHouse = false;
    int musicAtStart = -1;
    int32_t trackAtStart = -1;
    AppEngine::setFrameObserver([&](AppEngine& engine, bool ended) {
      if (!ended) {
        atStart = alloccount::threadAllocations();
        auto* game = dynamic_cast<SceneGame*>(engine.getCurrentScene());
        startedInHouse = game && game->isLoaded() && engine.getNextSceneId() == -1 &&
                         game->getState() != SceneGame::STATE_LEAVE;
        const midp::BGMusic* music = engine.getBGMusic();
        musicAtStart = music ? static_cast<int>(music->getState()) : -1;
        trackAtStart = music ? music->getCurrentTrack() : -1;
        return;
      }
      const int64_t allocations = alloccount::threadAllocations() - atStart;
      const midp::BGMusic* music = engine.getBGMusic();
      const bool musicChanged = music && (static_cast<int>(music->getState()) != musicAtStart ||
                                          music->getCurrentTrack() != trackAtStart);
      auto* game = dynamic_cast<SceneGame*>(engine.getCurrentScene());
      const int32_t gameTime = game && game->getSimulation() ? game->getSimulation()->getTime() : -1;
      if (atStart >= 0 && frames.size() < frames.capacity())
        frames.push_back({allocations, startedInHouse, musicChanged, gameTime});
      atStart = -1;
    });
    EXPECT_EQ(RuntimeMain(run), 0);
    AppEngine::setFrameObserver(nullptr);
    host::reloadInfoPlist();
    return frames;
  }
};

// Steady: the house frames after the needs hint's OK (the player has walked, the first
// hint and the needs hint have been drawn and put away), over several game minutes, except
// the frames in which the background music closes a finished track or opens the next one
// (the sample bundle's tracks last about a second; opening one reads its file and starts
// an audio queue with a thread of its own).
TEST_F(HouseFrames, SteadyFramesAllocateNothing) {
  const std::vector<Frame> frames = runHouse(nlohmann::json());
  ASSERT_GT(frames.size(), static_cast<size_t>(kCounted + 20));
  const size_t end = frames.size() - 20;
  const size_t begin = end - kCounted;
  std::string allocating;
  size_t count = 0, musicFrames = 0, minutes = 0;
  for (size_t i = begin; i < end; ++i) {
    EXPECT_TRUE(frames[i].inHouse) << "frame " << i << " of " << frames.size() << " is not a house frame";
    if (i > begin && frames[i].gameTime != frames[i - 1].gameTime) ++minutes;
    if (frames[i].musicChanged) {
      ++musicFrames;
      continue;
    }
    if (frames[i].allocations != 0) {
      ++count;
      allocating += std::to_string(i) + ":" + std::to_string(frames[i].allocations) + " ";
    }
  }
  RecordProperty("allocating_frames", static_cast<int>(count));
  RecordProperty("music_frames", static_cast<int>(musicFrames));
  // The clock shows a new minute several times: the game runs, no dialog holds it.
  EXPECT_GE(minutes, 4u);
  EXPECT_EQ(count, 0u) << count << " of " << kCounted - musicFrames
                       << " steady house frames allocate (frame:count): " << allocating;
}

}  // namespace
