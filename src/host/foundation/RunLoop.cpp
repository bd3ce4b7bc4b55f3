#include "host/foundation/RunLoop.h"

#include <future>
#include <limits>
#include <vector>

#include "host/foundation/Log.h"

namespace host {
namespace {
constexpr int64_t kForever = std::numeric_limits<int64_t>::max();

// Never destroyed: worker threads (audio players) may still post to the main loop while
// the process exits.
std::unique_ptr<RunLoop>& mainSlot() {
  static auto* loop = new std::unique_ptr<RunLoop>();
  return *loop;
}
std::mutex& mainMutex() {
  static auto* m = new std::mutex();
  return *m;
}
}  // namespace

void Timer::invalidate() { valid_ = false; }

RunLoop& RunLoop::main() {
  std::lock_guard<std::mutex> lock(mainMutex());
  if (!mainSlot()) mainSlot() = std::make_unique<RunLoop>();
  return *mainSlot();
}

RunLoop& RunLoop::resetMain() {
  std::lock_guard<std::mutex> lock(mainMutex());
  mainSlot() = std::make_unique<RunLoop>();
  return *mainSlot();
}

RunLoop::RunLoop() : thread_(std::this_thread::get_id()) {}
RunLoop::~RunLoop() = default;

void RunLoop::insertTimer(const TimerRef& t) {
  t->seq_ = nextSeq_++;
  timers_.emplace(std::make_pair(t->fireNs_, t->seq_), t);
}

TimerRef RunLoop::scheduleTimer(Duration interval, bool repeats, Timer::Callback cb) {
  int64_t ns = interval.count();
  if (ns < 0) ns = 0;
  // A repeating timer with no period would spin; the platform used a tenth of a millisecond.
  if (repeats && ns <= 0) ns = 100000;
  TimerRef t(new Timer(ns, repeats, std::move(cb)));
  t->fireNs_ = clock().nowNs() + ns;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    insertTimer(t);
  }
  cond_.notify_all();
  return t;
}

RunLoop::PerformId RunLoop::performAfterDelay(Duration delay, std::function<void()> fn) {
  PerformId id;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    id = nextPerform_++;
  }
  TimerRef t = scheduleTimer(delay, false, [this, id, fn = std::move(fn)](Timer&) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      performs_.erase(id);
    }
    fn();
  });
  std::lock_guard<std::mutex> lock(mutex_);
  performs_[id] = t;
  return id;
}

bool RunLoop::cancelPerform(PerformId id) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = performs_.find(id);
  if (it == performs_.end()) return false;
  it->second->invalidate();
  performs_.erase(it);
  return true;
}

void RunLoop::performOnMain(std::function<void()> fn, bool waitUntilDone) {
  if (waitUntilDone && isMainThread()) {
    fn();
    return;
  }
  if (!waitUntilDone) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      posted_.push_back(std::move(fn));
    }
    cond_.notify_all();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  std::future<void> f = done->get_future();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    posted_.push_back([fn = std::move(fn), done] {
      fn();
      done->set_value();
    });
  }
  cond_.notify_all();
  f.wait();
}

bool RunLoop::drainPosted() {
  {
    // An empty queue is the common case; an empty deque still allocates.
    std::lock_guard<std::mutex> lock(mutex_);
    if (posted_.empty()) return false;
  }
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(posted_);
  }
  for (auto& fn : work) fn();
  return !work.empty();
}

int64_t RunLoop::nextDueNs() {
  std::lock_guard<std::mutex> lock(mutex_);
  while (!timers_.empty() && !timers_.begin()->second->valid_) timers_.erase(timers_.begin());
  return timers_.empty() ? kForever : timers_.begin()->first.first;
}

