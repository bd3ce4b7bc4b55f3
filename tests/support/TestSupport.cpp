/*
 * Replaces process-wide state (the clock, the main run loop, the log sink) for the length of a
 * test, and also makes temporary folders. The previous clock or sink is kept and installed again
 * at the end, so nested uses must end in reverse order of creation. Log lines pass from the
 * installed sink into a shared, locked list, which the readers copy.
 */
#include "support/TestSupport.h"

#include <atomic>
#include <fstream>
#include <mutex>
#include <random>
#include <sstream>

namespace testsupport {

void VirtualLoopTest::SetUp() {
  clock_ = std::make_shared<host::VirtualClock>();
  previous_ = host::setClock(clock_);
  loop_ = &host::RunLoop::resetMain();
}

void VirtualLoopTest::TearDown() {
  host::RunLoop::resetMain();
  host::setClock(previous_);
}

void VirtualLoopTest::advanceMs(int64_t ms) { loop_->runFor(std::chrono::milliseconds(ms)); }

HeldClock::HeldClock() : clock_(host::VirtualClock::heldAtSystemNow()) { previous_ = host::setClock(clock_); }

HeldClock::~HeldClock() { host::setClock(previous_); }

TempDir::TempDir() {
  static std::atomic<int> counter{0};
  std::random_device rd;
  std::ostringstream name;
  // The random number sets processes apart, the counter the folders within one process.
  name << "zibs-test-" << rd() << "-" << counter++;
  path_ = std::filesystem::temp_directory_path() / name.str();
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // Uses the error_code overload, as an exception leaving a destructor would end the test run.
  std::filesystem::remove_all(path_, ec);
}

std::filesystem::path TempDir::write(const std::string& relative, const std::string& contents) const {
  std::filesystem::path p = path_ / relative;
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << contents;
  return p;
}

struct LogCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

LogCapture::LogCapture() : state_(std::make_shared<State>()) {
  // The sink holds its own reference, so the list outlives this object if a copy of the sink is
  // still in use.
  auto state = state_;
  previous_ = host::setLogSink([state](host::LogLevel, const std::string& text) {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->lines.push_back(text);
  });
}

LogCapture::~LogCapture() { host::setLogSink(previous_); }

std::vector<std::string> LogCapture::lines() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->lines;
}

bool LogCapture::contains(const std::string& fragment) const {
  for (const auto& l : lines())
    if (l.find(fragment) != std::string::npos) return true;
  return false;
}

std::string LogCapture::joined() const {
  std::string all;
  for (const auto& l : lines()) all += l + "\n";
  return all;
}

}  // namespace testsupport
