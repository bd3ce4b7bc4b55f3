// The game scene's heads-up display on the bundle's data: what each layer queues and when
// it renders, the need icons, the ticker's timing, the notifications, and the tap zones
// tapped where their elements are drawn on screens of several sizes and scales.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <vector>

#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/WheelMenu.h"
#include "host/foundation/Directories.h"
#include "render/FontIPhone.h"
#include "runtime/ScreenAdapter.h"
#include "support/NullGraphics.h"

namespace {

using lifetest::GameSceneTest;

// What the HUD asks of the renderer, in order: sprites and the renders between them.
struct Recording : UiRenderer::Recorder {
  struct Entry {
    int32_t id;  // -1: a render
    float x, y, alpha;
  };
  std::vector<Entry> entries;
  void sprite(int32_t id, float x, float y, float alpha, float, float) override {
    entries.push_back({id, x, y, alpha});
  }
  void rendered() override { entries.push_back({-1, 0, 0, 0}); }
  int32_t renders() const {
    int32_t n = 0;
    for (const Entry& e : entries) n += e.id == -1;
    return n;
  }
  // The first queued sprite of the id (null when none).
  const Entry* find(int32_t id) const {
    for (const Entry& e : entries)
      if (e.id == id) return &e;
    return nullptr;
  }
};

class HudTest : public GameSceneTest {
 protected:
  // The sample bundle's atlas: the sprites' real sizes and anchors, so that where one
  // element overlaps another shows.
  void SetUp() override {
    GameSceneTest::SetUp();
    previousRoots = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previousRoots.home});
    app.getUiRenderer()->loadData();
    ASSERT_TRUE(app.getUiRenderer()->isDataLoaded());
    game->setGameState(SceneGame::STATE_PLAY);
    app.getUiRenderer()->setRecorder(&rec);
  }
  void TearDown() override {
    app.getUiRenderer()->setRecorder(nullptr);
    host::setDirectoryRoots(previousRoots);
    GameSceneTest::TearDown();
  }
  void paintHud() {
    rec.entries.clear();
    game->paintHud(nullptr);
  }
  Recording rec;
  host::DirectoryRoots previousRoots;
};

// A scene arrives showing the money and the mood as they are: only later changes count.
TEST_F(HudTest, ASceneStartsShowingTheRealMoneyAndMood) {
  state->addMoney(480);
  const int32_t money = state->getMoney();
  ASSERT_GT(money, 0);
  game->start(-1);
  EXPECT_EQ(game->getDisplayedMoney(), money);
  EXPECT_EQ(game->getDisplayedMood(), state->getMood());
  state->addMoney(-200);
  game->updateHud(16);
  EXPECT_LT(game->getDisplayedMoney(), money);
  EXPECT_GT(game->getDisplayedMoney(), money - 200);
}

TEST_F(HudTest, EachLayerRendersOnceAfterItsSpritesAndMaskZeroDrawsNothing) {
  app.sizeChanged(480, 320);
  game->setHudMask(0);
  paintHud();
  EXPECT_TRUE(rec.entries.empty());
  game->setHudMask(-1);
  game->setGameState(SceneGame::STATE_TUTORIAL_OFFER);
  paintHud();
  EXPECT_TRUE(rec.entries.empty());

  game->setGameState(SceneGame::STATE_PLAY);
  game->setZoomSliderRect(400, 45, 28, 120, 50, 110);
  paintHud();
  // Top row, bottom bar, zoom slider: one render each, closing its sprites.
  ASSERT_EQ(rec.renders(), 3);
  ASSERT_FALSE(rec.entries.empty());
  EXPECT_EQ(rec.entries.back().id, -1);
  std::vector<std::vector<int32_t>> layers(1);
  for (const Recording::Entry& e : rec.entries)
    if (e.id == -1)
      layers.emplace_back();
    else
      layers.back().push_back(e.id);
  auto holds = [](const std::vector<int32_t>& layer, int32_t id) {
    return std::find(layer.begin(), layer.end(), id) != layer.end();
  };
  EXPECT_TRUE(holds(layers[0], 39));   // the clock
  EXPECT_TRUE(holds(layers[1], 381));  // the menu button
  EXPECT_TRUE(holds(layers[1], 277));  // the money badge
  EXPECT_TRUE(holds(layers[1], 46));   // the mood track
  EXPECT_TRUE(holds(layers[2], 380));  // the slider's knob
  EXPECT_FALSE(holds(layers[0], 381));
}

