// Tweens, value filters, the gesture recogniser, buttons, scrolling, layouts, the text list
// and the loading screen's clock, on a bare engine with no screen.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "UiTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "bridges/SpywareEventTracker.h"
#include "bridges/WebView.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/MenuPanel.h"
#include "game/ui/ScrollPanel.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/Tween.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/ValueFilter.h"
#include "host/foundation/Directories.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "support/TestSupport.h"

using namespace uitest;

namespace {

// Each row gives a tween kind, a time in ms and the expected curve value. Kind -1 stands for a
// tween begun with startTimed(400, 0), which yields 0 instead of a curve.
TEST(TweenTest, CurvesAtTheirCharacteristicTimes) {
  struct Case {
    int32_t kind, elapsed;
    float value;
  };
  // Kind 0 is sampled on both sides of its jump: at 199 ms the value is 1 - 0.75 x 199/200 =
  // 0.25375, and at 200 ms it is back at 1. Moving either sample by a millisecond would test a
  // different branch of the curve.
  const Case cases[] = {{0, 0, 1.0f},
                        {0, 199, 0.25375f},
                        {0, 200, 1.0f},
                        {0, 400, 1.0f},
                        {1, 150, 2.0f},
                        {2, 125, 0.777817f},  // the rise: 1.1 sin(pi/4)
                        {2, 250, 1.1f},
                        {2, 300, 0.975279f},  // the wobble: 1 + 0.08 cos(0.6 pi)
                        {2, 500, 1.0f},
                        {3, 250, 1.060660f},  // 1.5 sin(pi/4)
                        {3, 500, 1.5f},
                        {3, 750, 1.176777f},  // 1 + 0.25 cos(pi/4)
                        {4, 500, 2.0f},
                        {5, 250, 0.75f},
                        {6, 499, 1.0f - 499.0f / 500.0f},
                        {-1, 100, 0.0f}};
  for (const Case& c : cases) {
    Tween t;
    if (c.kind >= 0)
      t.start(c.kind, 0);
    else
      t.startTimed(400, 0);
    // Written directly instead of through advance(), so the sample lies at the exact millisecond
    // and the end handling cannot stop the tween first.
    t.elapsed = c.elapsed;
    // The expected values are rounded to six decimals, hence a tolerance instead of equality.
    EXPECT_NEAR(t.getValue(), c.value, 1e-5f) << "kind " << c.kind << " at " << c.elapsed;
  }
}

// advance() returns true on the one step that carries the elapsed time past the duration, and
// false before and after it. Kind 0 lasts 400 ms: at exactly 400 it still runs, at 401 it ends. A
// caller can therefore use the result as a one-shot signal.
TEST(TweenTest, EndsOnceRestartsOnlyWhenAskedAndLoops) {
  Tween t;
  t.start(0, 0);
  EXPECT_FALSE(t.advance(400)) << "still running at its duration";
  EXPECT_TRUE(t.advance(1));
  EXPECT_FALSE(t.advance(1));
  EXPECT_FALSE(t.isRunning());

  t.start(0, 0);  // same kind after the end: running past the duration, ends at the next step
  EXPECT_EQ(t.elapsed, 401);
  EXPECT_TRUE(t.advance(1));

  // Flag 16 puts the elapsed time back to 0. Without it, starting the kind that is already set
  // leaves the clock alone, so code may call start() every frame without freezing the animation at
  // its first step.
  t.start(0, Tween::START_RESTART);
  t.advance(100);
  t.start(0, 0);
  EXPECT_EQ(t.elapsed, 100) << "same kind without flag 16 goes on";
  t.start(0, Tween::START_RESTART);
  EXPECT_EQ(t.elapsed, 0);

  // A loop never reports an end; the overshoot is carried into the next round. With a 500 ms
  // period, 1600 - 3 x 500 leaves 100.
  Tween loop;
  loop.start(6, Tween::FLAG_LOOP);
  EXPECT_FALSE(loop.advance(1600));
  EXPECT_EQ(loop.elapsed, 100);
  EXPECT_TRUE(loop.isRunning());

  // A looping tween of no length stays at 0 instead of taking a modulo by zero.
  Tween empty;
  empty.startTimed(0, Tween::FLAG_LOOP);
  EXPECT_FALSE(empty.advance(16));
  EXPECT_EQ(empty.elapsed, 0);
  EXPECT_TRUE(empty.isRunning());
}

// The filter works in steps of 30 ms, so a 150 ms window spans five steps and has six taps. The
// weights are symmetric and add up to 1 (7/54 + 20/54 + 20/54 + 7/54), which makes a constant
// input come out unchanged.
TEST(ValueFilterTest, WindowWeightsAndStepResponse) {
  ValueFilter f(0, 150.0f, 0.0f);
  ASSERT_EQ(f.getInputTapCount(), 6);
  const float weights[6] = {0, 7.0f / 54, 10.0f / 27, 10.0f / 27, 7.0f / 54, 0};
  for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.getInputCoefficient(i), weights[i], 1e-6f);
  f.setTarget(1.0f);
  // The response to a jump from 0 to 1 is the running sum of the weights: 0, 7/54, 27/54, 47/54,
  // 54/54. The first output is still 0 because the newest tap has weight 0.
  const float outputs[5] = {0, 7.0f / 54, 0.5f, 47.0f / 54, 1.0f};
  for (float expected : outputs) {
    f.update(30);
    EXPECT_NEAR(f.getCurrentOutput(), expected, 1e-6f);
  }
  // The expected counts are the whole 30 ms steps in the window, raised to an even number and to
  // at least 4: 1000 gives 33 and so 34, 1100 gives 36 and stays, while 60, 0 and -5 all end at 4.
  for (auto [t, n] :
       {std::pair{1000.0f, 34}, {1100.0f, 36}, {1500.0f, 50}, {60.0f, 4}, {0.0f, 4}, {-5.0f, 4}})
    EXPECT_EQ(ValueFilter(0, t, 0).getInputTapCount(), n) << t;
}

