// Create-a-person on the sample bundle's game data and room: the stage (camera, turntable,
// places, the room's nodes), the appearance choices, and the pages after them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bridges/SpywareEventTracker.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/Model.h"
#include "game/life/ZibState.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/UiRenderer.h"
#include "host/foundation/Directories.h"
#include "m3g/Group.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "render/ImageIPhone.h"
#include "runtime/Font.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

using midp::ReferenceCountedPointer;

namespace {

// The menu with its sounds recorded, and a way to take the town away.
class RecordingMenu : public SceneMenu {
 public:
  using SceneMenu::SceneMenu;
  // Records the sound id instead of passing it to SceneMenu, so tests can compare exactly which
  // sounds were asked for and in what order.
  void playSound(int32_t sound) override { sounds.push_back(sound); }
  // Clears the inherited world pointer, which leaves the choice lists without a catalogue to be
  // filled from.
  void dropWorld() { zibWorld = nullptr; }
  // Grows from construction on and is emptied only by the tests themselves. A test that compares
  // the whole list either starts from a fresh fixture or clears it just before the step it checks.
  std::vector<int32_t> sounds;
};

// Every character 10 units wide.
class FixedFont : public midp::Font {
 public:
  // Widths depend on the character count alone, so the array's contents and the offset are
  // ignored: "Ann" is 30 wide, "Annabel" 70.
  int32_t charsWidth(const midp::array<char16_t>&, int32_t, int32_t length) override { return 10 * length; }
  int32_t charWidth(char16_t) override { return 10; }
  int32_t getBaselinePosition() override { return 8; }
  int32_t getHeight() override { return 10; }
  // A null text measures 0 instead of being dereferenced.
  int32_t stringWidth(midp::String* text) override { return text ? 10 * text->length() : 0; }
  int32_t substringWidth(midp::String*, int32_t, int32_t length) override { return 10 * length; }
};

// Builds the data of a key event: the key code in element 0, the chosen list item in element 2.
// Taps use an array of the same length, but with x in element 1 and y in element 2.
midp::array<int32_t> key(int32_t value, int32_t item = 0) {
  midp::array<int32_t> d(3);
  d[0] = value;
  d[1] = 0;
  d[2] = item;
  return d;
}

// Builds the data of a two-finger event: the previous positions of fingers A and B, then their
// current positions, then the milliseconds between the two. Element 0 stays 0.
midp::array<int32_t> twist(int32_t pax, int32_t pay, int32_t pbx, int32_t pby, int32_t ax, int32_t ay, int32_t bx,
                           int32_t by, int32_t dt) {
  midp::array<int32_t> d(10);
  const int32_t v[10] = {0, pax, pay, pbx, pby, ax, ay, bx, by, dt};
  for (int32_t i = 0; i < 10; ++i) d[i] = v[i];
  return d;
}

// Each test starts on the looks page of a loaded main menu, entered from the save-slot list and so
// with a fresh look. The camera may still be gliding; tests that depend on its position call
// settle() first.
class SceneMenuMKZTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure here skips the test body but still runs TearDown, which is why that checks
    // the menu for null.
    ASSERT_TRUE(std::filesystem::exists(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/scene_mkz.m3g"))
        << "the sample bundle is built before the tests";
    midp::ImageIPhone::installPlatform();
    // Saved before the roots are replaced, because TearDown puts them back for the tests that
    // follow.
    previous = host::directoryRoots();
    std::filesystem::create_directories(home / "home" / "Documents");
    // The second root lies in the temporary directory, so the tests do not work on the user's own
    // home.
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, (home / "home").string()});
    // Built as the program builds it: with the bundle's game data, sprites and sounds.
    engine = AppEngine::create(nullptr);
    ASSERT_TRUE(engine->getZibState() && engine->getZibState()->isLoaded());
    state = engine->getZibState();
    engine->markTelemetryChoiceMade();  // no usage-report question over the menu
    menu = new RecordingMenu(engine.get());
    menu->start(-1);
    // Gives loading at most 400 steps of 100 ms, 40 s of menu time, and stops as soon as the state
    // changes. The assertion after it turns a load that never ends into a failure instead of a
    // hang.
    for (int i = 0; i < 400 && menu->getMenuState() == SceneMenu::STATE_LOADING; ++i) menu->update(100);
    ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MAIN_MENU);
    engine->setOption(AppEngine::OPTION_HINTS, 0);  // no intro message over the pages
    // The looks page has to be entered from the slot list, since that is the entry that resets the
    // look. Coming from a dialog or the wish page would keep whatever was there.
    menu->setMenuState(SceneMenu::STATE_SLOTS);
    menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
  }
  void TearDown() override {
    // The menu is ended and released before the engine, because it was constructed with a plain
    // pointer to that engine.
    if (menu) menu->end(2, -1);
    menu = nullptr;
    engine = nullptr;
    host::setDirectoryRoots(previous);
  }

  // Runs the stage for 1.3 s, and on until the camera has arrived.
  void settle() {
    // At 16 ms a step, 80 steps make the minimum of 1280 ms and 200 steps cap the wait at 3200 ms.
    // Reaching the cap is not reported here; the caller's own expectations have to catch a camera
    // that never arrives.
    for (int i = 0; i < 200 && (i < 80 || !menu->isMKZCameraSettled()); ++i) menu->update(16);
  }
  // A copy of all the appearance values of Zib 0, the player's, so a look taken before a step can
  // be compared with one taken after it.
  std::vector<int32_t> look() const {
    std::vector<int32_t> v;
    for (int32_t s = 0; s < SceneMenu::kMKZSlots; ++s) v.push_back(state->getAppearanceValue(0, s));
    return v;
  }
  // Copies the menu's current list for a slot. The lists follow the look, so a test that writes
  // appearance values straight into the state calls buildMKZChoices() before reading them.
  std::vector<int32_t> choices(int32_t slot) const {
    const midp::array<int32_t>& a = menu->getMKZChoices(slot);
    std::vector<int32_t> v;
    for (int32_t i = 0; i < a.length; ++i) v.push_back(a[i]);
    return v;
  }

  testsupport::HeldClock heldClock;
  testsupport::TempDir home;
  host::DirectoryRoots previous;
  ReferenceCountedPointer<AppEngine> engine;
  ReferenceCountedPointer<RecordingMenu> menu;
  // Borrowed from the engine, and usable only while the engine is alive.
  ZibState* state = nullptr;
};