bool RunLoop::fireDue() {
  // Only timers due at the start of this pass fire in it; a timer rescheduled by its
  // callback waits for the next pass, so a short period cannot starve the loop.
  const int64_t now = clock().nowNs();
  // The nodes are taken out and a repeating timer's goes back in with its next time; the
  // list's room is kept for the next pass (a nested pass makes one of its own), so a
  // frame's pass allocates nothing.
  using Node = decltype(timers_)::node_type;
  thread_local std::vector<Node> spare;
  std::vector<Node> due;
  due.swap(spare);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!timers_.empty() && timers_.begin()->first.first <= now) {
      Node node = timers_.extract(timers_.begin());
      if (node.mapped()->valid_) due.push_back(std::move(node));
    }
  }
  for (Node& node : due) {
    const TimerRef t = node.mapped();
    if (!t->valid_) continue;  // invalidated by an earlier callback of this pass
    const int64_t dueNs = t->fireNs_;
    if (t->callback_) t->callback_(*t);
    if (t->valid_ && t->repeats_) {
      int64_t next = dueNs + t->intervalNs_;
      const int64_t nowAfter = clock().nowNs();
      // A late timer skips the periods it missed, as the platform's timers do.
      if (next <= nowAfter && !clock().isVirtual()) next += ((nowAfter - next) / t->intervalNs_ + 1) * t->intervalNs_;
      t->fireNs_ = next;
      std::lock_guard<std::mutex> lock(mutex_);
      t->seq_ = nextSeq_++;
      node.key() = std::make_pair(t->fireNs_, t->seq_);
      timers_.insert(std::move(node));
    } else {
      t->valid_ = false;
    }
  }
  const bool fired = !due.empty();
  due.clear();
  if (due.capacity() > spare.capacity()) due.swap(spare);
  return fired;
}

bool RunLoop::idleHooksWant() {
  std::map<int, IdleHook> hooks;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    hooks = idleHooks_;
  }
  bool want = false;
  for (auto& [id, hook] : hooks)
    if (hook()) want = true;
  return want;
}

int RunLoop::addIdleHook(IdleHook hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  int id = nextHookId_++;
  idleHooks_[id] = std::move(hook);
  return id;
}

void RunLoop::removeIdleHook(int id) {
  std::lock_guard<std::mutex> lock(mutex_);
  idleHooks_.erase(id);
}

void RunLoop::runPending() {
  drainPosted();
  fireDue();
}

bool RunLoop::runUntil(const std::function<bool()>& done, Duration timeout) {
  stop_ = false;
  Clock& c = clock();
  const int64_t start = c.nowNs();
  const int64_t deadline = timeout.count() >= kForever - start ? kForever : start + timeout.count();
  // A virtual loop with nothing to do waits for other threads for at most this long.
  const auto realIdleLimit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  auto quietSince = std::chrono::steady_clock::now();
  for (;;) {
    // The real quiet before a virtual clock may jump counts from the last thing the
    // loop did: a timer that fires may wake another thread that posts in a moment.
    const bool drained = drainPosted();
    const bool fired = fireDue();
    if (drained || fired) quietSince = std::chrono::steady_clock::now();
    if (done && done()) return true;
    if (stop_) return done ? done() : false;
    const int64_t now = c.nowNs();
    if (now >= deadline) return done ? done() : false;
    int64_t next = nextDueNs();
    int64_t target = next < deadline ? next : deadline;
    if (c.isVirtual()) {
      bool postedWork;
      {
        std::lock_guard<std::mutex> lock(mutex_);
        postedWork = !posted_.empty();
      }
      if (postedWork) continue;
      if (idleHooksWant()) {
        quietSince = std::chrono::steady_clock::now();
        continue;
      }
      if (done && next >= deadline) {
        // Only another thread can satisfy the caller before the deadline: give it
        // real time (up to a second of quiet) before the clock jumps.
        std::unique_lock<std::mutex> lock(mutex_);
        if (cond_.wait_for(lock, std::chrono::milliseconds(5), [this] { return !posted_.empty() || stop_; })) {
          quietSince = std::chrono::steady_clock::now();
          continue;
        }
        if (std::chrono::steady_clock::now() - quietSince < std::chrono::seconds(1)) continue;
      }
      if (target == kForever) {
        std::unique_lock<std::mutex> lock(mutex_);
        cond_.wait_for(lock, std::chrono::milliseconds(5));
        if (std::chrono::steady_clock::now() > realIdleLimit) {
          ZLOG_WARN("run loop: idle on a virtual clock with no timers; giving up");
          return done ? done() : false;
        }
        continue;
      }
      if (target > now) static_cast<VirtualClock&>(c).advanceTo(target);
      continue;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (!posted_.empty() || stop_) continue;
    if (target == kForever) {
      cond_.wait_for(lock, std::chrono::milliseconds(100));
    } else if (target > now) {
      cond_.wait_for(lock, std::chrono::nanoseconds(target - now));
    }
  }
}

void RunLoop::runFor(Duration d) { runUntil(nullptr, d); }

void RunLoop::run() { runUntil(nullptr, Duration(kForever)); }

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  cond_.notify_all();
}

size_t RunLoop::activeTimerCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  size_t n = 0;
  for (auto& [key, t] : timers_)
    if (t->valid_) ++n;
  return n;
}

}  // namespace host
