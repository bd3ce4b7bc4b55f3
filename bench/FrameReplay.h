#pragma once
// A same-state bare draw of one frame: the frame is run once with the GL table wrapped,
// and what it hands to GL is kept in plain arrays: each draw call with the state it drew
// in (enables, blending, depth, culling, bound textures and their parameters, texture
// environment or program and uniforms, matrices, colour, lights, fog) and the vertex and
// index data as it was at that draw (skinned positions as computed that frame). run()
// then issues the same draws with raw GL calls and no scene work, setting only the state
// that changes between draws. It starts from, and leaves, the state the frame leaves, so
// it runs right after the frame it was taken from (or another frame like it).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FramePixels.h"
#include "host/gl/GL.h"

namespace benchreplay {

// What the frame did with GL that the replay does not do again.
struct FrameWork {
  int64_t calls = 0;           // GL calls the frame made
  int64_t draws = 0;           // draw calls (the replay makes the same ones)
  int64_t repeats = 0;         // state set to the value it already had
  int64_t queries = 0;         // glGet*, glIs*, glGetError and the like
  int64_t matrixOps = 0;       // push, pop, multiply, translate...: the replay loads each draw's matrix
  int64_t pointerCalls = 0;    // array pointers set (the replay sets them only where they change)
  int64_t uploads = 0;         // texture and buffer data, object creation and deletion
  int64_t selectors = 0;       // active unit, matrix mode, program, buffer binding calls
  int64_t uncopiedArrays = 0;  // client arrays drawn through buffer-held indices, kept by address
  std::map<std::string, int64_t> byName;  // every call of the frame by name
};

class FrameReplay {
 public:
  FrameReplay();
  ~FrameReplay();
  FrameReplay(const FrameReplay&) = delete;
  FrameReplay& operator=(const FrameReplay&) = delete;

  // Runs frame() once on the current context with the recording table in place, then
  // builds the replay. False (and error()) when the frame called GL in a way the replay
  // cannot reproduce.
  bool capture(const std::function<void()>& frame);
  // The frame's draws again, ending with glFinish.
  void run() const;

  const std::string& error() const { return error_; }
  const FrameWork& frameWork() const { return work_; }
  // GL calls one run() makes.
  int64_t replayCalls() const { return static_cast<int64_t>(ops_.size()); }
  // One line per kind of skipped work, for the log.
  std::string describe() const;

 private:
  friend struct CaptureAccess;
  std::vector<std::function<void(const host::gl::Api&)>> ops_;
  std::vector<std::unique_ptr<uint8_t[]>> storage_;  // copies of arrays, indices and parameters
  FrameWork work_;
  std::string error_;
};

// A benchmark's same-state draw: the next `frames` frames taken one after another, each
// run once at once, its pixels counted and compared with that frame's (the first pair
// written out as `name`-frame and `name`-same-state when pictures are asked for), the
// first one's account logged once per process. run() replays them in turn, so a frame
// that moves (an animation's loop) is matched by the same poses.
struct SameStateDraw {
  std::vector<std::unique_ptr<FrameReplay>> replays;
  bool taken = false;
  double lit = 0;    // pixels a replay lit, on average
  int64_t diff = 0;  // pixels where the replays differ from the frames they were taken from
  std::string error;

  void take(const std::function<void()>& frame, int frames, int width, int height, const std::string& name);
  void run() {
    replays[next_]->run();
    next_ = (next_ + 1) % replays.size();
  }
  // The counters beside the benchmark's own: same_state_ratio (frame time over the
  // same-state draw's), same_state_us, same_state_lit, same_state_diff, same_state_frames,
  // and the GL calls and draws of a frame and of its replay (averages).
  void report(benchmark::State& st, double frameSeconds, double sameSeconds) const;

 private:
  size_t next_ = 0;
};

}  // namespace benchreplay