TEST_F(SceneMenuMKZTest, TheSetIsBuiltOnceWithTheRoomItsReflectionAndBothZibs) {
  // Kept to compare with the world after the second entry: the same pointer means that the set was
  // not built again.
  midp::World* world = menu->getMKZWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_NE(menu->getMKZRoom(), nullptr);
  ASSERT_NE(menu->getMKZMirrorRoom(), nullptr);
  EXPECT_EQ(menu->getMKZZibModel()->getState(), midp::Model::STATE_MKZ);
  EXPECT_EQ(menu->getMKZMirrorZibModel()->getState(), midp::Model::STATE_MKZ_COPY);
  // The mirror's glass, frame and lamp are not reflected.
  for (int32_t id : {10048, 10049, 10050}) {
    EXPECT_TRUE(midp::Node::cast(menu->getMKZRoom()->find(id))->isRenderingEnabled()) << id;
    EXPECT_FALSE(midp::Node::cast(menu->getMKZMirrorRoom()->find(id))->isRenderingEnabled()) << id;
  }
  // The reflection lies behind the mirror plane z = -60: the place (0, 2, 0) maps to z -120.
  menu->update(16);
  midp::Transform t;
  menu->getMKZMirrorZibModel()->getGroup()->getCompositeTransform(&t);
  // The model's own origin as a homogeneous point. Its transformed z is where the reflection
  // stands: mirroring z 0 in the plane at -60 gives 2 * -60 - 0 = -120.
  float p[4] = {0, 0, 0, 1};
  t.transformRaw(p, 4);
  EXPECT_NEAR(p[2], -120.0f, 0.01f);
  // The markers are hidden every frame; a second entry keeps the set.
  for (int32_t id : {10027, 10045})
    EXPECT_FALSE(midp::Node::cast(menu->getMKZRoom()->find(id))->isRenderingEnabled()) << id;
  menu->setMenuState(SceneMenu::STATE_SLOTS);
  menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
  EXPECT_EQ(menu->getMKZWorld(), world);
  EXPECT_NE(menu->getMKZHandImage(), nullptr);
}

