// The widgets that show the game's contents, on the sample bundle's new game: the list
// kinds' filling, hit testing, delayed selection, page reports and the dream order; the
// buy catalogue's preview cache; the wheel menu's ranges, fades and confirmation; the info
// panel's paging and detail pages; the preview's framing.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "GameWidgetsTestSupport.h"
#include "UiTestSupport.h"
#include "game/assets/Model.h"
#include "game/assets/ResourceLoader.h"
#include "game/assets/TextFont.h"
#include "game/assets/TextManager.h"
#include "game/ui/Button.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/WheelMenu.h"
#include "game/world/ObjectDef.h"
#include "game/world/WorldNames.h"
#include "game/world/WorldServices.h"
#include "m3g/Node.h"
#include "platform/engine/AppEngine.h"
#include "m3g/Graphics3D.h"
#include "runtime/ScreenAdapter.h"
#include "support/NullGraphics.h"
#include "support/TestSupport.h"

using gamewidgets::BundleRoots;
using midp::ReferenceCountedPointer;

namespace gamewidgetstest {

midp::array<int32_t> args(int32_t a, int32_t b, int32_t c) {
  midp::array<int32_t> d(3);
  d[0] = a;
  d[1] = b;
  d[2] = c;
  return d;
}

class GameWidgets : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = AppEngine::create(nullptr);
    ASSERT_NE(engine->getZibState(), nullptr);
    ASSERT_TRUE(engine->getZibState()->isLoaded()) << engine->getZibState()->getLoadError();
    scene = new uitest::RecordingScene(engine.get());
    game = new SceneGame(engine.get());
  }
  ZibState* zs() { return engine->getZibState(); }
  // The UI renderer with the sample bundle's atlas loaded (the sprites' real sizes); null
  // when it does not load.
  UiRenderer* atlas() {
    BundleRoots roots;
    UiRenderer* ui = engine->getUiRenderer();
    if (!ui->isDataLoaded()) ui->loadData();
    return ui->isDataLoaded() ? ui : nullptr;
  }
  ZibWorld* zw() { return engine->getZibWorld(); }
  // A list of the recording scene opened (and so filled) in a rectangle.
  ListWidget* openList(Scene* s, int32_t kind, int32_t x = 40, int32_t y = 40, int32_t w = 400, int32_t h = 200) {
    ListWidget* list = s->getList(kind);
    list->deactivate();
    list->open(x, y, w, h, true);
    return list;
  }
  const uitest::Event* selection() const { return scene->last(Scene::EVENT_KEY); }

  BundleRoots roots;
  ReferenceCountedPointer<AppEngine> engine;
  ReferenceCountedPointer<uitest::RecordingScene> scene;
  ReferenceCountedPointer<SceneGame> game;
};

TEST_F(GameWidgets, TheSlotCarouselNeverCentresItsFirstOrLastSlot) {
  struct Case {
    int32_t current;
    float offset;
  } cases[] = {{0, -118}, {1, -118}, {3, -354}, {5, -590}, {6, -590}};
  for (const Case& c : cases) {
    engine->selectSlot(c.current);
    ListWidget* list = openList(scene.get(), ListWidget::SAVE_SLOTS, 0, 40, 480, 200);
    list->fill(-1);
    SCOPED_TRACE(c.current);
    EXPECT_TRUE(list->isHorizontal());
    EXPECT_EQ(list->getItemCount(), 7);
    EXPECT_EQ(list->getSelectedIndex(), c.current);
    EXPECT_FLOAT_EQ(list->getHorizontalMin(), -590);
    EXPECT_FLOAT_EQ(list->getHorizontalMax(), -118);
    EXPECT_FLOAT_EQ(list->getHorizontalOffset(), c.offset);
    EXPECT_EQ(list->getInnerWidth(), 118);
    EXPECT_EQ(list->getInnerX(), (480 - 118) / 2);
  }
}

TEST_F(GameWidgets, FillingSizesEachKindAndAVerticalRefillReturnsToTheTop) {
  ListWidget* traits = openList(scene.get(), ListWidget::TRAITS);
  EXPECT_EQ(traits->getItemCount(), zs()->getTraitCount());
  EXPECT_EQ(traits->getRowHeight(), 40);
  EXPECT_EQ(traits->getItemWidth(), 380);
  EXPECT_FLOAT_EQ(traits->getVerticalMin(), static_cast<float>(200 - zs()->getTraitCount() * 40));
  traits->setVerticalOffset(-120);
  traits->fill(4);
  EXPECT_FLOAT_EQ(traits->getVerticalOffset(), 0);
  EXPECT_EQ(traits->getSelectedIndex(), 4);

  ListWidget* dreams = openList(scene.get(), ListWidget::DREAMS, 40, 40, 400, 200);
  EXPECT_EQ(dreams->getInnerY(), 50);
  EXPECT_EQ(dreams->getInnerHeight(), 190);
  EXPECT_EQ(dreams->getOuterHeight(), 208);
  EXPECT_EQ(dreams->getRowHeight(), 28);

  ListWidget* skills = openList(scene.get(), ListWidget::SKILLS);
  EXPECT_EQ(skills->getItemCount(), zs()->getSkillCount());

  // A short list does not scroll.
  zs()->addItems(0, 1);
  ListWidget* items = openList(scene.get(), ListWidget::OWNED_ITEMS);
  EXPECT_EQ(items->getItemCount(), zs()->getOwnedItemKinds());
  EXPECT_FLOAT_EQ(items->getVerticalMin(), 0);
}

// The world's neighbours with `count` content-pack copies of one chair, all in a buy
// category the game data leaves empty; everything else keeps the neutral answers.
class OnePackCategory : public WorldServices {
 public:
  static constexpr int32_t kCategory = 10;
  OnePackCategory(ZibWorld* world, int32_t count) : count(count) {
    chair = world->getObjectDef(world->getCatalogueObjectAt(0, 0));
    chair.category = kCategory;
  }
  int32_t getPackObjectCount() override { return count; }
  const ObjectDef* getPackObjectDef(int32_t n) override { return n >= 0 && n < count ? &chair : nullptr; }

 private:
  int32_t count;
  ObjectDef chair;
};

// A catalogue of one object cannot scroll: a sideways drag the panel would take on two
// objects leaves it where it is, and no drag state holds the scene.
TEST_F(GameWidgets, AOneItemHorizontalListDoesNotScroll) {
  WorldServices* previous = zw()->getServices();
  ASSERT_EQ(zw()->countCatalogueObjects(OnePackCategory::kCategory), 0) << "the category is the fixture's";
  struct Case {
    int32_t objects;
    float offset;
  } cases[] = {{1, 0.0f}, {2, -60.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.objects);
    OnePackCategory packs(zw(), c.objects);
    zw()->setServices(&packs);
    game->setBuyCategory(OnePackCategory::kCategory);
    ListWidget* list = openList(game.get(), ListWidget::BUY_CATALOGUE);
    list->fill(-1);
    EXPECT_EQ(list->getItemCount(), c.objects);
    EXPECT_FLOAT_EQ(list->getHorizontalMax(), 0);
    EXPECT_FLOAT_EQ(list->getHorizontalMin(), c.offset == 0 ? 0 : -180);
    // Pressed in the middle of the list, then dragged 60 px to the left in one slow step.
    list->handleEvent(Scene::EVENT_DRAG_START, uitest::moveArgs(240, 140, 240, 140, 0));
    list->handleEvent(Scene::EVENT_DRAG_MOVE, uitest::moveArgs(240, 140, 180, 140, 400));
    EXPECT_FLOAT_EQ(list->getHorizontalOffset(), c.offset);
    EXPECT_EQ(game->getModalWidget(), c.offset == 0 ? nullptr : list);
    list->handleEvent(Scene::EVENT_DRAG_END, uitest::moveArgs(180, 140, 180, 140, 0));
    list->deactivate();
    zw()->setServices(previous);
  }
}