// The value read between steps is a blend of the last two outputs, weighted by the time
// accumulated since the last step. It therefore lags the newest output by up to one step, but
// moves smoothly at frame rates that do not divide 30 ms.
TEST(ValueFilterTest, InterpolatesBetweenStepsAndRestsAfterAReset) {
  ValueFilter f(0, 150.0f, 0.25f);
  EXPECT_EQ(f.getValue(), 0.25f);
  f.setTarget(1.0f);
  f.update(60);  // outputs 0.25, then 0.25 + 0.75 * 7/54
  f.update(29);
  const float prev = 0.25f, cur = 0.25f + 0.75f * 7.0f / 54;
  EXPECT_NEAR(f.getValue(), prev + (cur - prev) * 29.0f / 30.0f, 1e-6f);
  // One more millisecond completes the 30 ms step, so the remainder drops to 0 instead of reaching
  // 30.
  f.update(1);
  EXPECT_EQ(f.getAccumulatedTime(), 0);
  // 135 ms are 4 x 30 + 15: the rest of 15 ms is kept for the next update.
  f.update(135);
  EXPECT_EQ(f.getAccumulatedTime(), 15) << "four steps";
  // Reset while 15 ms are pending. The blend must not bring back outputs from before the reset, so
  // the comparison is exact.
  f.reset(0.3f);
  EXPECT_EQ(f.getValue(), 0.3f) << "exactly, whatever the accumulated time";
}

// Type 1 closes 90 % of the gap within its time: 300 ms are ten steps, after which a jump to 1
// stands at 0.9. Type 2 shows the opposite part, a jump that dies away by the same factor per
// step.
TEST(ValueFilterTest, LowAndHighPassAndUnknownTypes) {
  ValueFilter low(1, 300.0f, 0.0f);
  low.setTarget(1.0f);
  for (int i = 0; i < 10; ++i) low.step();
  EXPECT_NEAR(low.getCurrentOutput(), 0.9f, 1e-5f);

  // The share that remains after one step, about 0.794. Applied ten times it gives 0.1, which
  // matches the 0.9 reached by the low pass.
  const float p = std::pow(0.1f, 0.1f);
  ValueFilter high(2, 300.0f, 0.0f);
  high.setTarget(1.0f);
  high.step();
  EXPECT_NEAR(high.getCurrentOutput(), p, 1e-5f);
  high.step();
  EXPECT_NEAR(high.getCurrentOutput(), p * p, 1e-5f);

  testsupport::LogCapture logs;
  ValueFilter odd(7, 150.0f, 2.0f);  // no taps of its own: taken as the window
  EXPECT_EQ(odd.getType(), 0);
  EXPECT_EQ(odd.getInputTapCount(), 6);
  // The target was not changed, so ten steps over a history of 2 must give 2 again.
  odd.update(300);
  EXPECT_NEAR(odd.getValue(), 2.0f, 1e-6f);
  EXPECT_TRUE(logs.contains("unknown type 7"));
}

// Integer easing towards a target. The amounts fit a share of r / 2^s: with r = 8 and s = 4 half
// of the distance is covered, 0 to 50 of 100.
TEST(SceneTest, ApproachMovesByItsShareAtLeastOneUnitNeverPast) {
  struct Case {
    int32_t v, t, r, s, out;
  };
  // For 0 to 10 with 1/16 the share is below one unit, yet the value moves by 1; otherwise it
  // would stall short of the target. With 64/16 the step would be 40 and is cut at 10. The fourth
  // row checks the same minimum downwards.
  for (const Case& c : {Case{0, 10, 1, 4, 1}, Case{0, 10, 64, 4, 10}, Case{10, 10, 5, 2, 10},
                        Case{10, 0, 1, 4, 9}, Case{0, 100, 8, 4, 50}})
    EXPECT_EQ(Scene::approach(c.v, c.t, c.r, c.s), c.out) << c.v << "->" << c.t;
}

// ---- gestures