TEST_F(SceneMenuMKZTest, AMissingNodeReadsAsTheOriginAndIsLoggedOnce) {
  testsupport::LogCapture log;
  // Filled with 5 so that a lookup which left its output untouched would fail the comparison. The
  // expected results are the origin and the identity rotation.
  float p[3] = {5, 5, 5}, q[4] = {5, 5, 5, 5};
  menu->getMKZNodeTranslation(4242, p);
  menu->getMKZNodeOrientation(4242, q);
  EXPECT_EQ((std::vector<float>{p[0], p[1], p[2]}), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ((std::vector<float>{q[0], q[1], q[2], q[3]}), (std::vector<float>{0, 0, 0, 1}));
  int n = 0;
  // Adds 1 for each log line that names the node. Two lookups, one for translation and one for
  // orientation, must share a single message.
  for (const std::string& line : log.lines()) n += line.find("no node 4242") != std::string::npos;
  EXPECT_EQ(n, 1);
  // A framing on missing nodes glides to the origin instead of failing.
  menu->moveMKZCamera(4243, 4244);
  settle();
  // The three eye filters are consecutive, so adding 2 picks the z coordinate.
  EXPECT_NEAR(menu->getMKZFilter(SceneMenu::FILTER_EYE + 2).getValue(), 0.0f, 0.01f);
}

TEST_F(SceneMenuMKZTest, FieldOfViewAndTheTwistTable) {
  // The two values fit a fixed vertical angle with a horizontal one that widens with the canvas:
  // tan(25°) * (568/320) / (480/320) is about 0.552, the tangent of 28.9°, and twice that is
  // 57.8°.
  EXPECT_NEAR(SceneMenu::fieldOfViewFor(480, 320), 50.0f, 0.01f);
  EXPECT_NEAR(SceneMenu::fieldOfViewFor(568, 320), 57.8f, 0.05f);
  struct Case {
    const char* what;
    midp::array<int32_t> step;
    float angle, speed;
    int32_t time;
  };
  // Finger A at the origin, B 100 to the right, turned about A.
  const auto at = [](float deg) {
    // Touches are whole pixels, so the angles come out slightly off: 30 degrees becomes (87, 50),
    // which is 29.9 degrees. The 0.6 degree tolerance below allows for this.
    return std::pair<int32_t, int32_t>(static_cast<int32_t>(std::lround(100 * std::cos(deg * M_PI / 180))),
                                       static_cast<int32_t>(std::lround(100 * std::sin(deg * M_PI / 180))));
  };
  const auto b30 = at(30), b90 = at(90), bm179 = at(-179), b179 = at(179);
  // The angle is the change in the direction from A to B, and the speed is that angle over the
  // elapsed time, held within 0.5 degrees per ms either way: 30 / 100 = 0.3, while 90 / 100 = 0.9
  // becomes 0.5. A twist spins on for 1000 ms. The difference is not wrapped at the seam, so going
  // from 179 to -179 counts as -358.
  Case cases[] = {
      {"30 degrees in 100 ms", twist(0, 0, 100, 0, 0, 0, b30.first, b30.second, 100), 30.0f, 0.3f, 1000},
      {"90 degrees in 100 ms is clamped", twist(0, 0, 100, 0, 0, 0, b90.first, b90.second, 100), 90.0f, 0.5f, 1000},
      {"across the atan2 seam: a full turn more", twist(0, 0, b179.first, b179.second, 0, 0, bm179.first,
                                                         bm179.second, 100),
       -358.0f, -0.5f, 1000},
      {"both still", twist(0, 0, 100, 0, 0, 0, 100, 0, 100), 0.0f, 0.0f, 0},
      {"both moved the same way: no twist", twist(0, 0, 100, 0, 0, 10, 100, 10, 100), 0.0f, 0.0f, 0},
  };
  for (Case& c : cases) {
    // Starts from angle 0, so the angle afterwards is the step's own twist, and with a spin
    // running, so the cases without a twist show that speed and time are cleared and not merely
    // left alone.
    menu->setMKZTurntable(0, 0.2f, 500);
    menu->handleEvent(Scene::EVENT_TWO_FINGER_DRAG_MOVE, c.step);
    EXPECT_NEAR(menu->getMKZTurntableAngle(), c.angle, 0.6f) << c.what;
    EXPECT_NEAR(menu->getMKZTurntableSpeed(), c.speed, 0.01f) << c.what;
    EXPECT_EQ(menu->getMKZTurntableTime(), c.time) << c.what;
  }
  menu->handleEvent(Scene::EVENT_TWO_FINGER_DRAG_START, twist(0, 0, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(menu->getMKZTurntableTime(), 0) << "a new two-finger drag stops the spin";
}

TEST_F(SceneMenuMKZTest, TheSpinDecaysInWholeDegreesAndIsFoldedIntoTheYawOnAFramingChange) {
  // The yaw has to have reached the angle of the overview's place before it is read below.
  settle();
  // 0.7 degrees a frame moves nothing: the angle is whole degrees.
  menu->setMKZTurntable(10.0f, 0.7f / 16.0f, 1000);
  menu->updateMKZCamera(16);
  EXPECT_EQ(menu->getMKZTurntableAngle(), 10.0f);
  // 0.5 degrees per ms over 16 ms is 8 whole degrees, so 10 becomes 18, and the time left drops
  // from 1000 to 984.
  menu->setMKZTurntable(10.0f, 0.5f, 1000);
  menu->updateMKZCamera(16);
  EXPECT_EQ(menu->getMKZTurntableAngle(), 18.0f);
  EXPECT_EQ(menu->getMKZTurntableTime(), 984);
  // The overview's place is turned 15 degrees; a spin of 40 folds into the yaw.
  ValueFilter& yaw = menu->getMKZFilter(SceneMenu::FILTER_YAW);
  // Read before the framing changes. The yaw then takes over the 40 degrees of spin, 15 + 40 = 55,
  // at the moment the turntable returns to 0, so the sum of the two, and with it the Zib on
  // screen, does not move.
  const float before = yaw.getValue();
  EXPECT_NEAR(before, 15.0f, 0.01f);
  menu->setMKZTurntable(40.0f, 0.3f, 800);
  menu->moveMKZZib(10022);
  EXPECT_NEAR(yaw.getValue(), before + 40.0f, 0.01f) << "no jump: the spin is now yaw";
  EXPECT_EQ(menu->getMKZTurntableAngle(), 0.0f);
  EXPECT_EQ(menu->getMKZTurntableTime(), 0);
  EXPECT_NEAR(yaw.getTarget(), 0.0f, 0.01f) << "and it turns back to the place's angle";
}

TEST_F(SceneMenuMKZTest, ThePerEntryResetIsSkippedComingBackFromTheIntroTheWishPageAndTheDialogs) {
  const int32_t comingFrom[] = {SceneMenu::STATE_MKZ_INTRO, SceneMenu::STATE_MKZ_WISH,
                                SceneMenu::STATE_CONFIRM_CANCEL, SceneMenu::STATE_CONFIRM_DISCARD,
                                SceneMenu::STATE_CONFIRM_KEEP};
  for (int32_t from : comingFrom) {
    // Slot 5 has two options here, so the steps alternate 1, 0, 1, 0, 1 over the five rounds. Each
    // round therefore has a look of its own to preserve, and the last one leaves a value other
    // than 0 for the reset below to clear.
    ASSERT_TRUE(menu->stepMKZChoice(5, 1));
    const std::vector<int32_t> changed = look();
    // An angle without speed or time left cannot change by spinning, so only the new framing can
    // bring it to 0.
    menu->setMKZTurntable(33.0f, 0.0f, 0);
    menu->setMenuState(from);
    menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
    EXPECT_EQ(look(), changed) << "from " << from;
    EXPECT_EQ(menu->getMKZTurntableAngle(), 0.0f) << "the framing folds the spin into the yaw";
  }
  // From the save-slot list: a fresh simulation.
  menu->setMenuState(SceneMenu::STATE_SLOTS);
  // The same call as in the loop; what differs is the state it comes from, and that alone decides
  // whether the look is reset.
  menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
  EXPECT_EQ(look(), std::vector<int32_t>(SceneMenu::kMKZSlots, 0));
}

TEST_F(SceneMenuMKZTest, ChoiceListsStepWithWrapAndLeaveOutOptionsNotOffered) {
  // Male torso option 2 is flagged not to be offered; the hair has three options.
  EXPECT_EQ(choices(5), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(choices(2), (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(choices(0), (std::vector<int32_t>{0, 1}));
  // The rows build on each other, starting from hair 0: back to 2, on to 0, on to 1, then a step
  // of 0 that reports no change. Reordering them changes the expected values.
  struct Case {
    int32_t slot, delta;
    int32_t expect;
    bool changed;
  } cases[] = {
      {2, -1, 2, true},  // from the first, back to the last
      {2, 1, 0, true},   // from the last, on to the first
      {2, 1, 1, true},
      {2, 0, 1, false},  // a value the list holds stays
  };
  for (const Case& c : cases) {
    EXPECT_EQ(menu->stepMKZChoice(c.slot, c.delta), c.changed) << c.slot << " " << c.delta;
    EXPECT_EQ(state->getAppearanceValue(0, c.slot), c.expect) << c.slot << " " << c.delta;
  }
  // A new part resets its colour.
  state->setPlayerAppearanceValue(3, 1);
  ASSERT_TRUE(menu->stepMKZChoice(2, 1));
  EXPECT_EQ(state->getAppearanceValue(0, 3), 0);
}

TEST_F(SceneMenuMKZTest, AGenderSwitchRemembersEachGendersLookAndKeepsSkinHairColourAndEyes) {
  // Slot 0 is the gender, 1 the body skin, 2 the hair, 3 its colour and 5 the torso. These writes
  // bypass the menu, so the choice lists are rebuilt afterwards.
  for (auto [slot, value] : std::vector<std::pair<int32_t, int32_t>>{{2, 2}, {3, 1}, {5, 1}, {7, 2}, {1, 2}})
    state->setPlayerAppearanceValue(slot, value);
  menu->buildMKZChoices();
  const std::vector<int32_t> male = look();
  ASSERT_TRUE(menu->stepMKZChoice(0, 1));
  std::vector<int32_t> female = look();
  EXPECT_EQ(female[0], 1);
  EXPECT_EQ(female[1], 2) << "body skin stays";
  EXPECT_EQ(female[3], 1) << "hair colour stays while the hair has the colours";
  EXPECT_EQ(female[2], 0) << "a gender not seen since entry starts at option 0";
  EXPECT_EQ(female[5], 0);
  // A direct write, without a step through the menu. That it is still remembered below shows that
  // the look is stored when the gender is switched away from.
  state->setPlayerAppearanceValue(5, 2);
  ASSERT_TRUE(menu->stepMKZChoice(0, 1));
  EXPECT_EQ(look(), male) << "back to the male look";
  ASSERT_TRUE(menu->stepMKZChoice(0, 1));
  EXPECT_EQ(state->getAppearanceValue(0, 5), 2) << "and the female one remembered";
}

TEST_F(SceneMenuMKZTest, HeadFlagsLockHairAndSkinButNotTheDice) {
  struct Case {
    int32_t head;
    bool hairLocked, skinLocked;
  } cases[] = {{0, false, false}, {1, true, false}, {2, false, true}};
  for (const Case& c : cases) {
    // Slot 11 is the head. The locks are checked after a rebuild because the head was changed
    // behind the menu's back.
    state->setPlayerAppearanceValue(11, c.head);
    menu->buildMKZChoices();
    EXPECT_EQ(menu->isMKZSlotLocked(2), c.hairLocked) << "head " << c.head;
    EXPECT_EQ(menu->isMKZSlotLocked(1), c.skinLocked) << "head " << c.head;
  }
  // A slot of -1 is accepted and counts as not locked.
  EXPECT_FALSE(menu->isMKZColourLocked(-1));
  // The dice draws every slot from its list, locks or not, and remembers the look.
  engine->setRandomSeed(3);
  std::vector<int32_t> seen;
  for (int i = 0; i < 20; ++i) {
    menu->randomizeMKZZib();
    const std::vector<int32_t> v = look();
    // Slot 0 is left out, as the gender decides which options the other slots offer. The lists are
    // rebuilt from the drawn look before its values are looked up in them.
    for (int32_t s = 1; s < SceneMenu::kMKZSlots; ++s) {
      menu->buildMKZChoices();
      const std::vector<int32_t> list = choices(s);
      EXPECT_NE(std::find(list.begin(), list.end(), v[s]), list.end()) << "slot " << s;
    }
    EXPECT_EQ(menu->getMKZRememberedLook(v[0], 5), v[5]);
    seen.push_back(v[11]);
  }
  EXPECT_NE(std::find(seen.begin(), seen.end(), 1), seen.end()) << "a locking head is drawn too";
}

TEST_F(SceneMenuMKZTest, EmptyChoiceListsLeaveTheSlotAsItIs) {
  // Without the town's catalogue every list is empty.
  menu->setMenuState(SceneMenu::STATE_SLOTS);
  // A second menu on the same engine, never started and without a world. It works on the same
  // ZibState, so any change it made would show in look().
  ReferenceCountedPointer<RecordingMenu> bare(new RecordingMenu(engine.get()));
  bare->dropWorld();
  // A value other than 0, so that a slot wrongly reset to its first option would be noticed.
  state->setPlayerAppearanceValue(5, 1);
  const std::vector<int32_t> before = look();
  EXPECT_FALSE(bare->stepMKZChoice(5, 1));
  EXPECT_FALSE(bare->stepMKZChoice(5, -1));
  bare->randomizeMKZZib();
  std::vector<int32_t> after = look();
  after[0] = before[0];  // the gender is drawn from 0 and 1
  EXPECT_EQ(after, before);
}

TEST_F(SceneMenuMKZTest, TheDiceFlashesThenRandomizesAfterAFrameAtFullFlash) {
  settle();
  engine->setRandomSeed(11);
  // Counts how often the Zib has been assembled; a rise of one is the proof that the dice was
  // carried out, and carried out once.
  const int32_t dices = menu->getMKZAssembleCount();
  midp::array<int32_t> tap(3);
  tap[1] = 48;
  tap[2] = 277;
  menu->handleMKZEvent(Scene::EVENT_TAP, tap);
  EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_RANDOMIZING);
  EXPECT_EQ(menu->sounds, (std::vector<int32_t>{21}));
  // Updates alone never randomize: the painter has to have shown the full flash.
  for (int i = 0; i < 60; ++i) menu->update(16);
  EXPECT_TRUE(menu->isMKZFlashFull());
  EXPECT_FALSE(menu->isMKZRandomizePending());
  EXPECT_EQ(menu->getMKZAssembleCount(), dices);
  EXPECT_NEAR(menu->getMKZFilter(SceneMenu::FILTER_PAGE_FADE).getValue(), 0.6f, 0.01f);
  // The flash is the atlas's small square stretched over the whole canvas, centred.
  struct Flash : UiRenderer::Recorder {
    float x = -1, y = -1, alpha = 0, sx = 0, sy = 0;
    // Keeps only the flash sprite and the last time it was drawn. The starting values of -1 and 0
    // make the checks fail if it was not drawn at all.
    void sprite(int32_t id, float px, float py, float a, float scaleX, float scaleY) override {
      if (id != 261) return;
      x = px, y = py, alpha = a, sx = scaleX, sy = scaleY;
    }
    void rendered() override {}
  } flash;
  UiRenderer* ui = engine->getUiRenderer();
  // The recorder lives on this function's stack, so it is attached for the one paint and detached
  // straight after it.
  ui->setRecorder(&flash);
  menu->paintMKZMain(nullptr);
  ui->setRecorder(nullptr);
  const float w = static_cast<float>(menu->getCanvasWidth()), h = static_cast<float>(menu->getCanvasHeight());
  EXPECT_FLOAT_EQ(flash.x, static_cast<float>(menu->getCanvasWidth() / 2));
  EXPECT_FLOAT_EQ(flash.y, static_cast<float>(menu->getCanvasHeight() / 2));
  EXPECT_NEAR(flash.alpha, 1.0f, 0.01f);
  EXPECT_FLOAT_EQ(flash.sx, flash.sy);
  // One scale serves both axes, sized by the longer side of the canvas: at 480 by 320 the square
  // is 720 wide and high.
  EXPECT_FLOAT_EQ(flash.sx * ui->getSpriteWidth(261), 1.5f * std::max(w, h)) << "covers the canvas on every side";
  // Painting at full flash is what sets the request; the next update carries it out and clears
  // both flags.
  EXPECT_TRUE(menu->isMKZRandomizePending());
  menu->update(16);
  EXPECT_EQ(menu->getMKZAssembleCount(), dices + 1);
  EXPECT_FALSE(menu->isMKZFlashFull());
  EXPECT_FALSE(menu->isMKZRandomizePending());
  EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_OVERVIEW);
  for (int i = 0; i < 30; ++i) menu->update(16);
  EXPECT_LT(menu->getMKZFilter(SceneMenu::FILTER_FLASH).getValue(), 0.01f) << "the flash fades over the new Zib";
}

TEST_F(SceneMenuMKZTest, RegionButtonsFrameTheRegionAndATapOnTheSelectedOneReturnsToTheOverview) {
  settle();
  midp::array<int32_t> tap(3);
  // A row's index is also the number of the page it opens, here 4 for the hair.
  tap[1] = menu->getMKZRowX(4);
  tap[2] = menu->getMKZRowY(4);
  menu->handleMKZEvent(Scene::EVENT_TAP, tap);
  EXPECT_EQ(menu->getMKZPage(), 4) << "hair";
  float eye[3];
  menu->getMKZNodeTranslation(10013, eye);
  // Compares the target, not the value, because the camera has only just begun to glide.
  EXPECT_NEAR(menu->getMKZFilter(SceneMenu::FILTER_EYE + 2).getTarget(), eye[2], 0.01f);
  // The arrows tapped further down are found by projecting room nodes to the screen, so the camera
  // must have stopped first.
  settle();
  // The colour button beside the hair row cycles the hair colour forward.
  int32_t cx, cy;
  menu->getMKZColourButtonPosition(2, cx, cy);
  tap[1] = cx;
  tap[2] = cy;
  const int32_t assembled = menu->getMKZAssembleCount();
  menu->handleMKZEvent(Scene::EVENT_TAP, tap);
  EXPECT_EQ(state->getAppearanceValue(0, 3), 1);
  EXPECT_EQ(menu->getMKZAssembleCount(), assembled + 1);
  // The arrows step the hair: the first point back, the second on.
  int32_t ax, ay, bx, by;
  // The positions are taken from the same projection as the picture, so the tap lands on the arrow
  // wherever the framing has put it.
  menu->projectMKZPoint(10037, ax, ay);
  menu->projectMKZPoint(10038, bx, by);
  EXPECT_LT(ax, bx) << "the previous arrow is on the left";
  tap[1] = bx;
  tap[2] = by;
  menu->handleMKZEvent(Scene::EVENT_TAP, tap);
  EXPECT_EQ(state->getAppearanceValue(0, 2), 1);
  EXPECT_EQ(state->getAppearanceValue(0, 3), 0) << "a new hair starts at colour 0";
  tap[1] = menu->getMKZRowX(4);
  tap[2] = menu->getMKZRowY(4);
  menu->handleMKZEvent(Scene::EVENT_TAP, tap);
  EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_OVERVIEW);
  EXPECT_EQ(menu->sounds.size(), 4u) << "region, colour, arrow, region";
}

// A row that the head greys does not open, but a tap on it says why, and the look stays as
// it was behind the message: head 1 hides the hair, head 2 brings its own skin.
TEST_F(SceneMenuMKZTest, ATapOnARowTheHeadGreysSaysWhy) {
  // Each row pairs a head with the row it greys and the text id of the message that explains it.
  struct Case {
    int32_t head, row, note;
  } cases[] = {{1, 4, 3231}, {2, 1, 3232}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.head);
    menu->setMenuState(SceneMenu::STATE_MKZ_LOOKS);
    settle();
    state->setPlayerAppearanceValue(11, c.head);
    menu->buildMKZChoices();
    const std::vector<int32_t> before = look();
    menu->sounds.clear();
    midp::array<int32_t> tap(3);
    tap[1] = menu->getMKZRowX(c.row);
    tap[2] = menu->getMKZRowY(c.row);
    menu->handleMKZEvent(Scene::EVENT_TAP, tap);
    EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_OVERVIEW) << "the greyed row does not open";
    // The explanation borrows the intro's state and dialog panel and replaces only the text. The
    // check at the end makes sure the borrowed text does not stay behind.
    ASSERT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_INTRO);
    EXPECT_EQ(menu->getDialogPanel()->getTextId(), c.note);
    EXPECT_EQ(menu->getDialogPanel()->getTitleId(), 2820);
    EXPECT_EQ(menu->sounds, (std::vector<int32_t>{20}));
    menu->handleEvent(Scene::EVENT_KEY, key(4));
    EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
    EXPECT_EQ(look(), before) << "the look is kept";
  }
  // The intro message is the intro again afterwards.
  menu->setMenuState(SceneMenu::STATE_MKZ_INTRO);
  EXPECT_EQ(menu->getDialogPanel()->getTextId(), 2160);
}