TEST_F(HudTest, LowNeedsComeFirstThenHighOnesAndAtMostFourShow) {
  ASSERT_GE(state->getNeedCount(), 5);
  app.sizeChanged(480, 320);
  for (int32_t n = 0; n < state->getNeedCount(); ++n) state->setNeed(n, 50 << 16);
  const int32_t values[5] = {20, 10, 90, 80, 70};
  for (int32_t n = 0; n < 5; ++n) state->setNeed(n, values[n] << 16);
  paintHud();
  const std::vector<std::pair<int32_t, int32_t>> expected = {{0, state->getNeedLowIcon(0)},
                                                             {1, state->getNeedLowIcon(1)},
                                                             {2, state->getNeedHighIcon(2)},
                                                             {3, state->getNeedHighIcon(3)}};
  EXPECT_EQ(game->getDrawnNeedIcons(), expected);
  // Display states: high at positions 2 and 3, low at 0 and 1, the middle band -1, the
  // fifth high need (70) not shown.
  const int32_t count = state->getNeedCount();
  EXPECT_EQ(game->getNeedDisplayState(0), count + 1);
  EXPECT_EQ(game->getNeedDisplayState(1), count + 2);
  EXPECT_EQ(game->getNeedDisplayState(2), 3);
  EXPECT_EQ(game->getNeedDisplayState(3), 4);
  EXPECT_EQ(game->getNeedDisplayState(4), 0);
  if (count > 5) {
    EXPECT_EQ(game->getNeedDisplayState(5), -1);
  }

  // A need that moves from low to high fades its middle icon over the new one.
  state->setNeed(0, 95 << 16);
  paintHud();
  int32_t mediumIcons = 0;
  for (const Recording::Entry& e : rec.entries)
    mediumIcons += e.id == state->getNeedMediumIcon(0) && e.alpha > 0.0f;
  EXPECT_EQ(mediumIcons, 1);

  // With a social partner neither needs nor dreams are drawn, the relationship bars are.
  state->setRecentPartner(1);
  ASSERT_EQ(game->getSocialPartner(), 1);
  paintHud();
  EXPECT_TRUE(game->getDrawnNeedIcons().empty());
  EXPECT_EQ(rec.find(40), nullptr);
  EXPECT_NE(rec.find(38), nullptr);
}

TEST_F(HudTest, ATickerStandsTwoSecondsThenScrollsItsLengthAtAPixelPer20Ms) {
  game->showTicker(2630, 2631);
  ASSERT_TRUE(game->isTickerRunning());
  midp::TextManager* tm = app.getTextManager();
  const int32_t length = tm->getTextWidth(2630, 4) + 5 + tm->getTextWidth(2631, 4) + 5;
  EXPECT_EQ(game->getTickerLength(), length << 16);
  for (int32_t t = 0; t < 2000; t += 20) game->updateTicker(20);
  EXPECT_EQ(game->getTickerScroll(), 0);
  int32_t ms = 0;
  while (game->isTickerRunning() && ms < 100000) {
    game->updateTicker(10);
    ms += 10;
  }
  EXPECT_FALSE(game->isTickerRunning());
  EXPECT_NEAR(ms, length / 0.05, 30);
  // Cancelling takes only the ticker whose first text matches; the work reminders go.
  game->showTicker(2729, -1);
  game->cancelTicker(2730);
  EXPECT_TRUE(game->isTickerRunning());
  game->clearWorkTickers();
  EXPECT_FALSE(game->isTickerRunning());
}

// A running ticker's strip carries its line of text and ends above the money badge, whose
// amount it would otherwise cover.
TEST_F(HudTest, TheTickerStripCarriesItsTextAboveTheMoneyBadge) {
  midp::FontIPhone::installPlatform();
  midp::TextManager* tm = app.getTextManager();
  tm->init();
  const int32_t lineHeight = tm->getFontHeight(4);
  ASSERT_GT(lineHeight, 0);
  UiRenderer* r = app.getUiRenderer();
  app.sizeChanged(480, 320);
  game->showTicker(2630, 2631);
  paintHud();
  const Recording::Entry* badge = rec.find(277);
  ASSERT_NE(badge, nullptr);
  const float badgeTop = badge->y + r->getSpriteExtent(277)[1];
  for (int32_t id : {55, 56, 57}) {
    SCOPED_TRACE(id);
    const Recording::Entry* strip = rec.find(id);
    ASSERT_NE(strip, nullptr);
    const auto e = r->getSpriteExtent(id);
    // The text's top is 16 above the strip's point (the bar's layout).
    const float textTop = strip->y - 16;
    EXPECT_LE(strip->y + e[1], textTop);
    EXPECT_GE(strip->y + e[3], textTop + static_cast<float>(lineHeight) - 2);
    EXPECT_LE(strip->y + e[3], badgeTop);
  }
}

