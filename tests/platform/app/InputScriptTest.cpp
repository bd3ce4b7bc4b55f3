#include <gtest/gtest.h>

#include "host/storekit/SimulatedStore.h"
#include "host/uikit/Application.h"
#include "platform/app/InputScript.h"

namespace {

using Kind = ScriptEvent::Kind;

TEST(InputScriptTest, ParsesEveryEventInFrameOrder) {
  ParsedScript s = parseInputScript(
      "# comment\n"
      "\n"
      "5 touch down 10 20\n"
      "5 touch move 11.5 21 1\n"
      "2 text   two spaces stay\n"
      "2 text \"  Ann\\t\"\n"
      "7 return\r\n"
      "7 accel 0.1 -0.2 1\n"
      "8 url qz1://store/\n"
      "8 notification {\"badge\": 3}\n"
      "9 token 0aFF\n"
      "9 interruption begin\n"
      "9 alert-button 0\n"
      "10 background\n"
      "11 tap-label Sign in  now\n"
      "11 tap-row 1 20\n"
      "11 scroll 0 -44.5\n");
  ASSERT_TRUE(s.ok()) << s.error;
  std::vector<Kind> kinds;
  for (const auto& e : s.events) kinds.push_back(e.kind);
  EXPECT_EQ(kinds, (std::vector<Kind>{Kind::Text, Kind::Text, Kind::TouchDown, Kind::TouchMove, Kind::Return,
                                      Kind::Accel, Kind::Url, Kind::Notification, Kind::Token,
                                      Kind::InterruptionBegin, Kind::AlertButton, Kind::Background,
                                      Kind::TapLabel, Kind::TapRow, Kind::Scroll}));
  EXPECT_EQ(s.events[0].text, "  two spaces stay");
  EXPECT_EQ(s.events[1].text, "  Ann\t");
  EXPECT_EQ(s.events[3].finger, 1);
  EXPECT_DOUBLE_EQ(s.events[3].x, 11.5);
  EXPECT_DOUBLE_EQ(s.events[5].y, -0.2);
  EXPECT_EQ(s.events[6].text, "qz1://store/");
  EXPECT_EQ(s.events[7].json["badge"], 3);
  EXPECT_EQ(s.events[8].bytes, (std::vector<uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(s.events[12].text, "Sign in  now");
  EXPECT_EQ(s.events[13].finger, 1);
  EXPECT_EQ(s.events[13].row, 20);
  EXPECT_DOUBLE_EQ(s.events[14].y, -44.5);
}

// The limits themselves are taken: a payload 256 levels deep (brackets inside its strings
// do not count) and touches at the coordinate limit either way.
TEST(InputScriptTest, PayloadsAndTouchesAtTheirLimitsAreTaken) {
  const std::string deep = "{\"a\": " + std::string(255, '[') + std::string(255, ']') + "}";
  const std::string quoted = "{\"text\": \"" + std::string(1000, '[') + "\\\"{{\"}";
  ParsedScript s = parseInputScript("1 notification " + deep + "\n1 notification " + quoted +
                                    "\n2 touch down 16384 -16384\n2 touch up -16384 16384.0\n");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.events.size(), 4u);
  EXPECT_TRUE(s.events[0].json["a"].is_array());
  EXPECT_EQ(s.events[1].json["text"], std::string(1000, '[') + "\"{{");
  EXPECT_DOUBLE_EQ(s.events[2].x, 16384);
  EXPECT_DOUBLE_EQ(s.events[3].x, -16384);
}

TEST(InputScriptTest, ErrorsNameTheLine) {
  struct Case {
    std::string script;
    const char* error;
  };
  for (const Case& c : {Case{"x touch down 1 2", "line 1: a frame number comes first"},
                        Case{"-1 return", "line 1: a frame number"},
                        Case{"1", "line 1: an event follows"},
                        Case{"\n1 touch press 1 2", "line 2: touch phase"},
                        Case{"1 touch down 1", "line 1: touch takes"},
                        Case{"1 touch down 1 nan", "coordinates are numbers"},
                        Case{"1 accel 1 2", "three numbers"},
                        Case{"1 key down", "key takes down or up"},
                        Case{"1 key press up", "key takes down or up"},
                        Case{"1 key down escape", "key takes down or up"},
                        Case{"1 notification {bad", "JSON payload"},
                        Case{"1 token abc", "hex digits"},
                        Case{"1 return now", "takes no arguments"},
                        Case{"1 jump", "unknown event \"jump\""},
                        Case{"1 text \"open", "JSON string"},
                        Case{"1 url", "url takes"},
                        Case{"99999999999 return", "frame number"},
                        Case{"1 tap-label", "tap-label takes"},
                        Case{"1 tap-row 0", "section and a row"},
                        Case{"1 tap-row 0 -1", "section and a row"},
                        Case{"1 tap-row 0 x", "section and a row"},
                        Case{"1 scroll 10", "two numbers"},
                        Case{"1 scroll 1 inf", "two numbers"},
                        Case{"1 store", "store takes next"},
                        Case{"1 store next", "store next takes"},
                        Case{"1 store next failed 7", "store next takes"},
                        Case{"1 store next refunded", "store next takes"},
                        Case{"1 store approve now", "takes no arguments"},
                        Case{"1 store products-delay -1", "seconds or never"},
                        Case{"1 store products-delay soon", "seconds or never"},
                        Case{"1 store refund", "store takes next"},
                        Case{"1 picker", "picker takes show"},
                        Case{"1 picker show", "photo or music"},
                        Case{"1 picker show video", "photo or music"},
                        Case{"1 picker pick", "index from 0"},
                        Case{"1 picker pick -1", "index from 0"},
                        Case{"1 picker cancel 2", "takes no arguments"},
                        Case{"1 shot", "shot takes one name"},
                        Case{"1 shot ../menu", "shot takes one name"},
                        Case{"1 shot a b", "shot takes one name"},
                        Case{"1 touch down 3000000000 5", "touch coordinates lie within -16384 to 16384"},
                        Case{"1 touch move 5 -3e9", "touch coordinates lie within"},
                        Case{"1 touch up 2147483520 5 1", "touch coordinates lie within"},
                        Case{"1 touch down 16384.5 0", "touch coordinates lie within"},
                        Case{"1 notification " + std::string(100000, '[') + std::string(100000, ']'),
                             "line 1: notification payload nested deeper than 256 levels"},
                        Case{"1 notification {\"a\": " + std::string(256, '[') + std::string(256, ']') + "}",
                             "nested deeper than 256"}}) {
    ParsedScript s = parseInputScript(c.script);
    const std::string shown = c.script.substr(0, 60);
    EXPECT_FALSE(s.ok()) << shown;
    EXPECT_NE(s.error.find(c.error), std::string::npos) << shown << " -> " << s.error;
    EXPECT_TRUE(s.events.empty());
  }
}

// Store lines script the simulated payment service of the run: outcomes queue in order,
// a deferred payment is settled, and the products delay is set or switched off.
TEST(InputScriptTest, StoreLinesScriptThePaymentService) {
  ParsedScript s = parseInputScript(
      "1 store next failed 3\n"
      "1 store next deferred\n"
      "2 store products-delay never\n"
      "3 store products-delay 1.5\n"
      "4 store approve\n");
  ASSERT_TRUE(s.ok()) << s.error;
  ASSERT_EQ(s.events.size(), 5u);
  EXPECT_EQ(s.events[0].kind, Kind::Store);
  EXPECT_EQ(s.events[0].storeArgument, "failed 3");

  struct NoDelegate : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<NoDelegate>());
  host::storekit::SimulatedStore& store = host::storekit::SimulatedStore::shared();
  store.resetForTesting();
  store.setPresent(true);
  InputScriptPlayer player(s.events);
  player.deliverUpTo(2, app);
  EXPECT_EQ(store.scriptedCount(), 2u);
  const nlohmann::json state = store.stateJson();
  EXPECT_EQ(state["script"], (nlohmann::json{"failed 3", "deferred"}));
  EXPECT_EQ(store.productsDelay(), std::nullopt);
  player.deliverUpTo(3, app);
  EXPECT_EQ(store.productsDelay(), std::optional<double>(1.5));
  // No deferred payment waits: the approval finds nothing and changes nothing.
  player.deliverUpTo(4, app);
  EXPECT_EQ(store.scriptedCount(), 2u);
  store.resetForTesting();
}

// The ticks to the next line that reads the last frame (a shot, a terminate, and the last
// line when it ends the run) as the run goes, and to the last input line before it (typed
// text is none): lines past are not counted, and a wait-loaded line that holds puts the
// lines after it further off by the frames it held.
TEST(InputScriptTest, TheNextPictureReadAndTheInputBeforeItAreCountedInTicksPastHeldFrames) {
  const ParsedScript s = parseInputScript(
      "2 accel 0 0 -1\n"
      "5 shot a\n"
      "8 wait-loaded\n"
      "12 accel 0 0 -1\n"
      "14 text Ann\n"
      "20 terminate\n"
      "25 game-clock\n");
  ASSERT_TRUE(s.ok()) << s.error;
  struct NoDelegate : host::uikit::ApplicationDelegate {
    bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
  };
  host::uikit::Application app(std::make_shared<NoDelegate>());
  InputScriptPlayer player(s.events);
  bool loaded = false;
  player.setLoadedProbe([&loaded] { return loaded; });
  player.setShotWriter([](const std::string&) { return true; });
  struct Step {
    int64_t deliveredUpTo;  // -1: nothing delivered yet
    bool loaded;
    int64_t frame;
    std::optional<int64_t> ends, goesOn;  // with the last line ending the run, and without
    std::optional<int64_t> inputBefore;   // the last input line before the first
  };
  const Step steps[] = {
      {-1, false, 0, 5, 5, 2},
      {-1, false, 4, 1, 1, 0},              // the input overdue: due now
      {-1, false, 7, 0, 0, std::nullopt},   // the shot due now: no input comes before it
      {5, false, 5, 15, 15, 7},             // the shot delivered: the terminate next
      {8, false, 8, 13, 13, 5},             // held one frame
      {9, false, 9, 13, 13, 5},             // and a second
      {10, false, 10, 13, 13, 5},           // and a third
      {11, true, 11, 12, 12, 4},            // loaded at frame 11: the terminate comes at 23
      {23, true, 23, 5, std::nullopt, 0},   // past the terminate: only the last line is left
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.frame);
    loaded = step.loaded;
    if (step.deliveredUpTo >= 0) player.deliverUpTo(step.deliveredUpTo, app);
    EXPECT_EQ(player.framesUntilPictureRead(step.frame, true), step.ends);
    EXPECT_EQ(player.framesUntilPictureRead(step.frame, false), step.goesOn);
    EXPECT_EQ(player.ticksToLastInputBefore(step.frame, step.ends.value_or(0)), step.inputBefore);
  }
  // An input line already delivered counts back from the frame it came at.
  EXPECT_EQ(player.ticksToLastInputBefore(30, 5), -7);
}

}  // namespace