TEST_F(SceneMenuMKZTest, AMaleZibRepeatsItsIdleOnTheHeadPagesAndContinuesTheSequenceOnTheOverview) {
  settle();
  midp::AnimPlayer3D* body = menu->getMKZZibModel()->getBodyAnimPlayer();
  ASSERT_EQ(body->getAnimation(), 8);
  // Runs until the current animation has ended and the next one has been picked.
  auto runOut = [&] {
    for (int i = 0; i < 2000; ++i) {
      menu->updateMKZZib(16);
      // A time back at the start means that the next animation has just been set. The limit of
      // 2000 steps, 32 s, ends the loop if that never happens.
      if (body->getTime() == body->getStart()) return;
    }
    ADD_FAILURE() << "the idle never ended";
  };
  menu->setMKZPage(4);
  runOut();
  EXPECT_EQ(body->getAnimation(), 8);
  // Repeating the idle on a head page must not advance the sequence, otherwise the overview would
  // resume at a later entry.
  EXPECT_EQ(menu->getMKZIdleIndex(), 0);
  menu->setMKZPage(SceneMenu::PAGE_OVERVIEW);
  runOut();
  EXPECT_EQ(body->getAnimation(), 8) << "the sequence's first entry";
  runOut();
  EXPECT_EQ(body->getAnimation(), 6) << "then its second";
  // The reflection has a model of its own, so it has to be given the same animation or it would
  // move differently from the Zib in front of it.
  EXPECT_EQ(menu->getMKZMirrorZibModel()->getBodyAnimPlayer()->getAnimation(), 6);
}