TEST(GestureTest, TapHoldAndMoveFromOneFinger) {
  {
    // types() lists the event numbers in the order the scene received them: 0 for the press, 3 for
    // the tap, 2 for the release. The finger drifts 5 px here, which still counts as a tap.
    SceneFixture f;
    f.engine->pointerPressed(1, 1, 7, 1);  // queued for this frame: dropped by the tap
    f.scene->press(1, 100, 100);
    f.scene->update(16);
    f.scene->lift(1, 105, 100);
    EXPECT_EQ(f.scene->types(), "0 3 2") << "the tap reaches the scene before its release";
    // The tap carries the point of the press, 100, not the 105 where the finger was lifted.
    EXPECT_EQ(f.scene->last(3)->data, (std::vector<int32_t>{0, 100, 100, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(f.engine->getPointerCount(0), 0);
    EXPECT_EQ(f.scene->getGestureState(), 0);
  }
  {
    // Holding a finger still turns into a drag once the press is older than 500 ms. The start (4)
    // comes with the update that crosses the limit, the first move (5) with the update after it,
    // and the lift adds the end (6) before the plain release.
    SceneFixture f;
    f.scene->press(1, 50, 60);
    f.scene->update(300);
    f.scene->update(200);
    EXPECT_EQ(f.scene->types(), "0") << "500 ms is not yet a hold";
    f.scene->update(1);
    f.scene->update(16);
    f.scene->lift(1, 50, 60);
    EXPECT_EQ(f.scene->types(), "0 4 5 6 2");
    EXPECT_EQ(f.scene->last(4)->data[1], 50);
    // Layout of a move event: the previous position in slots 1 and 2, the current one in 5 and 6,
    // the milliseconds of the frame in slot 9. A finger at rest still sends moves with equal
    // positions.
    EXPECT_EQ(f.scene->last(5)->data, (std::vector<int32_t>{0, 50, 60, 0, 0, 50, 60, 0, 0, 16}));
  }
  {
    // The second way into a drag is distance: it needs more than 10 px. Raw moves (1) are
    // delivered at once, while the drag move (5) waits for the next update.
    SceneFixture f;
    f.scene->press(1, 0, 0);
    f.scene->drag(1, 10, 0);
    EXPECT_EQ(f.scene->getGestureState(), 1) << "10 px is no move";
    f.scene->drag(1, 11, 0);
    f.scene->drag(1, 14, 4);
    f.scene->update(20);
    EXPECT_EQ(f.scene->types(), "0 1 4 1 1 5");
    // The drag starts where the threshold was crossed, not at the press, so content does not jump
    // by the first 11 px.
    EXPECT_EQ(f.scene->last(4)->data[1], 11);
    // Positions between two updates are merged: one move from (11, 0) to (14, 4) over the 20 ms.
    EXPECT_EQ(f.scene->last(5)->data, (std::vector<int32_t>{0, 11, 0, 0, 0, 14, 4, 0, 0, 20}));
  }
}

TEST(GestureTest, TwoFingersTapDragLiftAndAThirdFinger) {
  {
    // Lifting both fingers close together gives a two-finger tap (7), raised at the second lift
    // just before its release. The third finger shows up as a plain press in the list but has no
    // part in the gesture.
    SceneFixture f;
    f.scene->press(1, 10, 10);
    f.scene->press(2, 50, 50);
    f.scene->press(3, 90, 90);
    EXPECT_EQ(f.scene->getGestureState(), 4) << "a third finger changes nothing";
    f.scene->drag(2, 55, 52);
    f.scene->lift(2, 55, 52);
    f.scene->lift(1, 10, 10);
    EXPECT_EQ(f.scene->types(), "0 0 0 1 2 7 2");
    // Both points are carried, the second one at its latest position, 55 and 52, after the small
    // drag.
    EXPECT_EQ(f.scene->last(7)->data, (std::vector<int32_t>{0, 10, 10, 55, 52, 0, 0, 0, 0, 0}));
  }
  {
    SceneFixture f;  // the second release 500 ms after the first is a tap of the remaining finger
    f.scene->press(1, 10, 10);
    f.scene->press(2, 50, 50);
    f.scene->lift(2, 50, 50);
    f.scene->update(500);
    f.scene->lift(1, 10, 10);
    EXPECT_EQ(f.scene->types(), "0 0 2 3 2");
  }
  {
    // Two fingers held for more than 500 ms start their own kind of drag: 8 begins it, 9 reports
    // moves at updates and 10 ends it.
    SceneFixture f;
    f.scene->press(1, 10, 10);
    f.scene->press(2, 50, 50);
    f.scene->update(501);
    f.scene->drag(1, 12, 10);
    f.scene->update(16);
    EXPECT_EQ(f.scene->types(), "0 0 8 1 9");
    // A two-finger move holds both previous positions in slots 1 to 4, both current ones in 5 to 8
    // and the frame time in slot 9. Only the first finger moved, from x 10 to 12.
    EXPECT_EQ(f.scene->last(9)->data, (std::vector<int32_t>{0, 10, 10, 50, 50, 12, 10, 50, 50, 16}));
    f.scene->lift(1, 12, 10);  // lifting one finger: the drag goes on with the other
    f.scene->update(16);
    // The lift closes the two-finger drag (10) and opens a one-finger drag (4) at the remaining
    // finger before the release itself (2) is delivered. Receivers thus see each drag properly
    // ended before another begins.
    EXPECT_EQ(f.scene->types(), "0 0 8 1 9 10 4 2 5");
    EXPECT_EQ(f.scene->last(4)->data[1], 50);
    EXPECT_EQ(f.scene->getGestureState(), 3);
  }
}

// Counts calls and does nothing else, so a test can tell which widgets an event was routed to.
class ProbeWidget : public Widget {
 public:
  void handleEvent(int32_t, const midp::array<int32_t>&) override { ++events; }
  void update(int32_t) override { ++updates; }
  int events = 0, updates = 0;
};

// Without a modal widget an event goes to the activated widgets; with one it goes to that widget
// alone. The scene's own gesture recognition and event list are unaffected, which is why the tap
// is still found at the lift.
TEST(GestureTest, AModalWidgetTakesEveryEventWhileTheRecogniserGoesOn) {
  SceneFixture f;
  ReferenceCountedPointer<ProbeWidget> modal(new ProbeWidget()), other(new ProbeWidget()),
      idle(new ProbeWidget());
  f.scene->addWidget(other.get());
  f.scene->addWidget(modal.get());
  f.scene->addWidget(idle.get());
  other->activate();
  modal->activate();
  f.scene->press(1, 5, 5);
  EXPECT_EQ(other->events, 1);
  EXPECT_EQ(modal->events, 1);
  EXPECT_EQ(idle->events, 0) << "not painted as interactive";
  f.scene->setModalWidget(modal.get());
  f.scene->setModalWidget(other.get());
  EXPECT_EQ(f.scene->getModalWidget(), modal.get()) << "the first modal widget keeps its place";
  // One lift yields two events, tap and release, so the modal widget's count goes from 1 to 3
  // while the other stays at 1.
  f.scene->lift(1, 5, 5);
  EXPECT_EQ(other->events, 1);
  EXPECT_EQ(modal->events, 3) << "the release and the tap";
  EXPECT_EQ(f.scene->types(), "0 3 2");
  // A modal widget that was not painted is dropped at the end of the paint.
  f.scene->deactivateWidgets();
  f.scene->dropInactiveModal();
  EXPECT_EQ(f.scene->getModalWidget(), nullptr);
}

// ---- buttons

TEST(ButtonTest, ClickSoundsAtReleaseAndReportsFourHundredMillisecondsLater) {
  // Follows one click through the button states: pressed, dragged off, dragged back, released
  // inside. The sound belongs to the release, and the key event (11) is sent after a delay.
  SceneFixture f;
  Button* b = f.scene->getButton(0x4);
  ASSERT_NE(b, nullptr);
  // A button id is a single bit and its index selects the button. 4 is bit 2; 6 has two bits set
  // and so has no index.
  EXPECT_EQ(Scene::bitIndex(0x4), 2);
  EXPECT_EQ(Scene::bitIndex(6), -1);
  // Painting also sets where the button can be hit, and flag 1 makes it accept input, so a press
  // before the paint would find nothing.
  b->paint(nullptr, 100, 100, 1);
  // 35 px below the centre still hits: the radius is inclusive.
  f.scene->press(1, 100, 135);  // on the rim
  EXPECT_EQ(b->getState(), Button::STATE_PRESSED);
  f.scene->drag(1, 200, 200);
  EXPECT_EQ(b->getState(), Button::STATE_PRESSED_OUTSIDE);
  f.scene->drag(1, 101, 101);
  f.scene->lift(1, 101, 101);
  EXPECT_EQ(f.scene->sounds, (std::vector<int32_t>{20}));
  EXPECT_EQ(b->getState(), Button::STATE_CLICKED);
  // The delay must be exceeded, not just reached: nothing at 399 ms, the event at 401 ms. Its
  // first slot is the button's id bit and its last is -1, as no list row is involved.
  f.scene->update(399);
  EXPECT_EQ(f.scene->last(11), nullptr);
  f.scene->update(2);
  ASSERT_NE(f.scene->last(11), nullptr);
  EXPECT_EQ(f.scene->last(11)->data, (std::vector<int32_t>{4, 0, -1}));
  EXPECT_EQ(b->getState(), Button::STATE_IDLE);
  EXPECT_EQ(f.scene->getModalWidget(), nullptr);
}

// While the first button is held it is the modal widget, so a second finger on another button does
// not reach that button and two clicks cannot overlap.
TEST(ButtonTest, ReleaseOutsideInactiveButtonsAndASecondFinger) {
  SceneFixture f;
  Button* ok = f.scene->getButton(0x4);
  Button* back = f.scene->getButton(0x2);
  ok->paint(nullptr, 100, 100, 1);
  back->paint(nullptr, 300, 100, 1);
  f.scene->press(1, 100, 100);
  f.scene->press(2, 300, 100);
  EXPECT_EQ(back->getState(), Button::STATE_IDLE) << "the pressed button is modal";
  f.scene->drag(1, 200, 200);
  // Released outside, the press is cancelled: no sound now, and no key event even after the click
  // delay has run out.
  f.scene->lift(1, 200, 200);
  EXPECT_EQ(ok->getState(), Button::STATE_IDLE);
  EXPECT_TRUE(f.scene->sounds.empty());
  f.scene->update(500);
  EXPECT_EQ(f.scene->last(11), nullptr);

  // The start of a new frame: activation is cleared and has to be renewed by a paint with flag 1.
  // This one passes 0, so the button is drawn but does not react.
  f.scene->deactivateWidgets();
  ok->paint(nullptr, 100, 100, 0);
  f.scene->press(3, 100, 100);
  EXPECT_EQ(ok->getState(), Button::STATE_IDLE) << "painted without flag 1";
}

TEST(ButtonTest, LooksFromTheIdBitTable) {
  // Each id has one bit set, which picks its row of looks. A negative x scale flips the face, so
  // one sprite can serve both directions.
  const Button store(0x400000), mirrored(0x4000000), fast(0x10000), plain(0x80);
  EXPECT_EQ(store.getFaceSprite(), 247);
  EXPECT_EQ(store.getHitRadius(), 50);
  EXPECT_EQ(mirrored.getFaceSprite(), 123);
  EXPECT_EQ(mirrored.getFaceScaleX(), -1.0f);
  EXPECT_EQ(fast.getPressScale(), 1.35f);
  EXPECT_EQ(plain.getFaceSprite(), -1);
  EXPECT_EQ(plain.getClickSound(), 20);
  // An id without a single bit has no row in the table. Its click sound is -1, unlike the 20 of an
  // ordinary button such as 0x80.
  EXPECT_EQ(Button(3).getClickSound(), -1) << "not a single bit: the defaults";
}

// ---- scrolling

class PageCounter : public ScrollPanel {
 public:
  // Keeps each reported change as a (from, to) pair, so a test can check both the values and that
  // nothing was reported twice.
  void onPageChanged(float from, float to) override { changes.emplace_back(from, to); }
  std::vector<std::pair<float, float>> changes;
};

// Builds the ten-slot data of a single-finger event, with the point in slots 1 and 2 as the
// gesture recogniser sends it.
midp::array<int32_t> pointArgs(int32_t x, int32_t y) {
  midp::array<int32_t> a(10);
  a[1] = x;
  a[2] = y;
  return a;
}

// Offsets are zero at the start of the content and become negative as it scrolls. The dominant
// axis of the first move picks the direction, and the panel is modal from then until the drag
// ends, so widgets below it get no events meanwhile.
TEST(ScrollPanelTest, VerticalFlickGlidesOnAndHorizontalFlickSnapsToAPage) {
  SceneFixture f;
  ReferenceCountedPointer<PageCounter> p(new PageCounter());
  f.scene->addWidget(p.get());
  p->setRect(0, 0, 100, 100);
  p->setVerticalScroll(true);
  p->setVerticalRange(-500, 0);
  p->handleEvent(Scene::EVENT_DRAG_START, pointArgs(150, 50));
  EXPECT_EQ(p->getScrollState(), 0) << "a drag starting outside is never picked up";
  p->handleEvent(Scene::EVENT_DRAG_START, pointArgs(50, 50));
  // 20 px in 20 ms sets the release speed of -1 px/ms. The offset becomes -20, and the flick adds
  // 150 more, giving the target -170. The first update then covers 8 % of those 150 px: -20 - 12 =
  // -32.
  p->handleEvent(Scene::EVENT_DRAG_MOVE, moveArgs(50, 50, 30, 30, 20));  // |dx| = |dy|: vertical
  EXPECT_EQ(p->getScrollState(), ScrollPanel::STATE_VERTICAL);
  EXPECT_EQ(f.scene->getModalWidget(), p.get());
  EXPECT_EQ(p->getVerticalOffset(), -20.0f);
  p->handleEvent(Scene::EVENT_DRAG_END, pointArgs(30, 30));
  EXPECT_EQ(p->getVerticalTarget(), -170.0f) << "1 px/ms travels 150 px further";
  EXPECT_EQ(f.scene->getModalWidget(), nullptr);
  p->update(16);
  EXPECT_EQ(p->getVerticalOffset(), -32.0f) << "8 % of the way per 16 ms";
  // The comparison after this loop is exact, so the ease has to settle on its target instead of
  // creeping towards it.
  for (int i = 0; i < 400; ++i) p->update(16);
  EXPECT_EQ(p->getVerticalOffset(), -170.0f) << "the ease ends on the target";

  p->setVerticalScroll(false);
  p->setHorizontalScroll(true);
  // The third argument is the page width: resting positions are multiples of 100 between -400 and
  // 0.
  p->setHorizontalRange(-400, 0, 100);
  p->handleEvent(Scene::EVENT_DRAG_START, pointArgs(50, 50));
  p->handleEvent(Scene::EVENT_DRAG_MOVE, moveArgs(50, 50, 50, 40, 16));
  EXPECT_EQ(p->getScrollState(), ScrollPanel::STATE_PRESSED) << "the dominant axis is off: still pressed";
  p->handleEvent(Scene::EVENT_DRAG_MOVE, moveArgs(50, 50, 40, 50, 16));
  EXPECT_EQ(p->getHorizontalOffset(), -10.0f);
  p->handleEvent(Scene::EVENT_DRAG_END, pointArgs(40, 50));
  EXPECT_EQ(p->getHorizontalTarget(), -100.0f) << "a flick moves at least one page";
  for (int i = 0; i < 400; ++i) p->update(16);
  EXPECT_EQ(p->getHorizontalOffset(), -100.0f);
  // Hundreds of updates ran during the glide, yet the change is reported once, with the resting
  // offsets of the two pages.
  ASSERT_EQ(p->changes.size(), 1u);
  EXPECT_EQ(p->changes[0], std::make_pair(0.0f, -100.0f));

  // A slow release is walked to the nearest page at 400 px/s, unreported.
  p->handleEvent(Scene::EVENT_DRAG_START, pointArgs(50, 50));
  // 3 px in 100 ms is too slow for a flick, so the panel returns to the page it came from.
  p->handleEvent(Scene::EVENT_DRAG_MOVE, moveArgs(50, 50, 47, 50, 100));
  p->handleEvent(Scene::EVENT_DRAG_END, pointArgs(47, 50));
  EXPECT_EQ(p->getHorizontalOffset(), -103.0f);
  // At 400 px/s, 5 ms move the offset by 2 px, from -103 to -101. The next 16 ms would allow 6.4
  // px, but the walk stops at the page edge.
  p->update(5);
  EXPECT_EQ(p->getHorizontalOffset(), -101.0f);
  p->update(16);
  EXPECT_EQ(p->getHorizontalOffset(), -100.0f);
  EXPECT_EQ(p->changes.size(), 1u);
}

// The track is 80 long around 50, so it spans 10 to 90. With half of the content visible the thumb
// is 40 long: at position 0 its centre is 10 + 20 = 30, at the last position 70. A total of 0 must
// not be divided by, and a total below the visible size must not make the thumb longer than the
// track.
TEST(ScrollPanelTest, ScrollBarThumbStaysFiniteForContentThatFitsOrIsEmpty) {
  struct Case {
    int32_t position, visible, total;
    float length, centre;
  };
  for (const Case& c : {Case{0, 100, 100, 80, 50}, Case{0, 100, 0, 80, 50}, Case{0, 100, 40, 80, 50},
                        Case{0, 100, 200, 40, 30}, Case{100, 100, 200, 40, 70}, Case{50, 100, 200, 40, 50}}) {
    float length = 0, centre = 0;
    ScrollPanel::scrollThumb(c.position, c.visible, c.total, 50.0f, 80.0f, &length, &centre);
    EXPECT_EQ(length, c.length) << c.position << "/" << c.visible << "/" << c.total;
    EXPECT_EQ(centre, c.centre) << c.position << "/" << c.visible << "/" << c.total;
  }
}

// ---- the text list

midp::array<int32_t> rowsOf(int32_t title, std::vector<int32_t> items) {
  // Row data has a header of five slots: the number of items, the title and, in slot 2, the
  // selected row. The item text ids follow from slot 5.
  midp::array<int32_t> rows(5 + static_cast<int32_t>(items.size()));
  rows[0] = static_cast<int32_t>(items.size());
  rows[1] = title;
  for (size_t i = 0; i < items.size(); ++i) rows[5 + static_cast<int32_t>(i)] = items[i];
  return rows;
}

// Rows are 47 px high from the list origin: row 0 covers y 100 to 146, row 1 covers 147 to 193.
// Positions inside the panel's rectangle but beyond the rows give -1.
TEST(TextListPanelTest, TapsBelowTheLastRowTouchNothingAndPlainRowsReportTheirTextId) {
  SceneFixture f;
  TextListPanel* list = f.scene->getTextListPanel();
  list->fill(rowsOf(2087, {2088, 2128}));
  list->setRect(0, 100, 200, 200);
  list->setListOrigin(0, 100);
  list->activate();
  EXPECT_EQ(list->rowAt(10, 146), 0);
  EXPECT_EQ(list->rowAt(10, 147), 1);
  EXPECT_EQ(list->rowAt(10, 194), -1) << "past the last row";
  EXPECT_EQ(list->rowAt(10, 99), -1);
  // y 250 lies inside the rectangle (100 to 300) but under the last row, so there is no sound and
  // no selection.
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(10, 250));
  EXPECT_TRUE(f.scene->sounds.empty());
  EXPECT_EQ(list->getSelectState(), 0);

  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(10, 150));
  EXPECT_EQ(f.scene->sounds, (std::vector<int32_t>{21}));
  EXPECT_EQ(f.scene->getModalWidget(), list);
  // Like a button, a plain row answers after its blink. The event carries the row's text id in its
  // last slot, 2128 for row 1, and the row is remembered in slot 2 of the list data.
  f.scene->update(401);
  ASSERT_NE(f.scene->last(11), nullptr);
  EXPECT_EQ(f.scene->last(11)->data, (std::vector<int32_t>{Scene::KEY_LIST_SELECTION, 0, 2128}));
  EXPECT_EQ(list->getRows()[2], 1);
}

// A switch row is split at x 125: right of it turns the option on, left of it turns it off. The
// analytics row leaves its option unchanged and reports its id, so that the receiver can ask for
// confirmation first.
TEST(TextListPanelTest, SwitchRowsToggleOptionsButNeverTheUsageReports) {
  SceneFixture f;
  TextListPanel* list = f.scene->getTextListPanel();
  list->fill(rowsOf(2086, {AppEngine::OPTION_HINTS, AppEngine::OPTION_ANALYTICS}));
  list->setRect(0, 0, 400, 200);
  list->setListOrigin(0, 0);
  list->activate();
  f.engine->setOption(AppEngine::OPTION_HINTS, 1);
  f.engine->setOption(AppEngine::OPTION_ANALYTICS, 1);
  // The option is on already, so its value stays, but the tap is still acknowledged with a sound.
  // That is the first of the two 19s expected below.
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(300, 10));  // on side of an option that is on
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_HINTS), 1);
  EXPECT_EQ(list->getSelectState(), 2);
  // Lets the row's feedback run out, so the next tap starts from an idle list.
  f.scene->update(301);
  EXPECT_EQ(f.scene->last(11), nullptr) << "switch rows report nothing";
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(125, 10));
  EXPECT_EQ(list->getSelectState(), 0) << "exactly at the split: nothing";
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(20, 10));
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_HINTS), 0);
  EXPECT_EQ(f.scene->sounds, (std::vector<int32_t>{19, 19}));
  f.scene->update(301);
  // y 60 falls in the second row (47 to 93). This event arrives with the tap itself, without the
  // delay of a plain row.
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(20, 60));  // turning the usage reports off
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_ANALYTICS), 1);
  ASSERT_NE(f.scene->last(11), nullptr);
  EXPECT_EQ(f.scene->last(11)->data[2], AppEngine::OPTION_ANALYTICS);
}