TEST_F(GameWidgets, AFillWhileNotPaintedIsAppliedAtTheNextOpen) {
  ListWidget* list = openList(scene.get(), ListWidget::TRAITS);
  list->deactivate();
  list->fill(7);
  EXPECT_FALSE(list->isFilled());
  EXPECT_EQ(list->getPendingSelection(), 7);
  EXPECT_FALSE(list->open(40, 40, 400, 200, true));
  EXPECT_TRUE(list->isFilled());
  EXPECT_EQ(list->getSelectedIndex(), 7);
  EXPECT_TRUE(list->open(40, 40, 400, 200, true));
}

TEST_F(GameWidgets, ItemAtTruncatesTowardZeroAndRefusesPointsOutside) {
  ListWidget* v = openList(scene.get(), ListWidget::TRAITS, 40, 40, 400, 200);
  engine->selectSlot(3);
  ListWidget* h = openList(scene.get(), ListWidget::SAVE_SLOTS, 0, 40, 480, 200);
  // Slot 3 is centred: its item starts at the inner left edge.
  const int32_t left = h->getInnerX();
  struct Case {
    ListWidget* list;
    int32_t x, y, expected;
  } cases[] = {
      {v, 50, 45, 0},          {v, 50, 85, 1},         {v, 50, 239, 4},        {v, 39, 45, -1},
      {v, 50, 240, -1},        {h, left + 1, 100, 3},  {h, left + 118, 100, 4}, {h, left - 1, 100, 2},
      {h, left - 354 - 1, 100, -1}, {h, 479, 100, 5},
  };
  for (const Case& c : cases) EXPECT_EQ(c.list->itemAt(c.x, c.y), c.expected) << c.x << "," << c.y;
  // With the list scrolled by 30 px, a point 10 px above the first row's new top still
  // hits row 0 (the division truncates toward zero).
  v->setVerticalOffset(-30);
  EXPECT_EQ(v->itemAt(50, 40 + 0), 0);
  EXPECT_EQ(v->itemAt(50, 40 + 20), 1);
}

TEST_F(GameWidgets, ATappedRowIsReportedWhenItsAnimationEndsAndTapsMeanwhileAreIgnored) {
  ListWidget* list = openList(scene.get(), ListWidget::TRAITS, 40, 40, 400, 200);
  list->handleEvent(Scene::EVENT_TAP, args(0, 60, 40 + 3 * 40 + 5));
  EXPECT_EQ(list->getSelectState(), 1);
  EXPECT_EQ(list->getSelectedIndex(), 3);
  EXPECT_EQ(scene->getModalWidget(), list);
  EXPECT_EQ(selection(), nullptr);
  list->handleEvent(Scene::EVENT_TAP, args(0, 60, 40 + 1 * 40 + 5));
  EXPECT_EQ(list->getSelectedIndex(), 3);
  list->update(400);
  EXPECT_EQ(selection(), nullptr);
  list->update(1);
  ASSERT_NE(selection(), nullptr);
  EXPECT_EQ(selection()->data, (std::vector<int32_t>{Scene::KEY_LIST_SELECTION, 0, 3}));
  EXPECT_EQ(list->getSelectState(), 0);
  EXPECT_EQ(scene->getModalWidget(), nullptr);
  EXPECT_TRUE(scene->sounds.empty()) << "only the slot list has a tap sound";

  ListWidget* slots = openList(scene.get(), ListWidget::SAVE_SLOTS, 0, 40, 480, 200);
  slots->handleEvent(Scene::EVENT_TAP, args(0, slots->getInnerX() + 5, 100));
  EXPECT_EQ(scene->sounds, std::vector<int32_t>{21});
}

TEST_F(GameWidgets, SelectableRowsByKindAndOnlyRecipesAmongOwnedItems) {
  int32_t recipe = -1, plain = -1;
  for (int32_t item = 0; item < 56; ++item) {
    int32_t& first = (zw()->getItemCategories(item) & 4) ? recipe : plain;
    if (first < 0) first = item;
  }
  ASSERT_GE(recipe, 0);
  ASSERT_GE(plain, 0);
  zs()->addItems(plain, 1);
  zs()->addItems(recipe, 1);
  ListWidget* items = openList(scene.get(), ListWidget::OWNED_ITEMS);
  ASSERT_EQ(items->getItemCount(), 2);
  for (int32_t row = 0; row < 2; ++row)
    EXPECT_EQ(items->isSelectable(row), zs()->getOwnedItemAt(row) == recipe) << row;
  const bool expected[14] = {true, false, true, false, false, false, true, true, false, false, true, true, true, true};
  for (int32_t kind = 0; kind < 14; ++kind) {
    if (kind == ListWidget::OWNED_ITEMS) continue;
    EXPECT_EQ(scene->getList(kind)->isSelectable(0), expected[kind]) << kind;
  }
  items->open(40, 40, 400, 200, false);
  EXPECT_FALSE(items->isSelectable(zs()->getOwnedItemAt(0) == recipe ? 0 : 1));
}

TEST_F(GameWidgets, WishPagesAreReportedAtOnceAndSlotPagesSilently) {
  ListWidget* wishes = openList(scene.get(), ListWidget::LIFETIME_WISHES, 0, 40, 480, 240);
  ASSERT_GT(wishes->getItemCount(), 2);
  wishes->setHorizontalOffset(-2 * 160);
  wishes->onPageChanged(0, 2);
  EXPECT_EQ(wishes->getSelectedIndex(), 2);
  ASSERT_NE(selection(), nullptr);
  EXPECT_EQ(selection()->data[2], 2);
  scene->events.clear();
  ListWidget* slots = openList(scene.get(), ListWidget::SAVE_SLOTS, 0, 40, 480, 200);
  slots->setHorizontalOffset(-4 * 118);
  slots->onPageChanged(1, 4);
  EXPECT_EQ(slots->getSelectedIndex(), 4);
  EXPECT_EQ(selection(), nullptr);
}