// An order on any thing, the town's places among them (the lake, the houses, the shops),
// shows that thing's own icon in its queue cell, drawn from the atlas, not an empty cell.
TEST_F(HudTest, AnOrderOnAThingShowsThatThingsIcon) {
  app.sizeChanged(480, 320);
  UiRenderer* r = app.getUiRenderer();
  for (int32_t type = 2; type < world.getObjectTypeCount(); ++type) {
    MapObject* o = place(type, 1, 1);
    if (o->hasDefFlag(MapObject::DEF_PERSON)) continue;
    SCOPED_TRACE(type);
    game->queueAction(166, o, 0, 0);
    paintHud();
    // A thing without an icon of its own shows the general one.
    const int32_t icon = world.getObjectIconId(type) > 0 ? world.getObjectIconId(type) : 508;
    EXPECT_GT(r->getSpriteWidth(icon), 0.0f) << "icon " << icon;
    int32_t drawn = -1;
    for (size_t i = 0; i + 1 < rec.entries.size(); ++i)
      if (rec.entries[i].id == 174) drawn = rec.entries[i + 1].id;
    EXPECT_EQ(drawn, icon);
    game->removeQueuedAction(0);
  }
}

// An order on a person shows the person icon in a house; on the town map, where persons
// are figures among the buildings, it shows the icon of the person's type like any thing's,
// or the general one when the type has none.
TEST_F(HudTest, AnOrderOnAPersonShowsThePersonIconOnlyInAHouse) {
  app.sizeChanged(480, 320);
  MapObjectZib* person = placeZib(2, 1, 1);
  auto drawnIcon = [&] {
    paintHud();
    for (size_t i = 0; i + 1 < rec.entries.size(); ++i)
      if (rec.entries[i].id == 174) return rec.entries[i + 1].id;
    return -1;
  };
  game->queueAction(166, person, 0, 0);
  // A type with an icon of its own (the bundle's person types have none).
  ObjectDef& def = const_cast<ObjectDef&>(world.getObjectDef(person->getType()));
  const int32_t bundleIcon = def.secondId;
  ASSERT_LE(bundleIcon, 0);
  const int32_t townIcon = world.getObjectIconId(150) > 0 ? world.getObjectIconId(150) : 509;
  struct Case {
    int32_t map, typeIcon, shown;
  } cases[] = {{SceneGame::MAP_HOUSE, bundleIcon, 509},
               {SceneGame::MAP_HOUSE, townIcon, 509},
               {SceneGame::MAP_TOWN, bundleIcon, 508},
               {SceneGame::MAP_TOWN, townIcon, townIcon}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "map " << c.map << ", type icon " << c.typeIcon);
    game->setMapKind(c.map);
    def.secondId = c.typeIcon;
    EXPECT_EQ(drawnIcon(), c.shown);
  }
  def.secondId = bundleIcon;
  game->setMapKind(SceneGame::MAP_HOUSE);
}

TEST_F(HudTest, GoalAndDreamNoticesStartTheirTickersAndTweens) {
  game->showGoalComplete(3, 2);
  EXPECT_EQ(game->getTickerText(0), 2631);
  EXPECT_EQ(game->getTickerText(1), state->getGoalNameId(3));
  EXPECT_TRUE(game->getDreamTween(2).isRunning());
  EXPECT_EQ(game->getDreamTween(2).kind, 4);
  EXPECT_EQ(requestCount("sound"), 1);
  game->notifyWishChanged(5);
  EXPECT_EQ(game->getDreamTween(4).kind, 3);
  game->highlightWishSlot(1);
  EXPECT_FALSE(game->getDreamTween(4).isRunning());
  EXPECT_TRUE(game->getDreamTween(1).isRunning());
  game->showDreamLapsed(5);
  EXPECT_EQ(game->getDreamTween(4).kind, 5);
  // The lapsed dream's notice is one runtime text, its pattern's marker filled by the
  // dream's name, not the pattern with the name drawn after it.
  game->showDreamLapsed(5);
  EXPECT_LT(game->getTickerText(0), -2);
  EXPECT_EQ(game->getTickerText(1), -1);
}