// The paint call sets the hit area and, through its last argument, whether the panel takes input,
// so the coordinates are read after it. With rows of 47 px, y + 50 is row 1 and y + 100 is row 2.
TEST(MenuPanelTest, ATapBlinksTheRowAndReportsItsTextId) {
  SceneFixture f;
  ReferenceCountedPointer<MenuPanel> menu(new MenuPanel());
  f.scene->addWidget(menu.get());
  menu->open(rowsOf(0, {2089, 2086, 2087}), true);
  menu->paint(nullptr, false, true);
  const int32_t x = menu->getHitX() + 150, y = menu->getHitY();
  f.scene->handleEvent(Scene::EVENT_POINTER_PRESSED, pointArgs(x, y + 50));
  EXPECT_EQ(menu->getHighlightedRow(), 1);
  // Once the finger drags it is not choosing a row any more, so the highlight goes out.
  f.scene->handleEvent(Scene::EVENT_DRAG_START, pointArgs(x, y + 50));
  EXPECT_EQ(menu->getHighlightedRow(), -1);
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(x, y + 100));
  EXPECT_EQ(menu->getHighlightedRow(), 2);
  EXPECT_EQ(f.scene->sounds, (std::vector<int32_t>{21}));
  EXPECT_EQ(f.scene->getModalWidget(), menu.get());
  // Exactly 400 ms is not enough; the next millisecond sends the event and gives up the modal
  // place.
  f.scene->update(400);
  EXPECT_EQ(f.scene->last(11), nullptr);
  f.scene->update(1);
  ASSERT_NE(f.scene->last(11), nullptr);
  EXPECT_EQ(f.scene->last(11)->data, (std::vector<int32_t>{Scene::KEY_LIST_SELECTION, 0, 2087}));
  EXPECT_EQ(f.scene->getModalWidget(), nullptr);
  // A disabled panel ignores taps; a tap outside its rows touches nothing.
  menu->paint(nullptr, false, false);
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(x, y + 10));
  EXPECT_EQ(menu->getSelectState(), 0);
  menu->paint(nullptr, false, true);
  f.scene->handleEvent(Scene::EVENT_TAP, pointArgs(x, y + 3 * 47 + 1));
  EXPECT_EQ(menu->getSelectState(), 0);
}