// A tap on a page arrow the painter showed glides one page, as a drag would, and a wish
// page is reported when it is reached; beside the arrow, or once the list is opened again
// without its arrows, a tap turns nothing.
TEST_F(GameWidgets, ThePageArrowsShownBesideAListTurnItsPages) {
  const int32_t y = 160, backX = 20, onX = 460;
  auto tapThenSettle = [&](ListWidget* list, int32_t x) {
    list->handleEvent(Scene::EVENT_TAP, args(0, x, y));
    for (int i = 0; i < 200; ++i) list->update(16);
  };
  struct Case {
    int32_t kind, step, x;
    float expected;
  } cases[] = {
      {ListWidget::LIFETIME_WISHES, 160, onX, -160},        {ListWidget::LIFETIME_WISHES, 160, onX + 15, -160},
      {ListWidget::LIFETIME_WISHES, 160, backX, 0},         {ListWidget::LIFETIME_WISHES, 160, onX + 30, 0},
      {ListWidget::SAVE_SLOTS, 118, onX, -118 * 2},         {ListWidget::SAVE_SLOTS, 118, backX, -118},
      {ListWidget::SAVE_SLOTS, 118, backX - 25, -118},
  };
  engine->selectSlot(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " tapped at " + std::to_string(c.x));
    scene->events.clear();
    ListWidget* list = openList(scene.get(), c.kind, 40, 100, 400, 120);
    list->fill(-1);
    list->setHorizontalOffset(c.kind == ListWidget::SAVE_SLOTS ? -118 : 0);
    list->showPageArrow(-1, backX, y);
    list->showPageArrow(1, onX, y);
    tapThenSettle(list, c.x);
    EXPECT_FLOAT_EQ(list->getHorizontalOffset(), c.expected);
    EXPECT_EQ(list->getSelectState(), 0) << "an arrow is no card";
    if (c.kind == ListWidget::LIFETIME_WISHES && c.expected != 0) {
      ASSERT_NE(selection(), nullptr);
      EXPECT_EQ(selection()->data[2], 1);
    }
  }
  ListWidget* wishes = openList(scene.get(), ListWidget::LIFETIME_WISHES, 40, 100, 400, 120);
  wishes->setHorizontalOffset(0);
  tapThenSettle(wishes, onX);
  EXPECT_FLOAT_EQ(wishes->getHorizontalOffset(), 0) << "opened again without arrows";
}

// The slot cards tell games apart by their day and money: a start reads them back from each
// used slot's file, an empty slot has none, and a cleared slot forgets its game's. The day is
// the calendar's the clock shows (a game starts on Sunday morning: Monday 06:06 is the second
// day), not the count of mornings since the start.
TEST_F(GameWidgets, EachUsedSlotKnowsItsGamesDayAndMoneyFromItsFile) {
  testsupport::TempDir dir;
  std::filesystem::create_directories(dir / "home" / "Documents");
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, (dir / "home").string()});
  const int32_t startMoney = zs()->getMoney();
  struct Game {
    int32_t slot, extra, minutes;
  } games[] = {{1, 250, 0}, {4, 0, 1440 + 366 - 480}, {5, 0, 2 * 1440 + 600 - 480}};
  for (const Game& g : games) {
    engine->selectSlot(g.slot);
    engine->newGame();
    zs()->addMoney(g.extra);
    zs()->advanceClock(g.minutes * 1000 + 1);
    engine->startGameInCurrentSlot();
  }
  engine->clearAllSlots();
  engine->loadSettings();
  engine->checkSaveSlots();
  struct Case {
    int32_t slot, day, money;
  } cases[] = {{1, 0, startMoney + 250}, {4, 1, startMoney}, {5, 2, startMoney}, {0, -1, 0}, {6, -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.slot);
    const AppEngine::SlotSummary s = engine->getSlotSummary(c.slot);
    EXPECT_EQ(s.day, c.day);
    EXPECT_EQ(s.money, c.money);
  }
  engine->clearSlot(1);
  EXPECT_EQ(engine->getSlotSummary(1).day, -1);
  EXPECT_EQ(engine->getSlotSummary(4).money, startMoney);
}

TEST_F(GameWidgets, DreamRowsShowFulfilledThenOpenThenUndiscovered) {
  const int32_t n = zs()->getGoalCount();
  ASSERT_GE(n, 6);
  engine->markDreamDiscovered(4);
  engine->markDreamDiscovered(1);
  engine->markDreamFulfilled(4);
  engine->markDreamDiscovered(2);
  engine->markDreamFulfilled(2);
  engine->markDreamDiscovered(5);
  ListWidget* dreams = openList(scene.get(), ListWidget::DREAMS);
  // Fulfilled 2 and 4, then open 1 and 5, then every further row the first undiscovered (0).
  const int32_t expected[] = {2, 4, 1, 5, 0, 0};
  for (int32_t row = 0; row < 6; ++row) EXPECT_EQ(dreams->dreamAt(row), expected[row]) << row;
  EXPECT_EQ(dreams->dreamAt(n), 0);
  // A row that no goal answers (every dream discovered and open, row past them).
  for (int32_t g = 0; g < n; ++g) engine->markDreamDiscovered(g);
  EXPECT_EQ(dreams->dreamAt(n + 3), -1);
  EXPECT_EQ(dreams->dreamAt(-1), -1);
}

