#pragma once
// The program's entry into the application: installs the platform back-ends, chooses the
// delegate by system version, launches and runs the main loop, with the frame count,
// input script, window and screenshot of the command line.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/app/InputScript.h"

struct AppRunOptions {
  std::optional<int> frames;        // end after this many 16 ms frames; none: run until the end
  std::vector<ScriptEvent> script;  // played at its frame numbers
  std::string screenshot;           // the last presented frame as PNG, when set
  bool window = false;              // show the run in a window (needs a display)
  std::optional<int64_t> seed;      // the seed of the engine's shared random numbers
  // Pictures (window, screenshot) and touches (window, script) in the framebuffer's
  // portrait frame; otherwise upright as the player holds the phone (landscape for the
  // game: the frames turned by the interface orientation, touches turned back).
  bool rawPortrait = false;
  // Print on standard output the SHA-256 of the bytes a save of the simulation state
  // would hold at the end of the run (hex, one line).
  bool printDigest = false;
  nlohmann::json launchOptions;  // null: a plain launch
};

// Installs the 2D back-ends, the native images and fonts, the text entry and the delegate
// classes. Safe to call more than once.
void InstallApplicationPlatform();

// One reading of the keys that stand for the phone's tilt and shake, `ms` after the last,
// given to the accelerometer (nothing until a key was first pressed). Each space-bar press
// since the last reading is a jolt the game's next reading takes.
void FeedTiltKeysToAccelerometer(int32_t ms);

// The delegate class the launch names: "RuntimeAppDelegate" below system 8.3, none (the
// main interface supplies it) from 8.3 on.
std::string LaunchDelegateClassName();

// The digest --print-digest prints: SHA-256 (hex) of the engine's save payload.
class AppEngine;
std::string SimulationStateDigest(AppEngine& engine);

// Runs the application to its end; answers the exit status.
int RuntimeMain(const AppRunOptions& options);
