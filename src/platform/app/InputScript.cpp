/*
 * Reads a text script of timed events and plays it into the running application as the frame clock
 * ticks. The parser checks each line in turn and answers either all events sorted by frame or an
 * error with none, so the delivery code leans on its checks instead of repeating them. The player
 * walks the sorted list once, and a wait for loading shifts everything after it by the ticks it
 * held. Two look-ahead queries tell the frame driver how near the next picture and the last input
 * before it are, so it can choose which frames to draw.
 */
#include "platform/app/InputScript.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <sstream>

#include "host/audio/AudioSession.h"
#include "host/foundation/Log.h"
#include "host/gl/TiltInput.h"
#include "host/gl/Window.h"
#include "host/storekit/SimulatedStore.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/MediaPickers.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/ScriptedTouches.h"
#include "host/uikit/TextField.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/TouchInput.h"
#include "platform/app/AppBridges.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "platform/view/EAGLView.h"

namespace {

using Kind = ScriptEvent::Kind;

// A line that acts on what the game shows, as against typed text and the run's own lines.
bool isInput(Kind kind) {
  // The look-ahead for pictures counts these kinds as input. A kind added later counts too unless
  // it is listed here.
  switch (kind) {
    case Kind::Text:
    case Kind::Backspace:
    case Kind::Shot:
    case Kind::GameClock:
    case Kind::WaitLoaded:
    case Kind::Store:
    case Kind::Token:
    case Kind::Terminate:
      return false;
    default:
      return true;
  }
}

// Commands that are complete with their name: the parser sets the kind and refuses any argument.
const std::map<std::string, Kind>& simpleCommands() {
  static const std::map<std::string, Kind> commands = {
      {"backspace", Kind::Backspace},   {"return", Kind::Return},
      {"active", Kind::Active},         {"resign", Kind::Resign},
      {"background", Kind::Background}, {"foreground", Kind::Foreground},
      {"terminate", Kind::Terminate},   {"memory-warning", Kind::MemoryWarning},
      {"wait-loaded", Kind::WaitLoaded}, {"game-clock", Kind::GameClock},
  };
  return commands;
}

// The whole word must be a number: "12px" stops before its end and fails, and "1e999" overflows to
// infinity and fails as well. The output may be written even when the answer is false.
bool parseNumber(const std::string& word, double& out) {
  if (word.empty()) return false;
  char* end = nullptr;
  out = std::strtod(word.c_str(), &end);
  return end && *end == '\0' && std::isfinite(out);
}

bool parseInteger(const std::string& word, int64_t& out, int64_t min, int64_t max) {
  if (word.empty()) return false;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  long long v = std::strtoll(word.c_str(), &end, 10);
  if (!end || *end != '\0' || errno != 0 || v < min || v > max) return false;
  out = v;
  return true;
}

// A notification's payload as a phone would ever carry it is a few levels deep; the parsed
// value is copied recursively, and a text nested thousands deep would overflow the stack.
constexpr size_t kNotificationMaxDepth = 256;

// The deepest nesting of arrays and objects in a JSON text (brackets inside strings do not
// count). Read before parsing, so no value that deep is ever made.
size_t jsonNestingDepth(const std::string& text) {
  // In {"a":["]"]} the brace makes depth 1 and the bracket 2, the quoted bracket is passed over,
  // and the answer is 2. Whether the brackets match is left to the JSON parser.
  size_t depth = 0, deepest = 0;
  bool inString = false, escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped)
        escaped = false;
      else if (c == '\\')
        escaped = true;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      // The depth guard on closing brackets keeps a stray one from wrapping the unsigned count
      // below zero.
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

// The text after the command word: the rest of the line, one separating space dropped.
std::string restOfLine(const std::string& line, size_t afterWordEnd) {
  // Only one separator goes, so further spaces belong to the text: "10 text  hi" types " hi" with
  // its leading space.
  if (afterWordEnd < line.size() && (line[afterWordEnd] == ' ' || line[afterWordEnd] == '\t')) ++afterWordEnd;
  return afterWordEnd < line.size() ? line.substr(afterWordEnd) : std::string();
}

}  // namespace