TEST_F(GameWidgets, TheCataloguePreviewsFollowThePageInTheDirectionOfTravel) {
  const int32_t category = gamewidgets::categoryWithAtLeast(zw(), 10);
  ASSERT_GE(category, 0) << "a buy category with ten objects";
  game->setBuyCategory(category);
  ListWidget* list = openList(game.get(), ListWidget::BUY_CATALOGUE, 0, 40, 480, 240);
  auto items = [&] {
    std::vector<int32_t> v;
    for (int32_t k = 0; k < 5; ++k) v.push_back(list->getPreviewItem(k));
    return v;
  };
  auto builds = [&] {
    int32_t b = 0;
    for (int32_t k = 0; k < 5; ++k) b += list->getPreview(k)->getBuildCount();
    return b;
  };
  EXPECT_EQ(items(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(builds(), 5);
  // Page 1: every model is still near, so a sixth item gets no preview rather than
  // another item's model.
  list->setHorizontalOffset(-180);
  EXPECT_EQ(list->previewFor(1), list->getPreview(1));
  EXPECT_EQ(list->previewFor(5), nullptr);
  EXPECT_EQ(items(), (std::vector<int32_t>{0, 1, 2, 3, 4}));
  EXPECT_EQ(builds(), 5);
  // Page 3 going right: 0 and 1 fall behind and are reloaded with 5 and 6.
  list->setHorizontalOffset(-3 * 180);
  ModelPreview* p5 = list->previewFor(5);
  ASSERT_NE(p5, nullptr);
  EXPECT_EQ(items(), (std::vector<int32_t>{5, 6, 2, 3, 4}));
  EXPECT_EQ(builds(), 7);
  EXPECT_EQ(p5->getShownId(), zw()->getCatalogueObjectAt(5, category));
  EXPECT_EQ(list->getLastDirection(), 1);
  // Back to page 1 going left: only what lies within one page is kept (item 2); the
  // asked item loads leftward until the catalogue's start.
  list->setHorizontalOffset(-180);
  ModelPreview* p0 = list->previewFor(0);
  ASSERT_NE(p0, nullptr);
  EXPECT_EQ(list->getLastDirection(), -1);
  EXPECT_EQ(items(), (std::vector<int32_t>{0, -1, 2, -1, -1}));
  EXPECT_EQ(builds(), 8);
}

// The catalogue's 3D previews are drawn in device pixels, outside the interface's scale, and
// the cards around them inside it. On a screen whose interface scale is not 1 (a 4x screen:
// 0.75) a card's preview still covers the card's picture area: its viewport, taken back to
// the interface's points as a touch is, is the area the card leaves for it; and the scale is
// back for what the list draws after the preview (the name and the price).
TEST_F(GameWidgets, ACataloguePreviewKeepsToItsCardAtAnInterfaceScaleOtherThanOne) {
  const int32_t category = gamewidgets::categoryWithAtLeast(zw(), 3);
  ASSERT_GE(category, 0);
  ASSERT_TRUE(zw()->isObjectUnlocked(zw()->getCatalogueObjectAt(0, category)));
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  // The first object's card alone (one card wide) at (100, 40): its picture area is 153 x 130
  // at (105, 65).
  constexpr int32_t kLeft = 105, kTop = 65, kRight = 105 + 153, kBottom = 65 + 130;
  for (float screenScale : {1.0f, 4.0f}) {
    SCOPED_TRACE(screenScale);
    midp::ScreenAdapter::setMainScreen(screenScale, 0);
    midp::ScreenAdapter* sa = midp::ScreenAdapter::create(static_cast<int32_t>(320 * screenScale),
                                                          static_cast<int32_t>(480 * screenScale));
    game->setBuyCategory(category);
    ListWidget* list = openList(game.get(), ListWidget::BUY_CATALOGUE, 100, 40, 180, 240);
    sa->pushMatrix();
    const float uiScale = sa->getCurrentScale();
    ASSERT_EQ(uiScale != 1.0f, screenScale != 1.0f);
    list->paint(g.get());
    EXPECT_FLOAT_EQ(sa->getCurrentScale(), uiScale) << "the name and price drawn without the interface's scale";
    sa->popMatrix();
    midp::Graphics3D* g3d = midp::Graphics3D::getInstance();
    int32_t x0 = g3d->getViewportX(), y0 = g3d->getViewportY();
    int32_t x1 = x0 + g3d->getViewportWidth(), y1 = y0 + g3d->getViewportHeight();
    sa->deviceToLogical(x0, y0);
    sa->deviceToLogical(x1, y1);
    EXPECT_NEAR(x0, kLeft, 2);
    EXPECT_NEAR(y0, kTop, 2);
    EXPECT_NEAR(x1, kRight, 2);
    EXPECT_NEAR(y1, kBottom, 2);
  }
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(320, 480);
}

TEST_F(GameWidgets, TheWheelOpensCentredUpToFourItemsAndScrollsBeyond) {
  ReferenceCountedPointer<WheelMenu> wheel(new WheelMenu());
  wheel->setOwner(scene.get());
  const WheelMenu::Layout& L = WheelMenu::layout();
  EXPECT_FLOAT_EQ(L.centreX, 240 - 15);
  EXPECT_FLOAT_EQ(L.centreY, 160 - 22);
  EXPECT_FLOAT_EQ(L.spacing, 65);
  struct Case {
    int32_t n;
    float start, lower, upper;
  } cases[] = {{1, 0, 0, 0}, {3, -65, -65, -65}, {4, -97.5f, -97.5f, -97.5f}, {7, -97.5f, -292.5f, -97.5f}};
  for (const Case& c : cases) {
    midp::array<int32_t> items(5 + c.n), actions(5 + c.n);
    items[0] = c.n;
    wheel->open(items, actions, 2);
    EXPECT_FLOAT_EQ(wheel->getVerticalOffset(), c.start) << c.n;
    EXPECT_FLOAT_EQ(wheel->getVerticalMin(), c.lower) << c.n;
    EXPECT_FLOAT_EQ(wheel->getVerticalMax(), c.upper) << c.n;
    EXPECT_EQ(items[2], -1);
    EXPECT_EQ(actions[2], -1);
    float start, sweep;
    wheel->indicatorArc(&start, &sweep);
    if (c.n <= 4) {
      EXPECT_NEAR(sweep, 0.433f * 3.14159265f, 1e-5f) << c.n;
    }
  }
  // Seven items: a half-length arc that walks from the top of the track at the first items to
  // its bottom at the last ones.
  midp::array<int32_t> seven(12), none(12);
  seven[0] = 7;
  wheel->open(seven, none, 2);
  for (auto [offset, arcStart] : {std::pair{-97.5f, -0.581195f}, {-195.0f, -0.286450f}, {-292.5f, 0.008296f}}) {
    wheel->setVerticalOffset(offset);
    float start, sweep;
    wheel->indicatorArc(&start, &sweep);
    EXPECT_NEAR(sweep, 0.680155f, 1e-5f) << offset;
    EXPECT_NEAR(start, arcStart, 1e-5f) << offset;
  }
  // Shown within six tenths of the span, fading from half of it; texts above half fade.
  struct Fade {
    float p;
    bool shown;
    float fade;
  } fades[] = {{0, true, 1}, {97.5f, true, 1}, {-107.25f, true, 0.5f}, {117, true, 0}, {117.1f, false, 0}};
  for (const Fade& f : fades) {
    EXPECT_EQ(WheelMenu::isItemShown(f.p), f.shown) << f.p;
    EXPECT_NEAR(WheelMenu::itemFade(f.p), f.fade, 1e-4f) << f.p;
  }
}

TEST_F(GameWidgets, TheWheelConfirmsATappedItemAsButton8AfterItsAnimation) {
  ReferenceCountedPointer<WheelMenu> wheel(new WheelMenu());
  wheel->setOwner(scene.get());
  midp::array<int32_t> items(5 + 3), actions(5 + 3);
  items[0] = 3;
  actions[5 + 2] = WheelMenu::kNestedMenuAction;
  wheel->open(items, actions, 2);
  const WheelMenu::Layout& L = WheelMenu::layout();
  wheel->setRect(static_cast<int32_t>(L.centreX + 40), 0, 245, 280);
  const int32_t x = static_cast<int32_t>(L.centreX + 100);
  const int32_t y1 = static_cast<int32_t>(L.centreY);  // item 1 sits on the middle
  // A press outside the rectangle or past the last item leaves the highlight alone.
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, 10, y1));
  EXPECT_EQ(items[2], -1);
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, x, y1 + 2 * 65));
  EXPECT_EQ(items[2], -1);
  // A tap with no highlight does nothing.
  wheel->handleEvent(Scene::EVENT_TAP, args(0, x, y1));
  EXPECT_EQ(wheel->getSelectState(), 0);
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, x, y1 + 19));
  EXPECT_EQ(items[2], 1);
  wheel->onVerticalScrollStart();
  EXPECT_EQ(items[2], -1) << "a drag clears the highlight";
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, x, y1 - 19));
  EXPECT_EQ(items[2], 1);
  wheel->handleEvent(Scene::EVENT_TAP, args(0, x, y1 - 19));
  EXPECT_EQ(scene->sounds, std::vector<int32_t>{21});
  EXPECT_EQ(wheel->getSelectState(), 1);
  EXPECT_EQ(scene->getModalWidget(), wheel.get());
  wheel->update(400);
  EXPECT_EQ(scene->last(Scene::EVENT_KEY), nullptr);
  wheel->update(1);
  ASSERT_NE(scene->last(Scene::EVENT_KEY), nullptr);
  EXPECT_EQ(scene->last(Scene::EVENT_KEY)->data, (std::vector<int32_t>{8, 0, -1}));
  EXPECT_EQ(items[2], 1) << "the owner reads the choice back";
  // An item that opens a nested menu sounds 22.
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, x, y1 + 65));
  wheel->handleEvent(Scene::EVENT_TAP, args(0, x, y1 + 65));
  EXPECT_EQ(scene->sounds, (std::vector<int32_t>{21, 22}));
}

