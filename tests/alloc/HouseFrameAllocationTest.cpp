// The real game on the sample bundle, headless, driven by the house script (create-a-person,
// a new game, the house, the tutorial declined, the hint acknowledged, a walk order), then
// left to play in the house: the main thread's allocations are read at every frame. A
// steady house frame makes none; the frames that do are those where something new shows
// (the HUD clock's text of a new game minute is drawn into the text cache, the next music
// track is loaded), a few in a hundred.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/RunLoop.h"
#include "platform/app/AppMain.h"
#include "platform/app/InputScript.h"
#include "support/TestSupport.h"

namespace {

// Frames counted once the walk order is given (script frame 2343) and the first hint has
// had time to open and its wrapped text to be drawn once; the run ends after them.
constexpr int kFirstCounted = 2500, kLastCounted = 2900;

class HouseFrames : public testsupport::VirtualLoopTest {
 protected:
  // Allocations of each frame of the run, on the thread that runs the game.
  std::vector<int64_t> runHouse(const nlohmann::json& api) {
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

    // Read on the frame clock's period; the samples' room is made before the run.
    std::vector<int64_t> samples;
    samples.reserve(20000);
    host::TimerRef timer = loop().scheduleTimer(std::chrono::milliseconds(16), true, [&samples](host::Timer&) {
      if (samples.size() < samples.capacity()) samples.push_back(alloccount::threadAllocations());
    });
    EXPECT_EQ(RuntimeMain(run), 0);
    timer->invalidate();
    host::reloadInfoPlist();
    std::vector<int64_t> perFrame;
    for (size_t i = 1; i < samples.size(); ++i) perFrame.push_back(samples[i] - samples[i - 1]);
    return perFrame;
  }
};

TEST_F(HouseFrames, AllocateOnlyNowAndThen) {
  const std::vector<int64_t> perFrame = runHouse(nlohmann::json());
  // The script's frames after its wait-loaded line are counted from the loaded house, and
  // loading frames are longer than the clock's period: the counted frames are the last
  // ones before the run's end.
  ASSERT_GT(perFrame.size(), static_cast<size_t>(kLastCounted - kFirstCounted + 100));
  const size_t end = perFrame.size() - 20;
  const size_t begin = end - (kLastCounted - kFirstCounted);
  std::string allocating;
  size_t count = 0;
  for (size_t i = begin; i < end; ++i)
    if (perFrame[i] != 0) {
      ++count;
      allocating += std::to_string(i) + ":" + std::to_string(perFrame[i]) + " ";
    }
  // Anything allocated on every frame, or on every other one, makes most frames allocate.
  EXPECT_LE(count, (end - begin) / 10) << count << " of " << end - begin
                                       << " house frames allocate (frame:count): " << allocating;
}

}  // namespace
