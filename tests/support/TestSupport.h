#pragma once
// What the tests share: a virtual main run loop, temporary folders, log capture.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/foundation/Clock.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace testsupport {

// Installs a VirtualClock and a fresh main run loop for the duration of a test.
class VirtualLoopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  host::RunLoop& loop() { return *loop_; }
  host::VirtualClock& clock() { return *clock_; }
  // Runs the loop for ms of virtual time.
  void advanceMs(int64_t ms);

 private:
  std::shared_ptr<host::VirtualClock> clock_;
  std::shared_ptr<host::Clock> previous_;
  host::RunLoop* loop_ = nullptr;
};

// The process clock held still while the object lives, at the system clock's readings of
// the moment it is made (then the system clock again): the game's time moves only by the
// ticks a test gives, as in a scripted run, so a scene's loader hands its steps over as
// they are done instead of the frame thread sleeping its 50 ms a tick beside it. Made
// before the engine it serves (a fixture's first member), so the engine sees one clock.
class HeldClock {
 public:
  HeldClock();
  ~HeldClock();
  HeldClock(const HeldClock&) = delete;
  HeldClock& operator=(const HeldClock&) = delete;

 private:
  std::shared_ptr<host::VirtualClock> clock_;
  std::shared_ptr<host::Clock> previous_;
};

// A folder under the system's temporary directory, removed when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  // Writes a file below the folder (creating subfolders) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& contents) const;

 private:
  std::filesystem::path path_;
};

// Collects log lines while alive.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  bool contains(const std::string& fragment) const;
  std::string joined() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
  host::LogSink previous_;
};

}  // namespace testsupport