// An item answers a press across its bar as the renderer is given it (the back bar's slices,
// thinned as the item fades) and, up and down, halfway to the next bar: a press in the gap
// between two bars goes to the nearer one, one past the first or the last bar answers only
// within half the bars' spacing, and one left or right of a bar answers nothing. A tap after
// a press beside the bars confirms nothing, whatever was pressed before.
TEST_F(GameWidgets, AWheelItemAnswersOnItsBarAndHalfwayToTheNextOne) {
  UiRenderer* ui = atlas();
  ASSERT_NE(ui, nullptr);
  // The back bar's left, middle and right slices: the widest part of an item.
  constexpr int32_t kBackBar = 287;
  struct Bars : UiRenderer::Recorder {
    UiRenderer* ui;
    std::vector<std::array<float, 4>> rects;  // left, top, right, bottom
    void sprite(int32_t id, float x, float y, float, float, float scaleY) override {
      const float halfH = ui->getSpriteHeight(id) * scaleY / 2;
      if (id == kBackBar)
        rects.push_back({x - ui->getSpriteWidth(id) / 2, y - halfH, 0, y + halfH});
      else if (id == kBackBar + 2 && !rects.empty())
        rects.back()[2] = x + ui->getSpriteWidth(id) / 2;
    }
    void rendered() override {}
  } bars;
  bars.ui = ui;
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  ReferenceCountedPointer<WheelMenu> wheel(new WheelMenu());
  wheel->setOwner(scene.get());
  struct Case {
    int32_t n;
    float scroll;
  } cases[] = {{3, 0}, {4, 0}, {7, -80}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.n) + " items scrolled by " + std::to_string(c.scroll));
    midp::array<int32_t> items(5 + c.n), actions(5 + c.n);
    items[0] = c.n;
    wheel->open(items, actions, 2);
    wheel->setVerticalOffset(wheel->getVerticalOffset() + c.scroll);
    bars.rects.clear();
    ui->setRecorder(&bars);
    wheel->paint(g.get());
    ui->setRecorder(nullptr);
    std::vector<int32_t> shown;
    for (int32_t i = 0; i < c.n; ++i)
      if (WheelMenu::isItemShown(wheel->itemPosition(i))) shown.push_back(i);
    ASSERT_EQ(bars.rects.size(), shown.size());
    ASSERT_GE(shown.size(), 3u);
    auto press = [&](int32_t x, int32_t y) {
      items[2] = -1;
      wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, x, y));
      return items[2];
    };
    // The nearest whole pixels on either side of an edge: the first at or past it, the last
    // before it.
    auto past = [](float edge) { return static_cast<int32_t>(std::ceil(edge)); };
    auto before = [](float edge) { return static_cast<int32_t>(std::ceil(edge)) - 1; };
    auto middleX = [&](size_t k) { return static_cast<int32_t>((bars.rects[k][0] + bars.rects[k][2]) / 2); };
    auto middleY = [&](size_t k) { return (bars.rects[k][1] + bars.rects[k][3]) / 2; };
    // The bars' spacing as drawn.
    const float spacing = middleY(1) - middleY(0);
    ASSERT_GT(spacing, bars.rects[1][3] - bars.rects[1][1]) << "the bars touch";
    for (size_t k = 0; k < shown.size(); ++k) {
      const auto [left, top, right, bottom] = bars.rects[k];
      const int32_t mx = middleX(k), my = static_cast<int32_t>(middleY(k));
      SCOPED_TRACE("item " + std::to_string(shown[k]));
      EXPECT_EQ(press(past(left), my), shown[k]) << "left end";
      EXPECT_EQ(press(before(right), my), shown[k]) << "right end";
      EXPECT_EQ(press(before(left), my), -1) << "left of it";
      EXPECT_EQ(press(past(right), my), -1) << "right of it";
      EXPECT_EQ(press(mx, past(top)), shown[k]) << "top edge";
      EXPECT_EQ(press(mx, before(bottom)), shown[k]) << "bottom edge";
      // Up to halfway to the bar above (or, for the first, as far as that would be), and
      // beyond it the bar above or nothing.
      const float up = middleY(k) - spacing / 2, down = middleY(k) + spacing / 2;
      EXPECT_EQ(press(mx, past(up)), shown[k]) << "halfway up";
      EXPECT_EQ(press(k > 0 ? middleX(k - 1) : mx, before(up)), k > 0 ? shown[k - 1] : -1) << "past halfway up";
      EXPECT_EQ(press(mx, before(down)), shown[k]) << "halfway down";
      EXPECT_EQ(press(k + 1 < shown.size() ? middleX(k + 1) : mx, past(down)),
                k + 1 < shown.size() ? shown[k + 1] : -1)
          << "past halfway down";
    }
  }
  // A press on the last item, then one past its band and its tap: nothing is confirmed.
  const auto last = bars.rects.back();
  const int32_t lastX = static_cast<int32_t>((last[0] + last[2]) / 2);
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, lastX, static_cast<int32_t>(last[1] + 5)));
  ASSERT_NE(wheel->getHighlight(), -1);
  const midp::array<int32_t> below =
      args(0, lastX, static_cast<int32_t>(std::ceil((last[1] + last[3]) / 2 + WheelMenu::layout().spacing / 2)) + 1);
  wheel->handleEvent(Scene::EVENT_POINTER_PRESSED, below);
  wheel->handleEvent(Scene::EVENT_TAP, below);
  EXPECT_EQ(wheel->getHighlight(), -1);
  EXPECT_EQ(wheel->getSelectState(), 0);
}

// A list's scroll bar stands at its right edge, inside it; the trade lines draw their values
// past the list's width (its extra clip width), and their bar stands beyond those values,
// not between a line's count and its value.
TEST_F(GameWidgets, AListsScrollBarStandsAtItsEdgeBeyondTheValuesDrawnPastIt) {
  UiRenderer* ui = atlas();
  ASSERT_NE(ui, nullptr);
  constexpr int32_t kTrackTop = 128;
  struct Track : UiRenderer::Recorder {
    float x = -1;
    void sprite(int32_t id, float sx, float, float, float, float) override {
      if (id == kTrackTop) x = sx;
    }
    void rendered() override {}
  } track;
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  const float half = ui->getSpriteWidth(kTrackTop) / 2;
  ASSERT_GT(half, 0);
  struct Case {
    int32_t kind, extra;
  } cases[] = {{ListWidget::SHOP_STOCK, 0}, {ListWidget::TRADE_LINES, 0}, {ListWidget::TRADE_LINES, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind) + ", extra clip " + std::to_string(c.extra));
    constexpr int32_t x = 100, w = 200;
    ListWidget* list = openList(game.get(), c.kind, x, 60, w, 100);
    list->setExtraClipWidth(c.extra);
    track.x = -1;
    ui->setRecorder(&track);
    list->paint(g.get());
    ui->setRecorder(nullptr);
    list->setExtraClipWidth(0);
    ASSERT_GE(track.x, 0) << "the bar is drawn";
    if (c.extra == 0) {
      EXPECT_LE(track.x + half, x + w) << "inside the list";
      EXPECT_GE(track.x + half, x + w - 12) << "at its right edge";
    } else {
      // A trade line's value starts at the list's right edge and is clipped at the extra width.
      EXPECT_GE(track.x - half, x + w + c.extra) << "clear of the values";
      EXPECT_LE(track.x - half, x + w + c.extra + 4) << "right beside them";
    }
  }
}

