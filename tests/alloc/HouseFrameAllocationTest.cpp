// The real game on the sample bundle, headless, driven by the house script (create-a-person,
// a new game, the house, the tutorial declined, the hint acknowledged, a walk order, then
// the needs hint acknowledged), then left to play in the house: the main thread's
// allocations are read around each frame of the engine (its tick and its paint), so work
// outside the frames (the script's input, the run loop's other timers) is not counted.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "game/assets/BGMusic.h"
#include "game/assets/SoundManager.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/RunLoop.h"
#include "platform/app/AppMain.h"
#include "platform/app/InputScript.h"
#include "platform/engine/AppEngine.h"
#include "render/GlyphAtlas.h"
#include "support/TestSupport.h"

namespace {

// The needs hint opens about 670 frames after the walk order (script frame 2343); its OK
// is tapped at kNeedsHintOk. The run ends at kEnd, before the question the simulation asks
// next; the counted frames are the last kCounted of the run but 20.
constexpr int kNeedsHintOk = 3100, kEnd = 3540, kCounted = 350;

// One engine frame: its allocations, whether the house was on screen, loaded and staying,
// as it started, whether a dialog was open then (a hint, a message, a question: any popup
// or a state other than play), whether the frame changed what is shown (the game's state,
// a popup opened or closed, a request of the simulation to the scene, a sound effect
// started, the background music's state or track) or took the player's input, and the
// game's time at its end.
struct Frame {
  int64_t allocations = 0;
  // The main thread's allocations since the last frame ended: the run loop's other work
  // (the window's events, the players' posted events, the script).
  int64_t between = 0;
  bool inHouse = false;
  bool dialogOpen = false;
  bool changed = false;
  bool input = false;
  bool textRendered = false;
  bool musicChanged = false;
  int32_t gameTime = 0;
};

class HouseFrames : public testsupport::VirtualLoopTest {
 protected:
  // Each frame of the run, counted on the thread that runs it.
  std::vector<Frame> runHouse(const nlohmann::json& api, bool window = false) {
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
    run.window = window;

    // The frames' room is made before the run; the observer itself allocates nothing.
    std::vector<Frame> frames;
    frames.reserve(20000);
    int64_t atStart = -1, atLastEnd = -1;
    Frame current;
    int32_t stateAtStart = -1;
    bool popupAtStart = false;
    int musicAtStart = -1;
    int32_t trackAtStart = -1;
    size_t requestsAtStart = 0;
    std::vector<bool> soundsAtStart;
    // The sound effects playing, one flag per sound event.
    auto playing = [](AppEngine& engine, std::vector<bool>& out) {
      midp::SoundManager* sounds = engine.getSoundManager();
      const int32_t n = sounds ? sounds->getEventCount() : 0;
      out.assign(static_cast<size_t>(n), false);
      for (int32_t s = 0; s < n; ++s) out[static_cast<size_t>(s)] = sounds->isPlaying(s);
    };
    // Strings rendered into the text styles' glyph caches so far.
    auto rendered = [](AppEngine& engine) {
      int64_t n = 0;
      if (midp::TextManager* tm = engine.getTextManager())
        for (int32_t style = 0; style < midp::TextManager::kStyleCount; ++style)
          if (auto* atlas = dynamic_cast<midp::GlyphAtlas*>(tm->getFont(style))) n += atlas->renderedCount();
      return n;
    };
    int64_t renderedAtStart = 0;
    std::vector<bool> soundsAtEnd;
    soundsAtStart.reserve(1024);
    soundsAtEnd.reserve(1024);
    // The game scene's state and popup, or -1 and false outside a loaded game scene.
    auto gameView = [](AppEngine& engine, int32_t& state, bool& popup) {
      auto* game = dynamic_cast<SceneGame*>(engine.getCurrentScene());
      const bool loaded = game && game->isLoaded();
      state = loaded ? game->getState() : -1;
      popup = loaded && game->isPopupShowing();
      return loaded ? game : nullptr;
    };
    AppEngine::setFrameObserver([&](AppEngine& engine, bool ended) {
      const midp::BGMusic* music = engine.getBGMusic();
      const int musicState = music ? static_cast<int>(music->getState()) : -1;
      const int32_t track = music ? music->getCurrentTrack() : -1;
      if (!ended) {
        atStart = alloccount::threadAllocations();
        current = Frame();
        current.between = atLastEnd < 0 ? 0 : atStart - atLastEnd;
        SceneGame* game = gameView(engine, stateAtStart, popupAtStart);
        current.inHouse = game && game->isHouseMap() && engine.getNextSceneId() == -1 &&
                          stateAtStart != SceneGame::STATE_LEAVE;
        current.dialogOpen = game && (popupAtStart || stateAtStart != SceneGame::STATE_PLAY);
        // Touches waiting in either of the queue's buffers are handled in this frame.
        current.input = engine.getPointerCount(0) + engine.getPointerCount(1) + engine.getKeyQueueCount() > 0;
        musicAtStart = musicState;
        trackAtStart = track;
        requestsAtStart = game ? game->getRequests().size() : 0;
        renderedAtStart = rendered(engine);
        playing(engine, soundsAtStart);
        return;
      }
      current.allocations = alloccount::threadAllocations() - atStart;
      int32_t stateAtEnd = -1;
      bool popupAtEnd = false;
      SceneGame* game = gameView(engine, stateAtEnd, popupAtEnd);
      current.musicChanged = musicState != musicAtStart || track != trackAtStart;
      current.textRendered = rendered(engine) != renderedAtStart;
      playing(engine, soundsAtEnd);
      bool soundStarted = false;
      for (size_t s = 0; s < soundsAtEnd.size(); ++s)
        soundStarted = soundStarted || (soundsAtEnd[s] && !(s < soundsAtStart.size() && soundsAtStart[s]));
      const size_t requests = game ? game->getRequests().size() : 0;
      current.changed = current.musicChanged || stateAtEnd != stateAtStart || popupAtEnd != popupAtStart ||
                        engine.getNextSceneId() != -1 || requests != requestsAtStart || soundStarted;
      current.gameTime = game && game->getSimulation() ? game->getSimulation()->getTime() : -1;
      if (atStart >= 0 && frames.size() < frames.capacity()) frames.push_back(current);
      atStart = -1;
      atLastEnd = alloccount::threadAllocations();
    });
    EXPECT_EQ(RuntimeMain(run), 0);
    AppEngine::setFrameObserver(nullptr);
    host::reloadInfoPlist();
    return frames;
  }
};

// Steady: every house frame from the first one in play after loading to the run's end but
// 20 (the first hint, the walk, the needs hint and the play after it), except the frames
// that change what is shown or heard (a dialog opens or closes, the game's state changes,
// the simulation asks the scene for something, a sound effect starts, the background
// music closes a finished track or opens the next one), the frames that take the
// player's touches, and the frames in which an open dialog's text is first drawn (rendered
// into the glyph cache; once per text). The other frames with a dialog open are counted.
void expectSteadyFramesAllocateNothing(const std::vector<Frame>& frames, bool withRunLoop) {
  ASSERT_GT(frames.size(), 40u);
  size_t begin = 0;
  while (begin < frames.size() && !(frames[begin].inHouse && !frames[begin].dialogOpen)) ++begin;
  const size_t end = frames.size() - 20;
  ASSERT_LT(begin + 1000, end) << "the house was in play for too few frames";
  std::string allocating;
  size_t count = 0, counted = 0, dialogFrames = 0, skipped = 0, minutes = 0;
  int64_t musicAllocations = 0, musicFrames = 0, musicMost = 0;
  size_t dialogTextFrames = 0;
  for (size_t i = begin; i < end; ++i) {
    const Frame& f = frames[i];
    EXPECT_TRUE(f.inHouse) << "frame " << i << " of " << frames.size() << " is not a house frame";
    if (i > begin && f.gameTime != frames[i - 1].gameTime) ++minutes;
    if (f.musicChanged) {
      ++musicFrames;
      musicAllocations += f.allocations;
      musicMost = std::max(musicMost, f.allocations);
    }
    // A dialog's text drawn for the first time: rendered into the glyph cache.
    const bool dialogTextDrawn = f.dialogOpen && f.textRendered;
    if (dialogTextDrawn) ++dialogTextFrames;
    if (f.changed || f.input || dialogTextDrawn) {
      ++skipped;
      continue;
    }
    ++counted;
    if (f.dialogOpen) ++dialogFrames;
    const int64_t allocations = f.allocations + (withRunLoop ? f.between : 0);
    if (allocations != 0 && ++count <= 40) {
      allocating += std::to_string(i) + (f.dialogOpen ? "d" : "") + ":" + std::to_string(f.allocations) +
                    (withRunLoop ? "+" + std::to_string(f.between) : "") + " ";
    }
  }
  ::testing::Test::RecordProperty("counted_frames", static_cast<int>(counted));
  ::testing::Test::RecordProperty("dialog_frames", static_cast<int>(dialogFrames));
  ::testing::Test::RecordProperty("allocating_frames", static_cast<int>(count));
  ::testing::Test::RecordProperty("skipped_frames", static_cast<int>(skipped));
  ::testing::Test::RecordProperty("dialog_text_frames", static_cast<int>(dialogTextFrames));
  // What a change of the music's track costs (not counted above).
  ::testing::Test::RecordProperty("music_frames", static_cast<int>(musicFrames));
  ::testing::Test::RecordProperty("music_allocations", static_cast<int>(musicAllocations));
  ::testing::Test::RecordProperty("music_frame_most_allocations", static_cast<int>(musicMost));
  // The game runs through several minutes, both hints stay open for many frames, and only
  // the few frames of a change or a touch are left out.
  EXPECT_GE(minutes, 4u);
  EXPECT_GE(dialogFrames, 100u);
  EXPECT_LE(skipped, (end - begin) / 5);
  // A dialog's text is rendered once, not again while it stays open.
  EXPECT_LE(dialogTextFrames, 10u);
  EXPECT_EQ(count, 0u) << count << " of " << counted << " steady house frames allocate (frame[d: a dialog open]:count"
                       << (withRunLoop ? "+before it" : "") << "): " << allocating;
}

TEST_F(HouseFrames, SteadyFramesAllocateNothing) { expectSteadyFramesAllocateNothing(runHouse(nlohmann::json()), false); }

// In a window the run loop also reads the window's events and keys and hands the players'
// events on between frames: a steady frame and the work before it allocate nothing.
TEST_F(HouseFrames, SteadyFramesInAWindowAllocateNothingOnTheMainThread) {
  if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  expectSteadyFramesAllocateNothing(runHouse(nlohmann::json(), true), true);
}

}  // namespace