TEST_F(SceneMenuMKZTest, TraitsAreCappedAtFiveAndOppositesReplaceEachOther) {
  menu->setMenuState(SceneMenu::STATE_MKZ_WISH);
  // The list item carried by the event is stored as the wish.
  menu->handleEvent(Scene::EVENT_KEY, key(Scene::KEY_LIST_SELECTION, 3));
  EXPECT_EQ(state->getLifetimeWish(), 3);
  menu->setMenuState(SceneMenu::STATE_MKZ_TRAITS);
  ListWidget* list = menu->getList(2);
  ASSERT_NE(list, nullptr);
  // Opened far taller than the page needs, so that the traits tapped below can be reached without
  // scrolling.
  list->open(0, 0, 180, 1000, true);
  // Finds a trait by probing down the middle of the list in steps of 2, then taps there. Returns
  // false if the trait is nowhere in the list, which the callers assert against.
  auto tapTrait = [&](int32_t trait) {
    for (int32_t y = 0; y < 1000; y += 2)
      if (list->itemAt(90, y) == trait) {
        midp::array<int32_t> tap(3);
        tap[1] = 90;
        tap[2] = y;
        menu->handleMKZTraitsEvent(Scene::EVENT_TAP, tap);
        return true;
      }
    return false;
  };
  // Shy (0) and outgoing (1) are opposites.
  ASSERT_TRUE(tapTrait(0));
  ASSERT_TRUE(tapTrait(1));
  EXPECT_EQ(state->findTrait(0, 0), -1);
  EXPECT_GE(state->findTrait(0, 1), 0);
  // Together with outgoing (1), which replaced shy, these four make the five allowed.
  for (int32_t t : {4, 6, 8, 10}) ASSERT_TRUE(tapTrait(t));
  ASSERT_EQ(state->countPlayerTraits(), 5);
  menu->sounds.clear();
  // A refused tap sounds the same as an accepted one, so the two taps here leave two sounds of id
  // 20.
  ASSERT_TRUE(tapTrait(12));
  EXPECT_EQ(state->findTrait(0, 12), -1) << "a sixth is refused";
  ASSERT_TRUE(tapTrait(4));
  EXPECT_EQ(state->findTrait(0, 4), -1) << "an owned one is removed";
  EXPECT_EQ(menu->sounds, (std::vector<int32_t>{20, 20}));
  menu->handleEvent(Scene::EVENT_KEY, key(32));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_TRAITS) << "no next with four traits";
  // Adding the trait again brings the count back to five, and the same key now leads on to the
  // name page.
  ASSERT_TRUE(tapTrait(4));
  menu->handleEvent(Scene::EVENT_KEY, key(32));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_NAME);
}