// A tap on a page arrow glides to the page beside, as a drag would; there is no arrow
// (and no turn) past the ends, on a detail page, or beside the arrow.
TEST_F(GameWidgets, TheInfoPanelsArrowsTurnItsPages) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(scene.get());
  const int32_t cx = scene->getHalfWidth(), cy = scene->getHalfHeight();
  const int32_t left = cx - 185, right = cx + 163;
  auto tapThenSettle = [&](int32_t x, int32_t y) {
    panel->handleEvent(Scene::EVENT_TAP, args(0, x, y));
    for (int i = 0; i < 200; ++i) panel->update(16);
  };
  struct Case {
    int32_t from, x, y, to;
  } cases[] = {{3, right, cy, 4}, {3, left, cy, 2},      {6, right, cy, 6},     {0, left, cy, 0},
               {0, right + 10, cy + 10, 1}, {3, right + 40, cy, 3}, {3, cx, cy, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.from) + " tapped at " + std::to_string(c.x) + "," + std::to_string(c.y));
    panel->open(c.from);
    tapThenSettle(c.x, c.y);
    EXPECT_EQ(panel->getPage(), c.to);
    EXPECT_FLOAT_EQ(panel->getHorizontalOffset(), -330.0f * c.to);
  }
  // Two taps go two pages.
  panel->open(1);
  panel->handleEvent(Scene::EVENT_TAP, args(0, right, cy));
  panel->handleEvent(Scene::EVENT_TAP, args(0, right, cy));
  for (int i = 0; i < 300; ++i) panel->update(16);
  EXPECT_EQ(panel->getPage(), 3);
  // A person's page holds still.
  zs()->setRelationshipState(3, 2);
  panel->open(0);
  ASSERT_GE(zs()->countKnownZibs(), 1);
  panel->handleEvent(Scene::EVENT_KEY, args(Scene::KEY_LIST_SELECTION, 0, 0));
  ASSERT_EQ(panel->getDetailPage(), InfoPanel::DETAIL_PERSON);
  tapThenSettle(right, cy);
  EXPECT_FLOAT_EQ(panel->getHorizontalOffset(), 0);
}

// The profile lists the lifetime wish's goals one under the other: a wish with more goals
// than the page holds scrolls up until its last goal stands inside the page, one with few
// holds still, and turning the page leaves the scroll behind.
TEST_F(GameWidgets, TheProfileScrollsUpToItsLastGoal) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(scene.get());
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  int32_t most = 0, fewest = 0;
  for (int32_t w = 0; w < zs()->getLifetimeWishCount(); ++w) {
    zs()->setLifetimeWish(w);
    const int32_t n = zs()->countWishGoals();
    zs()->setLifetimeWish(most);
    if (n > zs()->countWishGoals()) most = w;
    zs()->setLifetimeWish(fewest);
    if (n > 0 && (zs()->countWishGoals() == 0 || n < zs()->countWishGoals())) fewest = w;
  }
  const int32_t cx = scene->getHalfWidth(), cy = scene->getHalfHeight();
  for (int32_t wish : {most, fewest}) {
    zs()->setLifetimeWish(wish);
    const int32_t goals = zs()->countWishGoals();
    SCOPED_TRACE("a wish of " + std::to_string(goals) + " goals");
    panel->open(5);
    panel->paint(g.get());
    // A long drag upwards in small steps, then let go.
    panel->handleEvent(Scene::EVENT_DRAG_START, uitest::moveArgs(cx, cy + 60, cx, cy + 60, 0));
    for (int32_t i = 0; i < 30; ++i)
      panel->handleEvent(Scene::EVENT_DRAG_MOVE, uitest::moveArgs(cx, cy + 60 - 20 * i, cx, cy + 40 - 20 * i, 100));
    panel->handleEvent(Scene::EVENT_DRAG_END, uitest::moveArgs(cx, cy - 540, cx, cy - 540, 0));
    for (int i = 0; i < 100; ++i) panel->update(16);
    EXPECT_EQ(panel->getPage(), 5);
    const float lastRowBottom = InfoPanel::kGoalsTop + InfoPanel::kGoalStep * (goals - 1) + 8 + panel->getVerticalOffset();
    EXPECT_LE(lastRowBottom, static_cast<float>(InfoPanel::kPageHeight)) << "the last goal is inside the page";
    if (goals <= 4) {
      EXPECT_FLOAT_EQ(panel->getVerticalOffset(), 0.0f) << "a page that fits holds still";
    }
  }
  zs()->setLifetimeWish(most);
  ASSERT_GT(zs()->countWishGoals(), 4) << "a wish whose goals run past the page";
  panel->setHorizontalOffset(-6 * 330);
  panel->onPageChanged(5, 6);
  EXPECT_EQ(panel->getPage(), 6);
  EXPECT_FLOAT_EQ(panel->getVerticalOffset(), 0.0f);
}

TEST_F(GameWidgets, TheInfoPanelPagesAndItsDetailPagesFreezePaging) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(scene.get());
  struct Case {
    int32_t page, previous, next, title;
  } cases[] = {{0, -1, 1, 2164}, {1, 0, 2, 2163}, {3, 2, 4, 2166}, {6, 5, -1, 2170}};
  for (const Case& c : cases) {
    panel->open(c.page);
    EXPECT_EQ(panel->getPage(), c.page);
    EXPECT_EQ(panel->getPreviousPage(), c.previous);
    EXPECT_EQ(panel->getNextPage(), c.next);
    EXPECT_EQ(panel->getTitleTextId(), c.title);
    EXPECT_EQ(panel->getPageShown(), c.page);
    EXPECT_FLOAT_EQ(panel->getHorizontalOffset(), -330.0f * c.page);
    EXPECT_EQ(panel->hasPreviousPage(), c.previous != -1);
    EXPECT_EQ(panel->hasNextPage(), c.next != -1);
  }
  // The drag's nearest page follows at once.
  panel->open(2);
  panel->setHorizontalOffset(-4 * 330 + 100);
  panel->onPageChanged(2, 4);
  EXPECT_EQ(panel->getPage(), 4);
  EXPECT_EQ(panel->getTitleTextId(), 2167);

  // A chosen known person opens the person page; a drag then moves nothing; back closes it.
  zs()->setRelationshipState(3, 2);
  panel->open(0);
  ASSERT_GE(zs()->countKnownZibs(), 1);
  panel->handleEvent(Scene::EVENT_KEY, args(Scene::KEY_LIST_SELECTION, 0, 0));
  EXPECT_EQ(panel->getDetailPage(), InfoPanel::DETAIL_PERSON);
  EXPECT_EQ(panel->getDetailTarget(), zs()->getKnownZibAt(0));
  EXPECT_EQ(panel->getTitleTextId(), zs()->getZibNameId(zs()->getKnownZibAt(0)));
  panel->handleEvent(Scene::EVENT_POINTER_PRESSED, args(0, 200, 150));
  panel->handleEvent(Scene::EVENT_POINTER_DRAGGED, args(0, 60, 150));
  panel->handleEvent(Scene::EVENT_POINTER_RELEASED, args(0, 60, 150));
  for (int i = 0; i < 30; ++i) panel->update(16);
  EXPECT_FLOAT_EQ(panel->getHorizontalOffset(), 0);
  panel->handleEvent(Scene::EVENT_KEY, args(InfoPanel::BUTTON_BACK, 0, -1));
  EXPECT_EQ(panel->getDetailPage(), -1);
  EXPECT_EQ(panel->getTitleTextId(), 2164);
}