TEST_F(HudTest, MoodHintsFollowTheNeedsAndTheMood) {
  app.sizeChanged(480, 320);
  auto setAll = [&](int32_t v) {
    for (int32_t n = 0; n < state->getNeedCount(); ++n) state->setNeed(n, v << 16);
  };
  auto hints = [&](int32_t hint) {
    int32_t n = 0;
    for (const SceneGame::Request& r : game->getRequests()) n += r.what == "hint" && r.a == hint;
    return n;
  };
  setAll(10);
  state->updateMood();
  if (state->getMood() < -5 * 65536) {
    paintHud();
    paintHud();
    EXPECT_EQ(hints(22), 1);
  }
  setAll(90);
  state->updateMood();
  ASSERT_GT(state->getMood(), 5 * 65536);
  paintHud();
  paintHud();
  EXPECT_EQ(hints(21), 1);

  // Each card speaks of what raised it, the needs, wherever the player is (the low one once
  // told of the build button, at the lake too): the bundle's English texts.
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
  midp::LocalizationManager loc(host::bundleLocalizations(), new midp::String("en"));
  midp::TextManager tm(&loc);
  tm.init();
  for (int32_t hint : {21, 22}) {
    SCOPED_TRACE(hint);
    const SceneGame::HintTexts texts = SceneGame::getHintTexts(hint);
    std::string title = tm.getString(texts.title)->toUtf8(), body = tm.getString(texts.body)->toUtf8();
    for (std::string* t : {&title, &body})
      std::transform(t->begin(), t->end(), t->begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_NE(body.find("need"), std::string::npos) << title << " | " << body;
    EXPECT_EQ(title.find("build"), std::string::npos) << title;
    EXPECT_EQ(body.find("build"), std::string::npos) << body;
  }
  host::setDirectoryRoots(previous);
}

// The mood hints are judged from the needs and the mood whoever the player last met: while
// a partner's bars stand where the need icons go, too.
TEST_F(HudTest, MoodHintsAreJudgedWhileAPartnersBarsShow) {
  app.sizeChanged(480, 320);
  state->setRecentPartner(lifetest::RUTH);
  ASSERT_EQ(game->getSocialPartner(), lifetest::RUTH);
  auto hints = [&](int32_t hint) {
    int32_t n = 0;
    for (const SceneGame::Request& r : game->getRequests()) n += r.what == "hint" && r.a == hint;
    return n;
  };
  // The mood comes from the buffs: the first buff alone that puts it past the line.
  auto moodPast = [&](int32_t sign) {
    for (int32_t b = 0; b < state->getBuffCount(); ++b) {
      for (int32_t slot = 0; slot < 6; ++slot) state->setBuffSlot(slot, slot == 0 ? b : -1);
      state->updateMoodAxes();
      if (state->getMood() * sign > 5 * 65536) return true;
    }
    return false;
  };
  struct Case {
    int32_t need, sign, hint;
  } cases[] = {{90, 1, 21}, {10, -1, 22}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hint);
    for (int32_t n = 0; n < state->getNeedCount(); ++n) state->setNeed(n, c.need << 16);
    ASSERT_TRUE(moodPast(c.sign));
    game->clearRequests();
    paintHud();
    paintHud();
    ASSERT_NE(rec.find(38), nullptr) << "the partner's bars";
    EXPECT_TRUE(game->getDrawnNeedIcons().empty());
    EXPECT_EQ(hints(c.hint), 1);
  }
}

