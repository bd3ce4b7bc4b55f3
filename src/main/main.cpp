// The zibs program: sets up the host (clock, main run loop, directories, device,
// Info.plist) from the command line, then starts the application and runs its main loop
// until it ends, the frames asked for have run or the window closes.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/device/Device.h"
#include "host/foundation/Clock.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/foundation/TerminationSignals.h"
#include "host/uikit/Application.h"
#include "main/Options.h"
#include "platform/app/AppMain.h"
#include "platform/app/InputScript.h"

namespace {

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

  // A scripted run without a window is played on a virtual clock: each frame is exactly
  // 16 ms of game time however long it takes to compute, so its pictures repeat.
  const bool windowed = !options.headless && hasDisplay();
  if (!options.script.empty() && !windowed)
    host::setClock(std::make_shared<host::VirtualClock>(host::SystemClock().wallNs() / 1000000));
  host::RunLoop& loop = host::RunLoop::main();
  // A termination signal ends the application as the system would, so the game saves.
  host::TerminationSignals signals(loop, [&loop] {
    host::uikit::Application* app = host::uikit::Application::shared();
    if (app && !app->exitRequested())
      app->terminate();
    else
      loop.stop();
  });
  host::setDirectoryRoots(host::resolveDirectoryRoots(options.bundle, options.home, host::systemEnvironment(),
                                                      host::executableDirectory()));
  host::removeUnfinishedReplacements(host::homeDirectory());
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

  AppRunOptions run;
  run.frames = options.frames;
  run.screenshot = options.screenshot;
  run.window = windowed;
  run.seed = options.seed;
  run.rawPortrait = options.rawPortrait;
  run.printDigest = options.printDigest;
  if (!options.script.empty()) {
    ParsedScript script = parseInputScript(host::readWholeFile(options.script).value_or(std::string()));
    if (!script.ok()) {
      std::fprintf(stderr, "zibs: %s: %s\n", options.script.c_str(), script.error.c_str());
      return 2;
    }
    run.script = std::move(script.events);
  }
  if (options.gles == 1 || options.gles == 2) {
    // The flag stands in for the bundle's own choice of OpenGL ES version.
    nlohmann::json plist = host::infoPlist();
    plist["EAGLRenderingAPI"] = options.gles == 2 ? "OpenGLES2" : "OpenGLES1";
    host::setInfoPlistForTesting(std::move(plist));
  }
  const int status = RuntimeMain(run);
  ZLOG_DEBUG("zibs: run ended with status %d", status);
  return status;
}