// ---- the tap effect

// A ring that grows from a quarter to full size in 384 ms while it fades out.
TEST(SceneTest, TheTapEffectGrowsFadesAndEndsAfter384Ms) {
  SceneFixture f;
  struct Ring : UiRenderer::Recorder {
    std::vector<std::array<float, 3>> seen;  // alpha, x scale, y scale of sprite 42
    // Other sprites are ignored, so the number of entries equals the number of times the ring was
    // drawn.
    void sprite(int32_t id, float, float, float alpha, float sx, float sy) override {
      if (id == 42) seen.push_back({alpha, sx, sy});
    }
    void rendered() override {}
  } ring;
  UiRenderer* ui = f.engine->getUiRenderer();
  ui->setRecorder(&ring);
  f.scene->startTapEffect(10, 20);
  f.scene->paintTapEffect(nullptr);
  // 12 x 16 = 192 ms, half of the run: alpha 1 - 0.5 and scale 0.25 + 0.75 x 0.5 = 0.625. Eleven
  // more frames reach 368 ms, and the 24th ends the effect.
  for (int i = 0; i < 12; ++i) f.scene->update(16);
  f.scene->paintTapEffect(nullptr);  // 192 ms in
  for (int i = 0; i < 11; ++i) f.scene->update(16);
  EXPECT_NE(f.scene->getTapPhase(), 0) << "still shown at 368 ms";
  f.scene->update(16);
  EXPECT_EQ(f.scene->getTapPhase(), 0) << "gone at 384 ms";
  f.scene->paintTapEffect(nullptr);
  // The recorder lives on this test's stack and is destroyed before the engine, so the renderer
  // must let go of it here.
  ui->setRecorder(nullptr);
  ASSERT_EQ(ring.seen.size(), 2u);
  EXPECT_EQ(ring.seen[0], (std::array<float, 3>{1.0f, 0.25f, 0.25f}));
  EXPECT_EQ(ring.seen[1], (std::array<float, 3>{0.5f, 0.625f, 0.625f}));
}