TEST_F(SceneMenuMKZTest, NamesAreTakenByTheirDrawnWidth) {
  // Replaces the platform's font for the whole process, so the default is put back at the end of
  // the test.
  midp::Font::Platform fixed;
  fixed.getDefaultFont = []() -> midp::Font* { return new FixedFont(); };
  midp::Font::installPlatform(fixed);
  menu->setMenuState(SceneMenu::STATE_MKZ_NAME);
  // At 10 units a character, 50 ("Ab cd") still fits and 70 ("Annabel") does not. The rows run in
  // order: a refused name leaves the one before it in place, which is why "Annabel" still expects
  // "Ann".
  struct Case {
    const char* text;
    int32_t message;  // -1: accepted
    const char* name;
  } cases[] = {
      {"", 3223, nullptr},   {"Ann", -1, "Ann"},        {"Annabel", 3224, "Ann"},
      {"Ab cd", -1, "Ab cd"}, {"  ", -1, "  "},
  };
  for (const Case& c : cases) {
    // Closes the previous row's message and returns to the name page, so that each row is judged
    // by its own result.
    menu->getDialogPanel()->close();
    menu->setMKZPage(SceneMenu::PAGE_NAME);
    menu->validateMKZName(new midp::String(c.text), false);
    midp::String* name = engine->getCurrentSlotName();
    if (c.message < 0) {
      EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_NAME) << c.text;
    } else {
      EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_NAME_MESSAGE) << c.text;
      EXPECT_EQ(menu->getDialogPanel()->getTextId(), c.message) << c.text;
      EXPECT_EQ(menu->getDialogPanel()->getTitleId(), 3222) << c.text;
    }
    if (c.name)
      EXPECT_EQ(name ? name->toUtf8() : std::string("(none)"), c.name) << c.text;
    else
      EXPECT_EQ(name, nullptr) << c.text;
  }
  // The message's OK returns to the page; with a name the confirm opens the last question.
  menu->setMKZPage(SceneMenu::PAGE_NAME_MESSAGE);
  menu->handleEvent(Scene::EVENT_KEY, key(4));
  EXPECT_EQ(menu->getMKZPage(), SceneMenu::PAGE_NAME);
  // 0x2000 is the confirm key. The name in place is still the two spaces of the last row, which
  // count as a name.
  menu->handleEvent(Scene::EVENT_KEY, key(0x2000));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_CONFIRM_FINISH);
  menu->handleEvent(Scene::EVENT_KEY, key(64));
  EXPECT_EQ(menu->getMenuState(), SceneMenu::STATE_MKZ_NAME);
  EXPECT_EQ(engine->getCurrentSlotName()->toUtf8(), "  ") << "cancelling keeps the name";
  midp::Font::installPlatform(midp::Font::Platform{});
}