// Work is reached while a shift starts; the town from anywhere but the town; the house back
// from the town or the close-up of a place.
TEST_F(GameWidgets, TheInfoPanelsEdgeButtonsFollowTheShiftAndTheMap) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(game.get());
  // Held by reference: the renderer takes and drops its target.
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  ASSERT_GT(zs()->getCareerCount(), 0);
  struct Case {
    int32_t map;
    bool shift, work, town, house;
  };
  const Case cases[] = {
      {SceneGame::MAP_HOUSE, false, false, true, false}, {SceneGame::MAP_TOWN, false, false, false, true},
      {SceneGame::MAP_ZOOM, false, false, true, true},   {SceneGame::MAP_HOUSE, true, true, true, false},
      {SceneGame::MAP_TOWN, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.map) + (c.shift ? " at the shift's start" : ""));
    if (c.shift && !zs()->isWorkingAt(nullptr, 0)) {
      zs()->setCareer(0, 0);
      for (int i = 0; i < 8 * 1440 && !zs()->isWorkingAt(nullptr, 0); ++i) zs()->advanceClock(1001);
      ASSERT_TRUE(zs()->isWorkingAt(nullptr, 0));
    }
    game->setMapKind(c.map);
    game->deactivateWidgets();
    panel->open(0);
    panel->paint(g.get());
    for (auto [bit, on] : {std::pair{256, c.work}, {512, c.town}, {1024, c.house}}) {
      ASSERT_NE(game->getButton(bit), nullptr);
      EXPECT_EQ(game->getButton(bit)->isActive(), on) << "button " << bit;
    }
  }
}

// The dreams dialog: fulfilled over discovered, each out of all the dreams.
TEST_F(GameWidgets, TheDreamCountsSayFulfilledThenDiscovered) {
  for (int32_t d : {0, 3, 5}) engine->markDreamDiscovered(d);
  engine->markDreamFulfilled(3);
  ASSERT_EQ(engine->countFulfilledDreams(), 1);
  ASSERT_EQ(engine->countDiscoveredDreams(), 3);
  scene->paintDreamProgressDialog(nullptr);
  midp::TextManager* tm = engine->getTextManager();
  const std::string of = tm->getString(2051)->toUtf8() + std::to_string(zs()->getGoalCount());
  EXPECT_EQ(tm->getString(-9)->toUtf8(), tm->getString(2642)->toUtf8() + "1" + of);
  EXPECT_EQ(tm->getString(-8)->toUtf8(), tm->getString(2641)->toUtf8() + "3" + of);
  EXPECT_EQ(scene->resolveString(-14), tm->getString(-9));
  EXPECT_EQ(scene->resolveString(-15), tm->getString(-8));
  // Below the counts the dialog shows the dream list itself.
  scene->showListDialog();
  for (int i = 0; i < 40; ++i) scene->update(16);
  scene->deactivateWidgets();
  ReferenceCountedPointer<testsupport::NullGraphics> g(new testsupport::NullGraphics());
  scene->paintDreamProgressDialog(g.get());
  EXPECT_TRUE(scene->getList(ListWidget::DREAMS)->isActive()) << "the dream list is painted in the dialog";
}

TEST_F(GameWidgets, TheLogoFollowsTheLanguagesFirstLetter) {
  for (auto [letter, sprite] : {std::pair{u'B', 529}, {u'C', 525}, {u'D', 526}, {u'A', 528}, {u'z', 528}})
    EXPECT_EQ(Scene::logoSpriteFor(letter), sprite) << static_cast<char>(letter);
}

TEST_F(GameWidgets, TheWishesPageAcceptsTheOfferedWish) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(scene.get());
  zs()->offerNewWish();
  const int32_t offered = zs()->getOfferedWish();
  ASSERT_NE(offered, -1);
  panel->open(2);
  panel->handleEvent(Scene::EVENT_KEY, args(InfoPanel::BUTTON_ACCEPT_WISH, 0, -1));
  EXPECT_EQ(zs()->getOfferedWish(), offered) << "only the wishes page accepts";
  panel->open(3);
  panel->handleEvent(Scene::EVENT_KEY, args(InfoPanel::BUTTON_ACCEPT_WISH, 0, -1));
  EXPECT_EQ(zs()->getOfferedWish(), -1);
  bool slotted = false;
  for (int32_t k = 0; k < 4; ++k) slotted |= zs()->getWishSlot(k) == offered;
  EXPECT_TRUE(slotted);
}

TEST_F(GameWidgets, RelationshipBarsTakeTheirColourFromTheStateFlags) {
  int32_t seen[3] = {0, 0, 0};
  // The sample data has fifteen relationship states.
  for (int32_t state = 0; state < 15; ++state) {
    const int32_t flags = zs()->getRelStateFlags(state);
    const int32_t expected = (flags & 1) ? 211 : (flags & 2) ? 214 : 208;
    EXPECT_EQ(InfoPanel::relationshipColourSet(state), expected) << state;
    ++seen[(expected - 208) / 3];
  }
  EXPECT_GT(seen[0], 0);
  EXPECT_GT(seen[1], 0);
  EXPECT_GT(seen[2], 0) << "the sample states use all three colour sets";
}

TEST_F(GameWidgets, PreviewsFrameByTheirBoundsAndRebuildOnlyForANewThing) {
  struct Case {
    int32_t h, w, d;
    float distance;
  } cases[] = {
      {0, 0, 0, 0},
      {20, 10, 10, 20 * (3 - 0.02f * (20 - 40 / 3.0f))},  // tall and thin: closer than 3 x
      {30, 30, 0, 30 * (3 - 0.02f * (30 - 20))},
      {10, 40, 30, 50 * (3 - 0.02f * (50 - 80 / 3.0f))},  // wide: the diagonal is the size
  };
  for (const Case& c : cases)
    EXPECT_NEAR(ModelPreview::framingDistance(c.h, c.w, c.d), c.distance, 1e-3f) << c.h << " " << c.w << " " << c.d;
  EXPECT_LT(ModelPreview::framingDistance(20, 10, 10), 3 * 20.0f);

  ReferenceCountedPointer<ModelPreview> preview(new ModelPreview());
  preview->setOwner(scene.get());
  const int32_t a = zw()->getCatalogueObjectAt(0, gamewidgets::categoryWithAtLeast(zw(), 2));
  const int32_t b = zw()->getCatalogueObjectAt(1, gamewidgets::categoryWithAtLeast(zw(), 2));
  preview->setObject(a);
  EXPECT_EQ(preview->getBuildCount(), 1);
  preview->setObject(a);
  EXPECT_EQ(preview->getBuildCount(), 1);
  preview->setObject(b);
  EXPECT_EQ(preview->getBuildCount(), 2);
  preview->clear();
  preview->setObject(b);
  EXPECT_EQ(preview->getBuildCount(), 3);
  preview->setPerson(1);
  EXPECT_EQ(preview->getShownId(), 1);
  EXPECT_FLOAT_EQ(preview->getDistance(), 90);
  EXPECT_FALSE(preview->isTazletAnimated());

  // The tazlet keeps the shown id and is animated until an object is set again; bit 0 of
  // the flags hides its billboard, node 705.
  preview->showTazlet(1);
  EXPECT_TRUE(preview->isTazletAnimated());
  EXPECT_EQ(preview->getShownId(), 1);
  ASSERT_NE(preview->getModel()->getNode(705), nullptr) << "the bundle's tazlet has no billboard";
  EXPECT_FALSE(preview->getModel()->getNode(705)->isRenderingEnabled());
  preview->showTazlet(0);
  EXPECT_TRUE(preview->getModel()->getNode(705)->isRenderingEnabled());
  preview->setObject(a);
  EXPECT_FALSE(preview->isTazletAnimated());

  // Framed by a real model's bounds: the bundle's modern sofa (resource 153) is 64 wide,
  // 28 deep and 34 high at its tallest part.
  preview->getModel()->assembleModel(153);
  preview->frameModel();
  const float size = std::sqrt(64.0f * 64 + 28 * 28), mean = (34 + 64 + 28) / 3.0f;
  EXPECT_NEAR(preview->getDistance(), size * (3 - 0.02f * (size - mean)), 1e-2f);
}