// ---- layouts

class RectGraphics : public testsupport::NullGraphics {
 public:
  // Layout element 0 draws a frame, and recording those rectangles turns frames into probes for
  // the position and size the layout has reached.
  void drawRect(int32_t x, int32_t y, int32_t w, int32_t h) override { rects.push_back({x, y, w, h}); }
  std::vector<std::vector<int32_t>> rects;
};

// The UI data holding the given layouts (kind, data id pairs).
void installLayouts(AppEngine* engine, const std::vector<std::vector<std::pair<int, int>>>& layouts) {
  // Writes the layouts in the format the engine reads: a count byte, then for each layout its
  // number of pairs, and for each pair a kind byte and a 16-bit id, high byte first as
  // DataInputStream expects. Values are given through data ids, not directly.
  std::vector<unsigned char> bytes{static_cast<unsigned char>(layouts.size())};
  for (const auto& l : layouts) {
    bytes.push_back(static_cast<unsigned char>(l.size()));
    for (auto [kind, id] : l) {
      bytes.push_back(static_cast<unsigned char>(kind));
      bytes.push_back(static_cast<unsigned char>(id >> 8));
      bytes.push_back(static_cast<unsigned char>(id));
    }
  }
  bytes.push_back(0);
  bytes.push_back(0);
  bytes.push_back(0);  // keeps the reader off the end
  midp::ReferenceCountedPointer<midp::ByteArrayInputStream> in(
      new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size())));
  midp::ReferenceCountedPointer<midp::DataInputStream> data(new midp::DataInputStream(in.get()));
  engine->readResourceGroupTable(data.get());
}

TEST(LayoutTest, ContentIsCentredAndFillersShareTheSpareHeight) {
  SceneFixture f;
  f.scene->setLayoutMetrics(39);  // line feed 41
  // Data ids: 2 is the value 0, 1 the value 3, 0 the value 4.
  installLayouts(f.engine.get(), {{{0, 2}, {7, 2}, {0, 2}}, {{14, 0}, {0, 2}}});
  RectGraphics g;
  // The one text line is 41 px high, so (100 - 41) / 2 = 29 px go above it in whole pixels. The
  // second frame follows at 29 + 41 = 70.
  f.scene->drawLayout(&g, 0, 10, 0, 200, 100);
  ASSERT_EQ(g.rects.size(), 2u);
  EXPECT_EQ(g.rects[0][1], 29) << "41 px of content in a 100 px box start 29 px down";
  EXPECT_EQ(g.rects[1][1], 70);
  // The last argument is the height returned for a layout that stretches. This one has no filler,
  // so its own 41 px win over the 77.
  EXPECT_EQ(f.scene->measureLayoutHeight(0, 200, 77), 41);
  // A margin of 4 indents and narrows what follows.
  g.rects.clear();
  f.scene->drawLayout(&g, 1, 10, 0, 200, 100);
  ASSERT_EQ(g.rects.size(), 1u);
  EXPECT_EQ(g.rects[0], (std::vector<int32_t>{14, 50, 192, 0})) << "the frame gets the height left";

  // Fillers of weights 1 and 3 with 80 px to spare, probed by frames after each.
  midp::array<int16_t> layout(8);
  // Passed straight to layoutUi(), the second number of a pair is the value itself, not a data id.
  // The weights 1 and 3 split 80 px into 20 and 60, which puts the frames at 20 and 80.
  const int16_t pairs[8] = {13, 1, 0, 0, 13, 3, 0, 0};
  for (int i = 0; i < 8; ++i) layout[i] = pairs[i];
  g.rects.clear();
  midp::array<int32_t> bounds(6);
  bounds[0] = 0;
  bounds[1] = 0;
  bounds[2] = 100;
  bounds[3] = 80;
  f.scene->layoutUi(&g, layout, bounds);
  ASSERT_EQ(g.rects.size(), 2u);
  EXPECT_EQ(g.rects[0][1], 20);
  EXPECT_EQ(g.rects[1][1], 80);
  EXPECT_EQ(f.scene->getLayoutStretch(layout), 4);

  // Negative weights leave no positive total: the filler gets no extra height.
  testsupport::LogCapture logs;
  const int16_t odd[6] = {13, -2, 13, 1, 0, 0};
  midp::array<int16_t> negative(6);
  for (int i = 0; i < 6; ++i) negative[i] = odd[i];
  g.rects.clear();
  // The bounds array is used again, so y and height are set back to the full box first.
  bounds[1] = 0;
  bounds[3] = 80;
  f.scene->layoutUi(&g, negative, bounds);
  ASSERT_EQ(g.rects.size(), 1u);
  EXPECT_EQ(g.rects[0][1], 0);
  EXPECT_TRUE(logs.contains("unexpected stretchable found"));
}