// The name page opens the text entry (sound 21) from its white field and from the strip
// below it, and from nowhere else around them.
TEST_F(SceneMenuMKZTest, TheNamePagesFieldAndTheStripBelowItOpenTheTextEntry) {
  // Fixes the canvas size, since the strip's tap at y 290 is an absolute position.
  engine->sizeChanged(480, 320);
  menu->setMenuState(SceneMenu::STATE_MKZ_NAME);
  settle();
  int32_t f[4];
  // Fills in left, top, width and height. The size checks below make sure that points 2 units
  // inside the corners really are separate places within the field.
  menu->getMKZNameField(f);
  ASSERT_GT(f[2], 100);
  ASSERT_GT(f[3], 20);
  const int32_t half = menu->getCanvasWidth() / 2;
  ASSERT_EQ(half, 240);
  struct Case {
    const char* where;
    int32_t x, y;
    bool opens;
  } cases[] = {
      {"the field's middle", half, f[1] + f[3] / 2, true},
      {"the field's left end", f[0] + 2, f[1] + 2, true},
      {"the field's right end", f[0] + f[2] - 2, f[1] + f[3] - 2, true},
      {"the strip below", half, 290, true},
      {"above the field", half, f[1] - 4, false},
      {"left of the field", f[0] - 4, f[1] + f[3] / 2, false},
      {"right of the field", f[0] + f[2] + 4, f[1] + f[3] / 2, false},
  };
  for (const Case& c : cases) {
    menu->sounds.clear();
    midp::array<int32_t> tap(3);
    tap[1] = c.x;
    tap[2] = c.y;
    menu->handleMKZNameEvent(Scene::EVENT_TAP, tap);
    // Compares the whole list, so a tap that should open the entry must make this one sound and no
    // other.
    EXPECT_EQ(menu->sounds == std::vector<int32_t>{21}, c.opens) << c.where << " at " << c.x << "," << c.y;
  }
}