// Every tap zone is hit at the centre of what is drawn for it: the screen adapter's
// scale, the canvas size and the compact widths all move both together.
TEST_F(HudTest, EachButtonIsHitWhereItIsDrawn) {
  struct Row {
    float screenScale;
    int idiom;
    int32_t fbWidth, fbHeight, canvasWidth, canvasHeight;
  };
  const Row rows[] = {
      {1, 0, 480, 320, 480, 320}, {2, 0, 960, 640, 960, 640},  {3, 0, 1704, 960, 1704, 960},
      {2, 0, 960, 640, 480, 320}, {3, 0, 1440, 960, 480, 320}, {4, 0, 1920, 1280, 1920, 1280},
      {1, 0, 400, 320, 400, 320}, {1, 0, 320, 240, 320, 240},  {1, 0, 568, 320, 568, 320},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.fbWidth) + "x" + std::to_string(row.fbHeight) + " scale " +
                 std::to_string(row.screenScale) + " canvas " + std::to_string(row.canvasWidth));
    midp::ScreenAdapter::setMainScreen(row.screenScale, row.idiom);
    midp::ScreenAdapter* screen = midp::ScreenAdapter::create(row.fbHeight, row.fbWidth);
    app.sizeChanged(row.canvasWidth, row.canvasHeight);
    // The info button is tried in the tutorial, where the bottom strips around it take
    // no taps.
    struct Zone {
      int32_t sprite;
      const char* request;
      int32_t state;
    };
    for (Zone zone :
         {Zone{381, "mediaMenu", SceneGame::STATE_PLAY}, Zone{374, "infoPanel", SceneGame::STATE_TUTORIAL},
          Zone{41, "build", SceneGame::STATE_PLAY}}) {
      SCOPED_TRACE(zone.sprite);
      game->setGameState(zone.state);
      game->setMediaMenuOpen(false);
      game->clearRequests();
      paintHud();
      const Recording::Entry* drawn = rec.find(zone.sprite);
      ASSERT_NE(drawn, nullptr);
      int32_t x = static_cast<int32_t>(std::lround(drawn->x)),
              y = static_cast<int32_t>(std::lround(drawn->y));
      if (zone.sprite == 41 && x < 0) continue;  // the compact layouts draw it off the edge
      screen->logicalToDevice(x, y);
      EXPECT_TRUE(game->handleHudTouch(x, y));
      if (zone.sprite == 41) {
        EXPECT_EQ(game->getGameState(), SceneGame::STATE_INGAME_MENU);
        EXPECT_EQ(game->getInGameMenuPage(), 13);
      } else {
        EXPECT_EQ(requestCount(zone.request), 1);
      }
    }
    // The queue corner: the cell's place, whatever the mask shows.
    game->setGameState(SceneGame::STATE_PLAY);
    game->setHudMask(SceneGame::HUD_CLOCK);
    int32_t x = 10, y = 10;
    screen->logicalToDevice(x, y);
    EXPECT_TRUE(game->handleHudTouch(x, y));
    // The middle of the screen is the map's.
    x = row.canvasWidth / 2, y = row.canvasHeight / 2;
    screen->logicalToDevice(x, y);
    EXPECT_FALSE(game->handleHudTouch(x, y));
    game->setHudMask(-1);
  }
  midp::ScreenAdapter::setMainScreen(1, 0);
  midp::ScreenAdapter::create(320, 480);
}

// The i button opens the person panel on the known-persons page at the details of the
// person whose bars the HUD shows, and on the wishes page when it shows nobody's.
TEST_F(HudTest, TheInfoButtonOpensOnTheShownPartner) {
  app.sizeChanged(480, 320);
  paintHud();
  const Recording::Entry* info = rec.find(374);
  ASSERT_NE(info, nullptr);
  const int32_t x = static_cast<int32_t>(std::lround(info->x)),
                y = static_cast<int32_t>(std::lround(info->y));
  struct Case {
    int32_t partner, page, detail;
  } cases[] = {{-1, 3, -1},
               {lifetest::RUTH, 0, InfoPanel::DETAIL_PERSON},
               {lifetest::KIA, 0, InfoPanel::DETAIL_PERSON}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.partner);
    game->setGameState(SceneGame::STATE_PLAY);
    if (c.partner > 0) state->setRecentPartner(c.partner);
    ASSERT_EQ(game->getSocialPartner(), c.partner);
    ASSERT_TRUE(game->handleHudTouch(x, y));
    ASSERT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
    const InfoPanel* panel = game->getInfoPanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getPage(), c.page);
    EXPECT_EQ(panel->getDetailPage(), c.detail);
    EXPECT_EQ(panel->getDetailTarget(), c.partner);
  }
}

