// The real game on the sample bundle, headless, driven by the house script (create-a-person,
// a new game, the house, the tutorial declined, the hint acknowledged, a walk order), then
// left to play in the house: the main thread's allocations are read around each frame of
// the engine (its tick and its paint), so work outside the frames (the script's input, the
// run loop's other timers) is not counted.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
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

// Frames counted once the walk order is given (script frame 2343) and the first hint has
// had time to open and its wrapped text to be drawn once; the run ends after them.
constexpr int kFirstCounted = 2500, kLastCounted = 2900;

// One engine frame: its allocations, and whether the house was on screen, loaded and
// staying, as it started.
struct Frame {
  int64_t allocations = 0;
  bool inHouse = false;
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
    script += std::to_string(kLastCounted + 10) + " terminate\n";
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
    AppEngine::setFrameObserver([&](AppEngine& engine, bool ended) {
      if (!ended) {
        atStart = alloccount::threadAllocations();
        auto* game = dynamic_cast<SceneGame*>(engine.getCurrentScene());
        startedInHouse = game && game->isLoaded() && engine.getNextSceneId() == -1 &&
                         game->getState() != SceneGame::STATE_LEAVE;
        return;
      }
      if (atStart >= 0 && frames.size() < frames.capacity())
        frames.push_back({alloccount::threadAllocations() - atStart, startedInHouse});
      atStart = -1;
    });
    EXPECT_EQ(RuntimeMain(run), 0);
    AppEngine::setFrameObserver(nullptr);
    host::reloadInfoPlist();
    return frames;
  }
};

TEST_F(HouseFrames, AllocateOnlyNowAndThen) {
  const std::vector<Frame> frames = runHouse(nlohmann::json());
  // The run ends kLastCounted + 10 frames after the house was loaded (the script's
  // wait-loaded line): the counted frames are the last ones but 20, all in the house.
  const size_t span = kLastCounted - kFirstCounted;
  ASSERT_GT(frames.size(), span + 20);
  const size_t end = frames.size() - 20;
  const size_t begin = end - span;
  std::string allocating;
  size_t count = 0;
  for (size_t i = begin; i < end; ++i) {
    EXPECT_TRUE(frames[i].inHouse) << "frame " << i << " of " << frames.size() << " is not a house frame";
    if (frames[i].allocations != 0) {
      ++count;
      allocating += std::to_string(i) + ":" + std::to_string(frames[i].allocations) + " ";
    }
  }
  RecordProperty("allocating_frames", static_cast<int>(count));
  // The frames of a new game minute allocate (the simulation's minute, the clock's new
  // text). The minute follows the elapsed time the frames are given, so on a busy machine
  // more frames see one; anything allocated on every frame, or on every other one, makes
  // most frames allocate.
  EXPECT_LE(count, span / 10) << count << " of " << span << " house frames allocate (frame:count): " << allocating;
}

}  // namespace