ParsedScript parseInputScript(const std::string& text) {
  ParsedScript out;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  // The first bad line ends the parse. The events read so far are cleared, so a caller never gets
  // half a script beside an error.
  auto fail = [&](const std::string& why) {
    out.error = "line " + std::to_string(lineNo) + ": " + why;
    out.events.clear();
    return out;
  };
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so messages give the line as an editor
    // shows it.
    ++lineNo;
    // getline leaves the carriage return of a CRLF line, which would otherwise become part of the
    // last word or the typed text.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(" \t");
    if (first == std::string::npos || raw[first] == '#') continue;

    // Words with their end offsets, so text commands can take the raw rest of the line.
    std::vector<std::pair<std::string, size_t>> words;
    // For "5 key down left" the end offsets are 1, 5, 10 and 15. They index the raw line, which is
    // how restOfLine finds the text with its inner spacing kept.
    for (size_t i = first; i < raw.size();) {
      size_t end = raw.find_first_of(" \t", i);
      if (end == std::string::npos) end = raw.size();
      words.emplace_back(raw.substr(i, end - i), end);
      i = raw.find_first_not_of(" \t", end);
      if (i == std::string::npos) break;
    }
    ScriptEvent e;
    e.line = lineNo;
    // The line holds at least one word here, as blank lines were skipped. The 32-bit bound leaves
    // ample room for the 64-bit frame sums of the player.
    if (!parseInteger(words[0].first, e.frame, 0, INT32_MAX)) return fail("a frame number comes first");
    if (words.size() < 2) return fail("an event follows the frame number");
    const std::string& cmd = words[1].first;
    const size_t args = words.size() - 2;
    // Does not check the index: each branch must test the argument count first, and the conditions
    // below rely on || stopping there.
    auto arg = [&](size_t i) -> const std::string& { return words[2 + i].first; };

    if (auto it = simpleCommands().find(cmd); it != simpleCommands().end()) {
      if (args != 0) return fail(cmd + " takes no arguments");
      e.kind = it->second;
    } else if (cmd == "touch") {
      static const std::map<std::string, Kind> phases = {{"down", Kind::TouchDown},
                                                         {"move", Kind::TouchMove},
                                                         {"up", Kind::TouchUp},
                                                         {"cancel", Kind::TouchCancel}};
      if (args < 3 || args > 4) return fail("touch takes a phase, x, y and an optional finger");
      auto phase = phases.find(arg(0));
      if (phase == phases.end()) return fail("touch phase is down, move, up or cancel");
      e.kind = phase->second;
      if (!parseNumber(arg(1), e.x) || !parseNumber(arg(2), e.y))
        return fail("touch coordinates are numbers");
      // No screen has such a point, and the game's arithmetic on it would leave the int range.
      const double limit = TouchInput::kCoordinateLimit;
      if (std::abs(e.x) > limit || std::abs(e.y) > limit)
        return fail("touch coordinates lie within -" + std::to_string(TouchInput::kCoordinateLimit) + " to " +
                    std::to_string(TouchInput::kCoordinateLimit));
      if (args == 4 && !parseInteger(arg(3), e.finger, 0, 9)) return fail("finger is 0 to 9");
    } else if (cmd == "text") {
      e.kind = Kind::Text;
      e.text = restOfLine(raw, words[1].second);
      // A leading quote switches to JSON, so escapes such as \n can be typed. Otherwise the rest
      // of the line is taken as it stands, trailing spaces included.
      if (!e.text.empty() && e.text.front() == '"') {
        try {
          nlohmann::json s = nlohmann::json::parse(e.text);
          if (!s.is_string()) return fail("text in quotes is a JSON string");
          e.text = s.get<std::string>();
        } catch (const nlohmann::json::exception&) {
          return fail("text in quotes is a JSON string");
        }
      }
    } else if (cmd == "accel") {
      e.kind = Kind::Accel;
      if (args != 3 || !parseNumber(arg(0), e.x) || !parseNumber(arg(1), e.y) || !parseNumber(arg(2), e.z))
        return fail("accel takes three numbers");
    } else if (cmd == "key") {
      e.kind = Kind::Key;
      // Resolved here only to refuse an unknown name. The event keeps the name, and delivery looks
      // it up again.
      host::gl::TiltKey key;
      if (args != 2 || (arg(0) != "down" && arg(0) != "up") || !host::gl::tiltKeyFromName(arg(1).c_str(), key))
        return fail("key takes down or up and left, right, up, down or space");
      e.text = arg(1);
      // The z field carries the direction of the key: 1 for down, 0 for up.
      e.z = arg(0) == "down" ? 1 : 0;
    } else if (cmd == "interruption") {
      if (args != 1 || (arg(0) != "begin" && arg(0) != "end")) return fail("interruption begin or end");
      e.kind = arg(0) == "begin" ? Kind::InterruptionBegin : Kind::InterruptionEnd;
    } else if (cmd == "shot") {
      e.kind = Kind::Shot;
      // A wrong number of arguments becomes an empty name, which the check below refuses with the
      // same message.
      e.text = args == 1 ? arg(0) : std::string();
      // A bare name: the picture cannot land outside the screenshot's folder.
      if (e.text.empty() || e.text.size() > 64 ||
          e.text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_") !=
              std::string::npos)
        return fail("shot takes one name of letters, digits, - and _");
    } else if (cmd == "url") {
      e.kind = Kind::Url;
      e.text = restOfLine(raw, words[1].second);
      if (e.text.empty()) return fail("url takes the URL text");
    } else if (cmd == "notification") {
      e.kind = Kind::Notification;
      const std::string payload = restOfLine(raw, words[1].second);
      if (jsonNestingDepth(payload) > kNotificationMaxDepth)
        return fail("notification payload nested deeper than " + std::to_string(kNotificationMaxDepth) + " levels");
      try {
        e.json = nlohmann::json::parse(payload);
      } catch (const nlohmann::json::exception&) {
        return fail("notification takes a JSON payload");
      }
    } else if (cmd == "token") {
      e.kind = Kind::Token;
      // Once the length is even and all characters are hex digits, each pair converts without stoi
      // throwing: "0aff" gives the bytes 10 and 255. At most 512 digits make 256 bytes.
      const std::string hex = args == 1 ? arg(0) : std::string();
      if (hex.empty() || hex.size() % 2 != 0 || hex.size() > 512 ||
          hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return fail("token takes an even number of hex digits");
      for (size_t i = 0; i < hex.size(); i += 2)
        e.bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    } else if (cmd == "alert-button") {
      e.kind = Kind::AlertButton;
      // The button index travels in the finger field, which delivery reads back for the alert.
      if (args != 1 || !parseInteger(arg(0), e.finger, 0, 16))
        return fail("alert-button takes a button index");
    } else if (cmd == "tap-label") {
      e.kind = Kind::TapLabel;
      e.text = restOfLine(raw, words[1].second);
      if (e.text.empty()) return fail("tap-label takes the text of what to tap");
    } else if (cmd == "web-link") {
      e.kind = Kind::WebLink;
      e.text = restOfLine(raw, words[1].second);
      if (e.text.empty()) return fail("web-link takes the address of the link");
    } else if (cmd == "tap-row") {
      e.kind = Kind::TapRow;
      // The section goes into the finger field and the row into its own. Both stay within 32 bits
      // because delivery casts them to int.
      if (args != 2 || !parseInteger(arg(0), e.finger, 0, INT32_MAX) ||
          !parseInteger(arg(1), e.row, 0, INT32_MAX))
        return fail("tap-row takes a section and a row, numbers from 0");
    } else if (cmd == "scroll") {
      e.kind = Kind::Scroll;
      if (args != 2 || !parseNumber(arg(0), e.x) || !parseNumber(arg(1), e.y))
        return fail("scroll takes two numbers of points");
    } else if (cmd == "store") {
      // The simulated payment service's script: the line is checked here, not at delivery.
      e.kind = Kind::Store;
      e.text = args >= 1 ? arg(0) : std::string();
      // Taken as the raw rest of the line, since an outcome can be two words: "store next failed
      // 2" leaves "failed 2" here.
      e.storeArgument = args >= 2 ? restOfLine(raw, words[2].second) : std::string();
      if (e.text == "next") {
        // The parsed outcome is dropped and only its validity matters: delivery parses the same
        // text again and dereferences the result without a test.
        if (!host::storekit::PaymentOutcome::parse(e.storeArgument))
          return fail("store next takes purchased, failed CODE, cancelled, notallowed, restored, deferred or interrupted");
      } else if (e.text == "approve" || e.text == "decline") {
        if (args != 1) return fail("store " + e.text + " takes no arguments");
      } else if (e.text == "products-delay") {
        double seconds = 0;
        if (args != 2 || (e.storeArgument != "never" && (!parseNumber(e.storeArgument, seconds) || seconds < 0)))
          return fail("store products-delay takes seconds or never");
      } else {
        return fail("store takes next, approve, decline or products-delay");
      }
    } else if (cmd == "picker") {
      e.kind = Kind::Picker;
      e.text = args >= 1 ? arg(0) : std::string();
      if (e.text == "show") {
        if (args != 2 || (arg(1) != "photo" && arg(1) != "music")) return fail("picker show takes photo or music");
        // The picker kind reuses the store argument field, and "pick" below reuses the row for its
        // index.
        e.storeArgument = arg(1);
      } else if (e.text == "pick") {
        if (args != 2 || !parseInteger(arg(1), e.row, 0, INT32_MAX)) return fail("picker pick takes an index from 0");
      } else if (e.text == "cancel") {
        if (args != 1) return fail("picker cancel takes no arguments");
      } else {
        return fail("picker takes show, pick or cancel");
      }
    } else {
      return fail("unknown event \"" + cmd + "\"");
    }
    out.events.push_back(std::move(e));
  }
  // Lines may be written out of order, but the player and its look-ahead stop at the first line
  // not yet due, so they need ascending frames. The stable sort keeps lines of one frame as
  // written: a touch down and up both at frame 50 must not swap.
  std::stable_sort(out.events.begin(), out.events.end(),
                   [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
  return out;
}

void InputScriptPlayer::deliverUpTo(int64_t frame, host::uikit::Application& app) {
  // Script time is the tick less the ticks held. After a wait that held 30, a line for frame 110
  // goes out at tick 140. The exit test stops the lines that follow a terminate, even those of the
  // same frame.
  while (next_ < events_.size() && events_[next_].frame <= frame - held_ && !app.exitRequested()) {
    const ScriptEvent& e = events_[next_];
    // Without a probe the wait passes at once. With one, the line stays next and is asked again on
    // the following tick, so this must run once per tick: a second call for the same frame would
    // hold twice.
    if (e.kind == Kind::WaitLoaded && loadedProbe_ && !loadedProbe_()) {
      // This frame does not count: the lines after it keep their distance to the load.
      ++held_;
      return;
    }
    // Advanced before delivery, so anything the delivery calls back into already sees this line as
    // done.
    ++next_;
    // Typed text changes what an open prompt shows: a picture soon after it is drawn from
    // the text on, as after a tap.
    if (isInput(e.kind) || e.kind == Kind::Text || e.kind == Kind::Backspace) lastInput_ = frame;
    deliver(e, app);
  }
}

std::optional<int64_t> InputScriptPlayer::framesUntilPictureRead(int64_t frame, bool lastLineEnds) const {
  // With 30 ticks held, at tick 100 the script stands at 70, so a shot at 90 is 20 ticks away. A
  // terminate counts because the run's last picture follows it. Waits still ahead are not
  // foreseen: while one holds, the distance simply stops shrinking.
  for (size_t i = next_; i < events_.size(); ++i) {
    const ScriptEvent& e = events_[i];
    if (e.kind == Kind::Shot || e.kind == Kind::Terminate || (lastLineEnds && i + 1 == events_.size()))
      return std::max<int64_t>(0, e.frame - (frame - held_));
  }
  return std::nullopt;
}

std::optional<int64_t> InputScriptPlayer::ticksToLastInputBefore(int64_t frame, int64_t before) const {
  std::optional<int64_t> ticks;
  // Zero or negative, as this input has already gone out: a tap at tick 95 seen from tick 100
  // gives -5.
  if (lastInput_) ticks = *lastInput_ - frame;
  for (size_t i = next_; i < events_.size(); ++i) {
    const int64_t due = std::max<int64_t>(0, events_[i].frame - (frame - held_));
    // The list is sorted, so no later line can come before the limit either. Of those that do, the
    // last input wins: with a limit of 20, taps due in 3 and 8 ticks give 8.
    if (due >= before) break;
    if (isInput(events_[i].kind)) ticks = due;
  }
  return ticks;
}

void InputScriptPlayer::deliver(const ScriptEvent& e, host::uikit::Application& app) {
  // The frame logged is the one written in the script, which is earlier than the current tick by
  // the ticks held.
  ZLOG_DEBUG("script: line %d at frame %lld", e.line, static_cast<long long>(e.frame));
  switch (e.kind) {
    case Kind::TouchDown:
    case Kind::TouchMove:
    case Kind::TouchUp:
    case Kind::TouchCancel: {
      host::gl::TouchEvent t;
      t.id = e.finger;
      t.x = static_cast<float>(e.x);
      t.y = static_cast<float>(e.y);
      // A finger not yet known starts with its previous point equal to its own, so it shows no
      // movement.
      t.previousX = t.x;
      t.previousY = t.y;
      auto it =
          std::find_if(fingers_.begin(), fingers_.end(), [&](const auto& f) { return f.first == e.finger; });
      // The last point is read before it is replaced below: down at 10,20 and then a move to 15,20
      // reports 10,20 as the previous point.
      if (it != fingers_.end()) {
        t.previousX = it->second.first;
        t.previousY = it->second.second;
      }
      t.phase = e.kind == Kind::TouchDown   ? host::gl::TouchPhase::Began
                : e.kind == Kind::TouchMove ? host::gl::TouchPhase::Moved
                : e.kind == Kind::TouchUp   ? host::gl::TouchPhase::Ended
                                            : host::gl::TouchPhase::Cancelled;
      // A lifted or cancelled finger is forgotten, so its next touch starts afresh. The iterator
      // is invalid after the erase.
      if (e.kind == Kind::TouchUp || e.kind == Kind::TouchCancel) {
        if (it != fingers_.end()) fingers_.erase(it);
      } else if (it != fingers_.end()) {
        it->second = {t.x, t.y};
      } else {
        fingers_.push_back({e.finger, {t.x, t.y}});
      }
      EAGLViewHost* host = GetEAGLView();
      if (host::uikit::ScreenLayer* layer = host::uikit::ScreenLayer::current())
        layer->handleTouches({t});  // the views in front first, then the GL view
      else if (host && host->glView())
        host->glView()->handleTouches({t});
      else
        ZLOG_WARN("script line %d: no GL view for the touch", e.line);
      break;
    }
    case Kind::Text:
      if (!host::uikit::keyboard::typeText(e.text))
        ZLOG_WARN("script line %d: no text field has focus", e.line);
      break;
    case Kind::Backspace:
      if (!host::uikit::keyboard::deleteBackward())
        ZLOG_WARN("script line %d: no text field has focus", e.line);
      break;
    case Kind::Return:
      // The remaining cases warn and go on when their target is missing, so one line that finds
      // nothing does not end the run.
      if (!host::uikit::keyboard::pressReturn()) ZLOG_WARN("script line %d: return was not taken", e.line);
      break;
    case Kind::Accel:
      if (iPhoneAccelerometer* acc = iPhoneAccelerometer::sharedDelegate())
        acc->didAccelerate(e.x, e.y, e.z);
      else
        ZLOG_WARN("script line %d: no accelerometer", e.line);
      break;
    case Kind::Key: {
      host::gl::TiltKey key;
      if (host::gl::tiltKeyFromName(e.text.c_str(), key)) host::gl::TiltInput::shared().press(key, e.z != 0);
      break;
    }
    case Kind::Active:
      app.becomeActive();
      break;
    case Kind::Resign:
      app.resignActive();
      break;
    case Kind::Background:
      app.enterBackground();
      break;
    case Kind::Foreground:
      app.enterForeground();
      break;
    case Kind::Terminate:
      app.terminate();
      break;
    case Kind::MemoryWarning:
      app.receiveMemoryWarning();
      break;
    case Kind::InterruptionBegin:
      host::AudioSession::shared().simulateInterruption(true);
      break;
    case Kind::InterruptionEnd:
      host::AudioSession::shared().simulateInterruption(false);
      break;
    case Kind::Url:
      app.openURL(e.text);
      break;
    case Kind::Notification:
      app.receiveRemoteNotification(e.json);
      break;
    case Kind::Token:
      app.deliverDeviceToken(e.bytes);
      break;
    case Kind::TapLabel:
    case Kind::TapRow:
    case Kind::WebLink:
    case Kind::Scroll: {
      host::uikit::ScreenLayer* layer = host::uikit::ScreenLayer::current();
      if (!layer) {
        ZLOG_WARN("script line %d: no screen to act on", e.line);
        break;
      }
      // Each says itself what it did not find.
      const bool done =
          e.kind == Kind::TapLabel ? host::uikit::tapElementLabelled(*layer, e.text)
          : e.kind == Kind::TapRow
              ? host::uikit::tapTableRow(*layer, static_cast<int>(e.finger), static_cast<int>(e.row))
          : e.kind == Kind::WebLink ? host::uikit::tapWebLink(*layer, e.text)
                                    : host::uikit::scrollFrontmost(*layer, e.x, e.y);
      if (!done) ZLOG_WARN("script line %d: skipped", e.line);
      break;
    }
    case Kind::Picker:
      if (e.text == "show") {
        if (!appbridges::showPicker(e.storeArgument)) ZLOG_WARN("script line %d: the picker was not shown", e.line);
      } else if (e.text == "pick") {
        // The index cannot be negative here, so the unsigned cast keeps its value.
        if (!host::uikit::pickPresented(static_cast<size_t>(e.row)))
          ZLOG_WARN("script line %d: no picker item %lld to pick", e.line, static_cast<long long>(e.row));
      } else if (!host::uikit::cancelPresented()) {
        ZLOG_WARN("script line %d: no picker to cancel", e.line);
      }
      break;
    case Kind::Store: {
      host::storekit::SimulatedStore& store = host::storekit::SimulatedStore::shared();
      if (e.text == "next") {
        // The dereference relies on the parser having accepted this same text.
        store.scriptNext(*host::storekit::PaymentOutcome::parse(e.storeArgument));
      } else if (e.text == "approve" || e.text == "decline") {
        if (!(e.text == "approve" ? store.approveDeferred() : store.declineDeferred()))
          ZLOG_WARN("script line %d: no deferred payment", e.line);
      } else if (e.storeArgument == "never") {
        store.setProductsDelay(std::nullopt);
      } else {
        store.setProductsDelay(std::strtod(e.storeArgument.c_str(), nullptr));
      }
      break;
    }
    case Kind::Shot:
      // An unset writer and one that answers false, as when no drawn frame is there, are reported
      // alike.
      if (!shotWriter_ || !shotWriter_(e.text)) ZLOG_WARN("script line %d: no picture written", e.line);
      break;
    case Kind::GameClock: {
      // No reader, or a reader that finds no game state, both end as an empty value.
      const std::optional<int64_t> ms = clockReader_ ? clockReader_() : std::nullopt;
      if (ms)
        ZLOG_INFO("script: line %d: game clock %lld ms", e.line, static_cast<long long>(*ms));
      else
        ZLOG_WARN("script line %d: no game clock to read", e.line);
      break;
    }
    case Kind::WaitLoaded:
      // Reached only after the probe has agreed in deliverUpTo, or when there is none. The count
      // is the total of all waits so far, not of this one alone.
      ZLOG_INFO("script: line %d: the scene has loaded (held %lld frames)", e.line, static_cast<long long>(held_));
      break;
    case Kind::AlertButton: {
      // Looked up at delivery, so the tap goes to whichever alert is in front at that moment.
      auto alert = host::uikit::AlertView::frontAlert();
      if (!alert || !alert->tapButton(static_cast<int>(e.finger)))
        ZLOG_WARN("script line %d: no alert button %lld to tap", e.line, static_cast<long long>(e.finger));
      break;
    }
  }
}