// The tutorial's last message stands over the person panel, which must be drawn in the
// screen's transform as the panel the i button opens is: on a scaled screen, drawn without
// it, the panel shrank into the top left corner.
TEST_F(HudTest, TheTutorialsPersonPanelIsDrawnInTheScreensTransform) {
  // The scale the screen's transform had when each sprite was rendered.
  struct ScaleLog : UiRenderer::Recorder {
    std::vector<int32_t> pending;
    std::vector<std::pair<int32_t, float>> rendered_;
    void sprite(int32_t id, float, float, float, float, float) override { pending.push_back(id); }
    void rendered() override {
      const float scale = midp::ScreenAdapter::getInstance()->getCurrentScale();
      for (int32_t id : pending) rendered_.push_back({id, scale});
      pending.clear();
    }
    float scaleOf(int32_t id) const {
      for (const auto& r : rendered_)
        if (r.first == id) return r.second;
      return -1.0f;
    }
  } log;
  midp::ScreenAdapter::setMainScreen(4, 0);  // a screen whose transform scales by 0.75
  midp::ScreenAdapter* screen = midp::ScreenAdapter::create(1280, 1920);
  app.sizeChanged(1920, 1280);
  ASSERT_NE(screen->getScale(), 1.0f);
  app.getUiRenderer()->setRecorder(&log);
  midp::ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  game->openInfoPanel(3);  // the person page, as step 10 opens it
  ASSERT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
  game->paint(g.get());
  ASSERT_EQ(log.scaleOf(175), screen->getScale());  // the panel's frame
  // Step 10's message box over it (the scene does not run here, so it is put up directly).
  game->Scene::showMessage(3216, 3215);
  game->setGameState(SceneGame::STATE_MESSAGE);
  log.rendered_.clear();
  game->paint(g.get());
  EXPECT_EQ(log.scaleOf(175), screen->getScale());
  app.getUiRenderer()->setRecorder(&rec);
  midp::ScreenAdapter::setMainScreen(1, 0);
  midp::ScreenAdapter::create(320, 480);
}

// The person panel opened with the i button closes with a tap on the cross in its top left
// corner (its frame's art carries it) and play goes on; a tap elsewhere on the panel
// leaves it open.
TEST_F(HudTest, ThePersonPanelsCrossTappedGoesBackToPlay) {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::create(320, 568);
  app.sizeChanged(568, 320);
  auto tap = [&](float lx, float ly) {
    int32_t x = static_cast<int32_t>(std::lround(lx)), y = static_cast<int32_t>(std::lround(ly));
    screen->logicalToDevice(x, y);
    midp::array<int32_t> at(3);
    at[0] = 0, at[1] = x, at[2] = y;
    game->handleEvent(Scene::EVENT_POINTER_PRESSED, at);
    game->handleEvent(Scene::EVENT_POINTER_RELEASED, at);
    game->handleEvent(Scene::EVENT_TAP, at);
    for (int i = 0; i < 30; ++i) game->update(16);
  };
  paintHud();
  const Recording::Entry* info = rec.find(374);
  ASSERT_NE(info, nullptr);
  tap(info->x, info->y);
  ASSERT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
  // A frame painted puts the panel's buttons where they are drawn; the frame's art, with
  // its cross, at the screen's centre.
  midp::ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  rec.entries.clear();
  game->paint(g.get());
  const Recording::Entry* frame = rec.find(175);
  ASSERT_NE(frame, nullptr);
  const float cx = frame->x, cy = frame->y;
  tap(cx + 60, cy);  // the page's middle
  EXPECT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
  tap(cx - 202, cy - 95);
  EXPECT_EQ(game->getGameState(), SceneGame::STATE_PLAY);
  midp::ScreenAdapter::create(320, 480);
}