// A catalogue object's model id is the resource id of its model file, which the preview
// loads through the model manager as the map does: never an id that names another kind of
// resource (the object data once held ids that named skin images).
TEST_F(GameWidgets, CatalogueObjectsShowTheirOwnModelFiles) {
  int32_t checked = 0;
  for (int32_t c = 0; c < 16; ++c)
    for (int32_t n = 0; n < zw()->countCatalogueObjects(c); ++n) {
      const int32_t o = zw()->getCatalogueObjectAt(n, c);
      const int32_t id = zw()->getObjectModelId(o);
      if (zw()->getObjectPack(o) != -1 || id == -1) continue;
      const char* name = midp::ResourceLoader::getResourceName(id);
      ASSERT_NE(name, nullptr) << kObjectTypeNames[o] << " model " << id;
      const std::string file(name);
      EXPECT_TRUE(file.size() > 4 && file.ends_with(".m3g"))
          << kObjectTypeNames[o] << " model " << id << ": " << file;
      ++checked;
    }
  EXPECT_GT(checked, 90);  // every piece for sale (doors and windows are the house's)

  // The modern sofa through the catalogue: its type's model is the bundle's sofa, framed by
  // its bounds (64 wide, 28 deep, 34 high).
  int32_t sofa = -1;
  for (int32_t t = 0; t < 163; ++t)
    if (std::string(kObjectTypeNames[t]) == "SOFA_MODERN") sofa = t;
  ASSERT_GE(sofa, 0);
  ReferenceCountedPointer<ModelPreview> preview(new ModelPreview());
  preview->setOwner(scene.get());
  preview->setObject(sofa);
  ASSERT_EQ(preview->getModel()->getGroup()->getChildCount(), 1) << "the sofa's model did not load";
  EXPECT_EQ(preview->getModel()->getModelId(), 153);
  const float size = std::sqrt(64.0f * 64 + 28 * 28), mean = (34 + 64 + 28) / 3.0f;
  EXPECT_NEAR(preview->getDistance(), size * (3 - 0.02f * (size - mean)), 1e-2f);
}

// The amount cards ask their question or say their message above the amount: a purchase,
// a sale, a floor or a wallpaper in build mode, the home upgrade (its question, or the
// refusal when the money is short) and a shift's pay, in every language. The upgrade's row
// is its price, never a refusal.
TEST_F(GameWidgets, TheAmountCardsShowTheirBodyAboveTheirCaptionAndAmount) {
  struct Texts : testsupport::NullGraphics {
    std::vector<std::string> drawn;
    void drawString(midp::String* s, int32_t, int32_t, int32_t, int32_t) override {
      if (s) drawn.push_back(s->toUtf8());
    }
    // No clip: the scene has no canvas, so its cards stand about (0, 0).
    int32_t getClipX() override { return -4096; }
    int32_t getClipY() override { return -4096; }
    int32_t getClipWidth() override { return 8192; }
    int32_t getClipHeight() override { return 8192; }
    // Everything drawn, one text after the other.
    std::string all() const {
      std::string out;
      for (const std::string& t : drawn) out += t + " ";
      return out;
    }
  };
  // A piece of the game's own for sale, bought into the new game's home.
  int32_t type = -1;
  for (int32_t t = 0; t < zw()->getObjectTypeCount() && type < 0; ++t)
    if (zw()->getObjectPrice(t) > 0 && zw()->getObjectSellValue(t) > 0 && (zw()->getObjectFlags(t) & 4) &&
        zw()->getObjectPack(t) == -1)
      type = t;
  ASSERT_GE(type, 0);
  zw()->resetForNewGame();
  const int32_t x = ZibWorld::tileCenterX(4), y = ZibWorld::tileCenterY(4);
  const int32_t slot = zw()->buyObject(type, x, y, 0);
  ASSERT_GE(slot, 0);
  ReferenceCountedPointer<MapObject> piece(new MapObject(engine.get()));
  piece->init(type, x, 0, y, 0, slot);
  zs()->setMilestone(16);  // the first upgrade offered, for 1000
  zs()->setCareer(0, 0);
  game->initSharedMenus();
  auto page = [this](int32_t p) {
    game->setState(SceneGame::STATE_MENU_PAGE);
    game->setMenuPage(p);
  };
  const struct {
    const char* card;
    std::function<void()> open;
    int32_t body, caption;
  } cards[] = {
      {"buy", [&] { game->setBuildSelection(type), page(5); }, 2867, 2810},
      {"sell", [&] { page(1), game->setCameraFocus(piece.get()), game->onMenuCommand(2410); }, 2868, 2811},
      {"floor", [&] { page(19); }, 3109, 2810},
      {"wallpaper", [&] { page(20); }, 3150, 2810},
      {"upgrade", [&] { zs()->addMoney(1000 - zs()->getMoney()), game->upgradeHomeRequest(); }, 2887, 2891},
      {"upgrade short of money", [&] { zs()->addMoney(999 - zs()->getMoney()), game->upgradeHomeRequest(); }, 2888,
       2891},
      {"shift pay", [&] { game->setState(SceneGame::STATE_SHIFT_PAY); }, 2805, 2747},
  };
  midp::TextManager* tm = engine->getTextManager();
  // The cards' texts (style 3) as plain text drawing, seen by the graphics.
  tm->setFont(3, new midp::FontStyle(nullptr));
  auto text = [tm](int32_t id) {
    std::string t = tm->getString(id)->toUtf8();
    std::replace(t.begin(), t.end(), '|', ' ');
    return t;
  };
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    for (const auto& c : cards) {
      SCOPED_TRACE(std::string(c.card) + " in " + tm->getLanguageCode()->toUtf8());
      c.open();
      game->getDialogPanel()->update(501);  // past the pop-in
      ReferenceCountedPointer<Texts> g(new Texts());
      game->paint(g.get());
      const std::string drawn = g->all();
      const size_t body = drawn.find(text(c.body)), caption = drawn.find(text(c.caption));
      EXPECT_NE(body, std::string::npos) << drawn;
      EXPECT_NE(caption, std::string::npos) << drawn;
      EXPECT_LT(body, caption) << "the body comes before the amount's row: " << drawn;
      EXPECT_EQ(drawn.find(text(2869)), std::string::npos) << "the full home's refusal: " << drawn;
    }
  }
}

}  // namespace gamewidgetstest