// A nested layout lays out in the parent's box, keeps its margins to itself and, when it
// stretches, passes its share on to its own fillers.
TEST(LayoutTest, NestedLayoutsKeepTheirMarginsAndPassTheirShareOn) {
  // Element 19 places another layout, named by its index: data id 13 gives layout 2 and data id 1
  // gives layout 3.
  SceneFixture f;
  // Data ids: 13 is the value 2, 1 the value 3, 6 the value 5, 2 the value 0.
  installLayouts(f.engine.get(), {{{19, 13}, {0, 2}},             // frame after a stretching nested layout
                                  {{19, 1}, {0, 2}},              // frame after a fixed one
                                  {{14, 6}, {13, 1}, {0, 2}},     // margin 5, filler, frame
                                  {{14, 6}, {0, 2}}});            // margin 5, frame
  struct Case {
    int32_t layout;
    std::vector<int32_t> inner, after;
  };
  // The nested margin of 5 moves the inner frame to x 10 + 5 = 15 and narrows it to 200 - 2 x 5 =
  // 190. The outer frame must come back to x 10 and width 200.
  const Case cases[] = {
      // 90 px spare go to the nested filler: its frame at 5 + 90, the parent's at 10 + 90.
      {0, {15, 95, 190, 0}, {10, 100, 200, 0}},
      // Nothing stretches: the content (10 px) is centred, and the nested layout takes the
      // height left as its extra, so the parent's frame starts below the box.
      {1, {15, 50, 190, 0}, {10, 65, 200, -10}},
  };
  for (const Case& c : cases) {
    RectGraphics g;
    f.scene->drawLayout(&g, c.layout, 10, 0, 200, 100);
    ASSERT_EQ(g.rects.size(), 2u) << c.layout;
    EXPECT_EQ(g.rects[0], c.inner) << c.layout;
    EXPECT_EQ(g.rects[1], c.after) << "the parent's x and width survive the nested margin; layout " << c.layout;
  }
  // The weight of a nested filler counts for the parent too. Otherwise the parent would centre its
  // content and leave the nested filler without height.
  EXPECT_EQ(f.scene->getLayoutStretch(f.engine->getIntArrayRow(0)), 3) << "the nested layout's weight";
  EXPECT_EQ(f.scene->getLayoutStretch(f.engine->getIntArrayRow(1)), 0);
}

TEST(LayoutTest, StringSlotsAndStretchDefaults) {
  SceneFixture f;
  // Negative string ids refer to slots, -15 being slot 2. An emptied slot resolves to null, so
  // callers have to expect that.
  f.scene->setStringSlot(2, Scene::kNoText);
  EXPECT_EQ(f.scene->resolveString(-15), nullptr);
  f.scene->setStringSlot(2, 2049);
  EXPECT_EQ(f.scene->getStringSlot(-15), 2049);
  // A filler has no height of its own, so measuring falls back to the 77 passed in.
  installLayouts(f.engine.get(), {{{13, 1}, {7, 2}}});
  EXPECT_EQ(f.scene->measureLayoutHeight(0, 100, 77), 77) << "a layout with a filler";
}

// ---- the loading screen's clock and the dialog's sizes

TEST(LoadingScreenTest, BarFillsAtTwentyPercentASecondAndSnapsDown) {
  SceneFixture f;
  // The target is already 100, but the shown value climbs by 20 per second, so five calls of 1000
  // ms are needed to fill the bar.
  f.scene->updateLoadingScreen(1000, 100);
  EXPECT_FLOAT_EQ(f.scene->getShownProgress(), 20.0f);
  for (int i = 0; i < 4; ++i) f.scene->updateLoadingScreen(1000, 100);
  EXPECT_TRUE(f.scene->isLoadingBarFull());
  // A lower target is taken over at once, without the gradual movement used on the way up.
  f.scene->updateLoadingScreen(16, 40);
  EXPECT_FLOAT_EQ(f.scene->getShownProgress(), 40.0f);
  EXPECT_EQ(f.scene->getSpinnerFrame(0), 7) << "five periods of 1.5 s: 1 + 2 x 3 mod 8";

  // The knob is hidden below 10 px of fill instead of taking a negative alpha.
  EXPECT_EQ(Scene::loadingKnobAlpha(-10.0f, 0.0f, 300.0f, 0.0f, 28.0f), 0.0f);
  EXPECT_EQ(Scene::loadingKnobAlpha(0.0f, 0.0f, 300.0f, 0.03f, 28.0f), 0.0f);
  EXPECT_EQ(Scene::loadingKnobAlpha(10.0f, 0.0f, 300.0f, 0.06f, 28.0f), 0.5f);
  // At the full end the knob has faded out again.
  EXPECT_EQ(Scene::loadingKnobAlpha(300.0f, 0.0f, 300.0f, 1.0f, 28.0f), 0.0f);
}

// ---- the shared pages

midp::array<int32_t> key(int32_t bits, int32_t value = -1) {
  // The data of a key event: id bits first, the chosen row's text id last. The default of -1 is
  // what a plain button sends.
  midp::array<int32_t> a(3);
  a[0] = bits;
  a[1] = 0;
  a[2] = value;
  return a;
}

