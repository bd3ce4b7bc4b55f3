// The zibs program: sets up the host (clock, main run loop, directories, device,
// Info.plist) from the command line, then runs the main run loop until the
// application asks to end.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/TerminationSignals.h"
#include "main/Options.h"

namespace {

constexpr auto kFramePeriod = std::chrono::milliseconds(16);

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl);
}

}  // namespace

int main(int argc, char** argv) {
  zibs::ParseResult parsed = zibs::parseOptions(argc, argv);
  if (!parsed.ok) {
    std::fprintf(stderr, "zibs: %s\n%s", parsed.error.c_str(), zibs::usageText().c_str());
    return 2;
  }
  const zibs::Options& options = parsed.options;
  if (options.help) {
    std::fputs(zibs::usageText().c_str(), stdout);
    return 0;
  }

  host::RunLoop& loop = host::RunLoop::main();
  host::TerminationSignals signals(loop);
  host::setDirectoryRoots(host::resolveDirectoryRoots(options.bundle, options.home, host::systemEnvironment(),
                                                      host::executableDirectory()));
  if (!host::setupDevice(options.deviceOverrides)) {
    std::fprintf(stderr, "zibs: bad --device override\n%s", zibs::usageText().c_str());
    return 2;
  }
  if (!options.script.empty() && !host::readWholeFile(options.script)) {
    std::fprintf(stderr, "zibs: cannot read the script %s\n", options.script.c_str());
    return 2;
  }
  ZLOG_INFO("zibs: bundle %s (%s %s), home %s, device %s, system %s, languages %s",
            host::bundleDirectory().c_str(),
            host::infoPlistString("CFBundleIdentifier").value_or("?").c_str(),
            host::infoPlistString("CFBundleVersion").value_or("?").c_str(), host::homeDirectory().c_str(),
            host::machineName().c_str(), host::systemVersion().c_str(),
            nlohmann::json(host::preferredLanguages()).dump().c_str());

  // The application shell is not there yet: the loop runs the frames asked for (each a
  // 16 ms tick of the main loop) and ends; with no frame count it ends at once.
  int framesLeft = options.frames.value_or(0);
  if (framesLeft > 0) {
    loop.scheduleTimer(kFramePeriod, true, [&loop, &framesLeft](host::Timer& timer) {
      if (--framesLeft <= 0) {
        timer.invalidate();
        loop.stop();
      }
    });
  } else {
    if (!options.frames && !options.headless && hasDisplay())
      ZLOG_INFO("zibs: no application shell yet; ending");
    loop.performOnMain([&loop] { loop.stop(); });
  }
  loop.run();
  ZLOG_DEBUG("zibs: run loop ended");
  return 0;
}
