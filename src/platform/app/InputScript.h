#pragma once
// Input scripts: what the player and the platform do to a run, one event per line at a
// frame number. The format (also in the README):
//
//   # a comment; blank lines are skipped
//   <frame> touch down|move|up|cancel <x> <y> [<finger>]   points of the picture as shown, finger 0 by
//   default <frame> text <text>          typed into the focused text field: the rest of the line,
//                                or a JSON string ("  Ann\t") for spaces and escapes
//   <frame> backspace | return
//   <frame> accel <x> <y> <z>    one accelerometer reading, in g
//   <frame> key down|up <key>    a key of the window's tilt (left, right, up, down held
//                                tilt the phone further; space shakes it)
//   <frame> active | resign | background | foreground | terminate | memory-warning
//   <frame> interruption begin|end
//   <frame> url <text>           an incoming URL
//   <frame> notification <json>  a remote notification's payload
//   <frame> token <hex>          the remote-notification device token
//   <frame> alert-button <index> taps a button of the front alert
//   <frame> tap-label <text>     taps the front-most view called <text> (label, title, text)
//   <frame> tap-row <section> <row>  taps a row of the front-most table, scrolled into view
//   <frame> scroll <dx> <dy>     moves the front-most scroll view's content, in points
//   <frame> store next <outcome> the simulated payment service's next payment: purchased,
//                                failed <code 0-4>, cancelled, notallowed, restored,
//                                deferred, interrupted
//   <frame> store approve | decline       settles the deferred payment
//   <frame> store products-delay <s>|never  how long product requests wait for answers
//   <frame> wait-loaded          the script holds until the current scene has loaded (the
//                                menu: its usage-reports question up and taking taps, when
//                                one is to come);
//                                later frame numbers count from then on
//   <frame> shot <name>          the last frame shown, written as <name>.png beside the
//                                --screenshot picture (letters, digits, - and _ only)
//   <frame> game-clock           logs the game's clock: "script: line N: game clock M ms"
//                                (game milliseconds since the first day's midnight)
//
// Frame 0 events come right after start-up; frame n events before the n-th frame's tick.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace host::uikit {
class Application;
}

struct ScriptEvent {
  enum class Kind {
    TouchDown,
    TouchMove,
    TouchUp,
    TouchCancel,
    Text,
    Backspace,
    Return,
    Accel,
    Key,
    Active,
    Resign,
    Background,
    Foreground,
    Terminate,
    MemoryWarning,
    InterruptionBegin,
    InterruptionEnd,
    Url,
    Notification,
    Token,
    AlertButton,
    TapLabel,
    TapRow,
    WebLink,
    Scroll,
    Store,
    WaitLoaded,
    Shot,
    GameClock,
    Picker  // text: "show" (storeArgument photo or music), "pick" (row: the index) or "cancel"
  };
  int64_t frame = 0;
  int line = 0;
  Kind kind = Kind::Return;
  double x = 0, y = 0, z = 0;
  int64_t finger = 0;          // touches; the button index of alert-button; tap-row's section
  int64_t row = 0;             // tap-row
  std::string text;            // text, url, tap-label; store: next, approve, decline, products-delay
  std::string storeArgument;   // store next: the outcome; products-delay: seconds or "never"
  nlohmann::json json;         // notification
  std::vector<uint8_t> bytes;  // token
};

struct ParsedScript {
  std::vector<ScriptEvent> events;  // in frame order (lines of one frame in file order)
  std::string error;                // "line N: why" when parsing failed
  bool ok() const { return error.empty(); }
};

ParsedScript parseInputScript(const std::string& text);

// Plays a script into the running application: events whose frame has come are delivered
// in order. What cannot be delivered (no alert to tap, no focused field) is logged.
class InputScriptPlayer {
 public:
  explicit InputScriptPlayer(std::vector<ScriptEvent> events) : events_(std::move(events)) {}
  // Delivers every event of a frame up to `frame`.
  void deliverUpTo(int64_t frame, host::uikit::Application& app);
  bool finished() const { return next_ >= events_.size(); }
  // Answers whether the current scene has loaded (no change pending, loading over), for
  // the wait-loaded line. Without one the line waits for nothing.
  void setLoadedProbe(std::function<bool()> probe) { loadedProbe_ = std::move(probe); }
  // Writes the last frame shown under a name, for the shot line; answers whether it did.
  void setShotWriter(std::function<bool(const std::string&)> writer) { shotWriter_ = std::move(writer); }
  // Reads the game's clock in game milliseconds for the game-clock line; empty without a game.
  void setGameClockReader(std::function<std::optional<int64_t>()> reader) { clockReader_ = std::move(reader); }
  // Frames the script has been held by wait-loaded lines.
  int64_t heldFrames() const { return held_; }
  int64_t lastFrame() const { return events_.empty() ? 0 : events_.back().frame; }
  // Ticks from `frame` (a frame number as deliverUpTo takes it) to the next line that reads
  // the last frame shown: a shot, a terminate (the run ends and its screenshot is taken),
  // and with `lastLineEnds` the script's last line, after which the run ends. Zero when the
  // line is due at `frame`; empty when none is left. A wait-loaded line still holding or to
  // come can only put the line further off: the answer is the least the distance can be.
  std::optional<int64_t> framesUntilPictureRead(int64_t frame, bool lastLineEnds) const;
  // Ticks from `frame` to the last input line (one that acts on what the game shows: a
  // touch, a tap, a key, a lifecycle event...; not typed text, shots, clock or store lines)
  // due less than `before` ticks from it, counted as framesUntilPictureRead counts; negative
  // when that line has been delivered already. Empty when no input line has come or will.
  std::optional<int64_t> ticksToLastInputBefore(int64_t frame, int64_t before) const;

 private:
  void deliver(const ScriptEvent& e, host::uikit::Application& app);
  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  std::function<bool()> loadedProbe_;
  std::function<bool(const std::string&)> shotWriter_;
  std::function<std::optional<int64_t>()> clockReader_;
  int64_t held_ = 0;
  std::optional<int64_t> lastInput_;  // the frame the last input line was delivered at
  // Where each finger was, for the previous location of a move.
  std::vector<std::pair<int64_t, std::pair<float, float>>> fingers_;
};