// The person panel in the game takes the player's input: a tap on a page arrow or a
// sideways drag turns the page (its dot moves along).
TEST_F(HudTest, ThePersonPanelTurnsItsPagesInTheGame) {
  midp::ScreenAdapter* screen = midp::ScreenAdapter::create(320, 568);
  app.sizeChanged(568, 320);
  auto send = [&](int32_t type, float lx, float ly, int32_t id = 0) {
    int32_t x = static_cast<int32_t>(std::lround(lx)), y = static_cast<int32_t>(std::lround(ly));
    screen->logicalToDevice(x, y);
    midp::array<int32_t> at(3);
    at[0] = id, at[1] = x, at[2] = y;
    game->handleEvent(type, at);
  };
  midp::ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  auto settle = [&] {
    for (int i = 0; i < 60; ++i) {
      game->update(16);
      game->paint(g.get());
    }
  };
  auto tap = [&](float lx, float ly) {
    send(Scene::EVENT_POINTER_PRESSED, lx, ly);
    send(Scene::EVENT_POINTER_RELEASED, lx, ly);
    settle();
  };
  ASSERT_EQ(state->countKnownZibs(), 0);
  paintHud();
  const Recording::Entry* info = rec.find(374);
  ASSERT_NE(info, nullptr);
  tap(info->x, info->y);
  ASSERT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
  // Where the panel stands and which page it shows: its frame and its page dot.
  float cx = 0, cy = 0;
  auto shownPage = [&]() -> int32_t {
    rec.entries.clear();
    game->paint(g.get());
    const Recording::Entry* frame = rec.find(175);
    const Recording::Entry* dot = rec.find(177);
    if (!frame || !dot) return -1;
    cx = frame->x, cy = frame->y;
    return static_cast<int32_t>(std::lround((dot->x - (cx - 108)) / 32));
  };
  ASSERT_EQ(shownPage(), 3) << "the wishes page first, with nobody known";

  tap(cx + 163, cy);
  EXPECT_EQ(shownPage(), 4) << "the right arrow";
  tap(cx - 185, cy);
  tap(cx - 185, cy);
  EXPECT_EQ(shownPage(), 2) << "the left arrow, twice";
  // An unhurried drag of more than half a page to the left shows the next page.
  send(Scene::EVENT_POINTER_PRESSED, cx + 100, cy);
  for (int i = 1; i <= 10; ++i) {
    send(Scene::EVENT_POINTER_DRAGGED, cx + 100 - 20 * i, cy);
    for (int f = 0; f < 4; ++f) game->update(16);
  }
  for (int f = 0; f < 10; ++f) game->update(16);
  send(Scene::EVENT_POINTER_RELEASED, cx - 100, cy);
  settle();
  EXPECT_EQ(shownPage(), 3) << "the drag";

  EXPECT_EQ(game->getGameState(), SceneGame::STATE_INFO_PANEL);
  midp::ScreenAdapter::create(320, 480);
}

// The action wheel closes with a tap anywhere but on its items and its hub: its middle,
// the column of bars above a lone item, the map beside it. A tap on the item still chooses
// it, and the hub still closes it.
TEST_F(HudTest, TheActionWheelClosesWithATapElsewhere) {
  app.sizeChanged(480, 320);
  game->setUiBlocked(false);  // as entering play does
  auto* player = static_cast<MapObjectZib*>(
      game->createMapObject(MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(2), 0, ZibWorld::tileCenterY(2), 0, 0));
  ASSERT_NE(player, nullptr);
  player->requestAction(3, nullptr, 0, 0);  // busy, so that an order on the chair queues
  ASSERT_FALSE(player->isIdle());
  MapObject* chair = place(22, 4, 4);
  midp::ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  // The widgets' frames only: the simulation stands still, so the queue changes only by
  // what the wheel does.
  auto frames = [&](int n) {
    for (int i = 0; i < n; ++i) {
      game->Scene::update(16);
      game->paint(g.get());
    }
  };
  auto tap = [&](int32_t x, int32_t y) {
    midp::array<int32_t> at(3);
    at[0] = 0, at[1] = x, at[2] = y;
    game->handleEvent(Scene::EVENT_POINTER_PRESSED, at);
    game->handleEvent(Scene::EVENT_POINTER_RELEASED, at);
    frames(40);  // past the wheel's and the button's 400 ms
  };
  // A one-item wheel: the chair is queued, so its wheel offers only to cancel that order.
  auto openOnChair = [&] {
    game->clearActionQueue();
    game->queueAction(3, nullptr, 0, 0);  // the running action heads the queue
    game->queueAction(40, chair, 0, 0);
    game->openActionMenu(chair);
    ASSERT_TRUE(game->isActionMenuOpen());
    ASSERT_EQ(game->getActionLabels()[0], 1);
    frames(2);
  };
  WheelMenu::computeLayout();
  const WheelMenu::Layout& L = WheelMenu::layout();
  const int32_t cx = static_cast<int32_t>(L.centreX), cy = static_cast<int32_t>(L.centreY);
  const int32_t barX = cx + 40 + 100;  // inside the bars' column
  struct Case {
    const char* where;
    int32_t x, y;
  };
  for (const Case& c : {Case{"the wheel's middle", cx, cy}, Case{"the column above the item", barX, cy - 100},
                        Case{"the map below the hub", 40, 280}}) {
    SCOPED_TRACE(c.where);
    openOnChair();
    tap(c.x, c.y);
    EXPECT_FALSE(game->isActionMenuOpen());
    EXPECT_EQ(game->getQueueCount(), 2) << "a tap elsewhere chooses nothing";
  }
  // The item: the chair's order is cancelled.
  openOnChair();
  tap(barX, cy);
  EXPECT_FALSE(game->isActionMenuOpen());
  EXPECT_EQ(game->getQueueCount(), 1);
  // The hub.
  openOnChair();
  rec.entries.clear();
  game->paint(g.get());
  const Recording::Entry* hub = rec.find(122);
  ASSERT_NE(hub, nullptr);
  tap(static_cast<int32_t>(hub->x), static_cast<int32_t>(hub->y));
  EXPECT_FALSE(game->isActionMenuOpen());
  EXPECT_EQ(game->getQueueCount(), 2);
}

