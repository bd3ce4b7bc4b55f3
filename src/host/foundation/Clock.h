#pragma once
// The one clock of the process. The program uses the system clock; tests install a
// virtual clock that moves only when told (the run loop moves it to each timer's time).
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace host {

using Duration = std::chrono::nanoseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Monotonic time in nanoseconds from an arbitrary origin.
  virtual int64_t nowNs() const = 0;
  // Wall time in nanoseconds since the Unix epoch.
  virtual int64_t wallNs() const = 0;
  virtual bool isVirtual() const { return false; }

  int64_t nowMs() const { return nowNs() / 1000000; }
  int64_t nowUs() const { return nowNs() / 1000; }
  int64_t wallMs() const { return wallNs() / 1000000; }
  double wallSeconds() const { return static_cast<double>(wallNs()) / 1e9; }
};

class SystemClock final : public Clock {
 public:
  int64_t nowNs() const override;
  int64_t wallNs() const override;
};

class VirtualClock final : public Clock {
 public:
  // Starts at monotonic 0 and at the given wall time (default 2026-01-01T00:00:00Z).
  explicit VirtualClock(int64_t wallStartMs = 1767225600000LL);
  // A clock held at the system clock's readings of this moment (its wall time from the
  // system's, its monotonic time at the system's): time moves only as it is advanced.
  static std::shared_ptr<VirtualClock> heldAtSystemNow();
  int64_t nowNs() const override { return now_.load(); }
  int64_t wallNs() const override { return wallOrigin_.load() + now_.load(); }
  bool isVirtual() const override { return true; }

  void advance(Duration d) { now_.fetch_add(d.count()); }
  // Moves monotonic time forward to t (never back).
  void advanceTo(int64_t tNs);
  void setWallMs(int64_t wallMs);

 private:
  std::atomic<int64_t> now_{0};
  std::atomic<int64_t> wallOrigin_;
};

// The process clock. Defaults to a SystemClock.
Clock& clock();
std::shared_ptr<Clock> clockPtr();
// Installs a clock and returns the previous one. Call before the run loop is made.
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> c);
// The installed clock as a VirtualClock, or null.
VirtualClock* virtualClock();

}  // namespace host