TEST_F(SceneMenuMKZTest, EditModeDiscardsOrKeepsTheChangesAndReturnsToTheGame) {
  engine->selectSlot(2);
  state->setPlayerAppearanceValue(5, 1);
  engine->startGameInCurrentSlot();
  // Discarding comes first because it must put the torso back to 1, which the second round relies
  // on as its starting value.
  for (bool keep : {false, true}) {
    ReferenceCountedPointer<RecordingMenu> edit(new RecordingMenu(engine.get()));
    edit->start(SceneMenu::STATE_EDIT_ENTRY);
    for (int i = 0; i < 400 && edit->getMenuState() == SceneMenu::STATE_LOADING; ++i) {
      // The engine's fade and painting are driven along with the menu here, as this menu is
      // entered from a running game.
      engine->advanceFade(100);
      engine->paint(nullptr);
      edit->update(100);
    }
    ASSERT_TRUE(edit->isEditMode());
    ASSERT_EQ(edit->getMenuState(), SceneMenu::STATE_MKZ_LOOKS);
    EXPECT_EQ(state->getAppearanceValue(0, 5), 1) << "the running game's Zib is edited";
    // The torso list is 0 and 1, so a step on from 1 wraps to 0. A result of 0 therefore means
    // kept, and 1 means restored.
    ASSERT_TRUE(edit->stepMKZChoice(5, 1));
    edit->handleEvent(Scene::EVENT_KEY, key(keep ? 0x2000 : 0x1000));
    ASSERT_EQ(edit->getMenuState(), keep ? SceneMenu::STATE_CONFIRM_KEEP : SceneMenu::STATE_CONFIRM_DISCARD);
    edit->handleEvent(Scene::EVENT_KEY, key(32));
    // Leaving is only requested at this point, so it shows as the pending state and not yet as the
    // current one.
    EXPECT_EQ(edit->getPendingState(), SceneMenu::STATE_LEAVING);
    EXPECT_EQ(state->getAppearanceValue(0, 5), keep ? 0 : 1) << (keep ? "kept" : "thrown away");
    // TearDown ends only the fixture's menu, so this one is ended here, before the next round
    // creates another on the same engine.
    edit->end(2, -1);
  }
}

}  // namespace