// With the player off screen the strip at the top centre shows, with the player's portrait
// drawn at its right end in device pixels, centred on the strip, at the screen's scale.
TEST_F(HudTest, ThePlayerStripShowsThePortraitAtItsRightEndWhenThePlayerIsOffScreen) {
  auto* player = static_cast<MapObjectZib*>(
      game->createMapObject(MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(2), 0, ZibWorld::tileCenterY(2), 0, 0));
  ASSERT_NE(player, nullptr);
  player->setInView(true);
  paintHud();
  EXPECT_EQ(rec.find(287), nullptr);
  EXPECT_EQ(game->getPortraitPreview(), nullptr);

  player->setInView(false);
  const int32_t t = app.getTextManager()->getTextWidth(2127, 3);
  const int32_t h287 = static_cast<int32_t>(app.getUiRenderer()->getSpriteHeight(287));
  ASSERT_GT(h287, 0);
  for (float screenScale : {1.0f, 4.0f}) {
    SCOPED_TRACE(screenScale);
    midp::ScreenAdapter::setMainScreen(screenScale, 0);
    midp::ScreenAdapter* screen = midp::ScreenAdapter::create(static_cast<int32_t>(320 * screenScale),
                                                              static_cast<int32_t>(480 * screenScale));
    app.sizeChanged(480, 320);
    paintHud();
    ASSERT_NE(rec.find(287), nullptr);
    ASSERT_NE(game->getPortraitPreview(), nullptr);
    EXPECT_TRUE(game->getPortraitPreview()->isTazletAnimated());
    const int32_t* r = game->getPortraitRect();
    const int32_t innerRight = 240 - (t + 70) / 2 + t + 40;
    EXPECT_EQ(r[0], screen->scaleX(innerRight - 39));
    EXPECT_EQ(r[2], screen->scale(100));
    EXPECT_EQ(r[3], screen->scale(70));
    EXPECT_NEAR(r[1] + r[3] / 2, screen->scale(h287 / 2), 1);
  }
  midp::ScreenAdapter::setMainScreen(1, 0);
  midp::ScreenAdapter::create(320, 480);
}

// The zoom slider's knob stands where the world camera's distance is (the slider sets that
// distance): at the track's top for the nearest view, at its bottom for the farthest.
TEST_F(HudTest, TheZoomKnobFollowsTheCamerasDistance) {
  app.sizeChanged(480, 320);
  game->setZoomSliderRect(400, 45, 28, 120, 50, 110);
  float top = 0;
  for (float d : {200.0f, 475.0f, 750.0f}) {
    SCOPED_TRACE(d);
    world.setCameraDistance(d);
    paintHud();
    const Recording::Entry* knob = rec.find(380);
    ASSERT_NE(knob, nullptr);
    if (d == 200.0f) top = knob->y;
    EXPECT_NEAR(knob->y - top, 110.0f * (d - 200.0f) / 550.0f, 0.01f);
  }
}

// The money and mood shown run towards the player's behind every dialog (the pay dialog's
// amount among them), not only in play.
TEST_F(HudTest, TheShownMoneyRunsOnInEveryStateAfterLoading) {
  for (int32_t s : {SceneGame::STATE_SHIFT_PAY, SceneGame::STATE_MESSAGE}) {
    SCOPED_TRACE(s);
    game->setGameState(s);
    const int32_t shown = game->getDisplayedMoney();
    state->addMoney(500);
    game->update(100);
    EXPECT_GT(game->getDisplayedMoney(), shown);
  }
}

}  // namespace