// Pages are numbers, -1 meaning none. Opening a page fills the list or the dialog and records the
// page to return to; the key events then move between them.
TEST(SharedMenuTest, PagesOpenTheirListsDialogsAndBackPages) {
  SceneFixture f;
  Scene& s = *f.scene;
  s.initSharedMenus();
  EXPECT_EQ(s.getSharedMenuPage(), -1);
  s.getPageList(0)[2] = 3;
  s.openSharedMenuPage(0);
  EXPECT_EQ(s.getCurrentList()[2], 0) << "opened from no page: the first row";
  // The panel works on the page's own array, not a copy, so a selection made in the panel is
  // remembered by the page.
  EXPECT_EQ(s.getTextListPanel()->getRows().getStorage(), s.getPageList(0).getStorage());
  EXPECT_EQ(s.getPageList(0)[5 + 4], 1) << "the language entry";

  struct Step {
    int32_t bits, value, page, back;
  };
  // The steps build on each other: each starts on the page the one before it left, so their order
  // matters.
  const Step steps[] = {
      {Scene::KEY_LIST_SELECTION, 2108, 2, 0},  // reset confirmation
      {64, -1, 0, -1},                          // cancelled
      {4, -1, -1, -1},                          // back from the options
  };
  for (const Step& st : steps) {
    s.handleSharedMenuEvent(Scene::EVENT_KEY, key(st.bits, st.value));
    EXPECT_EQ(s.getSharedMenuPage(), st.page) << st.bits << "/" << st.value;
    EXPECT_EQ(s.getBackPage(), st.back) << st.bits << "/" << st.value;
  }
  EXPECT_EQ(s.getDialogPanel()->getTextId(), 2109);
  EXPECT_EQ(s.getDialogPanel()->getMode(), DialogPanel::MODE_CONFIRM);

  // Help, about and the about text: back from page 4 returns to where it was opened.
  s.openSharedMenuPage(3);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2136));
  EXPECT_EQ(s.getSharedMenuPage(), 4);
  EXPECT_EQ(s.getDialogPanel()->getTextId(), 2137);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(2));
  EXPECT_EQ(s.getSharedMenuPage(), 3);
  // The same text id leads to different places: 2088 opens page 5 from page 3, and the about text
  // on page 4 from page 5.
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2088));
  EXPECT_EQ(s.getSharedMenuPage(), 5);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2088));
  EXPECT_EQ(s.getSharedMenuPage(), 4);
  EXPECT_EQ(s.getDialogPanel()->getTextId(), DialogPanel::kAboutText);
  // Page 4 went back to 3 the first time and goes back to 5 now, so its way back is recorded when
  // it is opened.
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(4));
  EXPECT_EQ(s.getSharedMenuPage(), 5);

  // A link opens its address at once and keeps the page.
  WebView::clearOpenedURLs();
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2117));
  EXPECT_EQ(s.getSharedMenuPage(), 5);
  EXPECT_EQ(s.getPendingLink(), 2118);
  EXPECT_EQ(WebView::getOpenedURLs().size(), 1u);
}

TEST(SharedMenuTest, TelemetryConfirmationsAndTheProgressReset) {
  // The reset saves the settings and a new game: into a home of the test's own.
  testsupport::TempDir dir;
  // The roots are global to the process. They are kept here and put back at the end so that later
  // tests find the usual directories.
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({(dir.path() / "bundle").string(), (dir.path() / "home").string()});
  SceneFixture f;
  Scene& s = *f.scene;
  s.initSharedMenus();
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.3.156");  // events are kept only then
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  spy->setLoggingEnabled(true);
  // The manager is shared by all tests, so records left from earlier ones are dropped first.
  spy->clearSentRecords();
  s.openSharedMenuPage(5);
  // An offset that a freshly opened list would not have; it shows later whether returning from a
  // confirmation left the list alone.
  s.getTextListPanel()->setVerticalOffset(-20);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2121));
  EXPECT_EQ(s.getSharedMenuPage(), 6) << "reports are on: the confirmation to turn them off";
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(32));
  EXPECT_EQ(s.getSharedMenuPage(), 5);
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_ANALYTICS), 0);
  ASSERT_FALSE(spy->getSentRecords().empty());
  EXPECT_EQ(spy->getSentRecords().back().eventId, 30024);
  EXPECT_EQ(s.getTextListPanel()->getVerticalOffset(), -20.0f) << "back from a confirmation keeps the list";
  // The same row now leads to page 11 instead of 6, because the reports are off. Key 64 declines
  // and changes nothing; key 32 accepts and switches them on.
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2121));
  EXPECT_EQ(s.getSharedMenuPage(), 11);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(64));
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_ANALYTICS), 0);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 2121));
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(32));
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_ANALYTICS), 1);

  // The tracker outlives single tests, so the count is compared with its value before the reset.
  const int32_t resets = SpywareEventTracker::getInstance()->getProgressResetCount();
  // Set away from its default, so that the reset has something visible to restore.
  f.engine->setOption(AppEngine::OPTION_HINTS, 0);
  s.openSharedMenuPage(2);
  s.handleSharedMenuEvent(Scene::EVENT_KEY, key(32));
  EXPECT_EQ(SpywareEventTracker::getInstance()->getProgressResetCount(), resets + 1);
  EXPECT_EQ(f.engine->getOption(AppEngine::OPTION_HINTS), 1) << "settings back to their defaults";
  EXPECT_EQ(s.getSharedMenuPage(), 0);
  MTXStoreManager::getInstance()->resetForTesting();
  host::setDirectoryRoots(previous);
}

// The dialog starts in state 0 while it pops in and goes to state 1 once more than 500 ms have
// passed: still 0 at 499, open at 501. The same drag is sent in both states to show that the state
// alone decides.
TEST(DialogTest, PopInThenOpenAndOnlyThenInput) {
  SceneFixture f;
  DialogPanel* d = f.scene->getDialogPanel();
  f.scene->showConfirm(2109, 2108);
  EXPECT_EQ(d->getState(), 0);
  EXPECT_EQ(d->getVisibleHeight(), 50) << "no text: the 50 px minimum";
  // Gives the panel an area and a scroll direction, so the drag below would be accepted if the
  // dialog were open.
  d->setRect(0, 0, 100, 100);
  d->setVerticalScroll(true);
  d->handleEvent(Scene::EVENT_DRAG_START, pointArgs(5, 5));
  EXPECT_EQ(d->getScrollState(), 0) << "no input while popping in";
  d->update(499);
  EXPECT_EQ(d->getState(), 0);
  d->update(2);
  EXPECT_EQ(d->getState(), 1);
  d->handleEvent(Scene::EVENT_DRAG_START, pointArgs(5, 5));
  EXPECT_EQ(d->getScrollState(), ScrollPanel::STATE_PRESSED);
  f.scene->showLargeDialog(2133, 2128);
  EXPECT_EQ(d->getBoxWidth(), 416);
  EXPECT_EQ(d->getTextWidth(), 326);
}

}  // namespace
