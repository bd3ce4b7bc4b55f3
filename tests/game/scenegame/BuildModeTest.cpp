// Build mode on the bundle's data: a purchase into a full home and a save that fails take
// nothing and leave nothing half done; the in-game menu's pages in the home (catalogue
// choices, selling, moving, turning, repainting, the upgrade) and the media menu.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bridges/MTXStoreManager.h"
#include "bridges/MediaPicker.h"
#include "bridges/QZSpywareManager.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/ModelManager.h"
#include "game/life/LifeTestSupport.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/UiRenderer.h"
#include "game/world/Room.h"
#include "game/world/WorldNames.h"
#include "host/foundation/Directories.h"
#include "platform/Files.h"
#include "platform/engine/AppWorldServices.h"
#include "runtime/ScreenAdapter.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using lifetest::GameSceneTest;

class BuildModeTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    // The screen is process-wide: every test starts on the phone's own (scale 1), whatever
    // screen a test run before it in this process left behind.
    midp::ScreenAdapter::setMainScreen(1.0f, 0);
    midp::ScreenAdapter::create(320, 480);
    world.resetForNewGame();
    game->setGameState(SceneGame::STATE_PLAY);
  }
  // A catalogue object the scene can place that costs something and no more than the money.
  int32_t affordableType() const {
    for (int32_t t = 0; t < world.getObjectTypeCount(); ++t) {
      const int32_t price = world.getObjectPrice(t);
      if (price > 0 && price <= state->getMoney() && !(world.getObjectFlags(t) & MapObject::DEF_PERSON) &&
          (world.getObjectFlags(t) & MapObject::DEF_PLAIN))
        return t;
    }
    return -1;
  }
};

TEST_F(BuildModeTest, BuyingIntoAFullHomeTakesNoMoneyAndSaysSo) {
  const int32_t type = affordableType();
  ASSERT_GE(type, 0);
  MapObject* marker = place(type, 4, 4);
  game->setCameraFocus(marker);
  game->setBuildSelection(type);
  // Every slot of the home taken.
  while (world.buyObject(type, 0, 0, 0) >= 0) {
  }
  const int32_t money = state->getMoney();
  const int32_t objects = game->getMapObjects()->size();
  EXPECT_FALSE(game->buyObjectAtMarker());
  EXPECT_EQ(state->getMoney(), money);
  EXPECT_EQ(game->getMapObjects()->size(), objects);
  ASSERT_FALSE(game->getRequests().empty());
  const SceneGame::Request& last = game->getRequests().back();
  EXPECT_EQ(last.what, "message");
  EXPECT_EQ(last.a, 2869);
  EXPECT_EQ(last.b, 2886);

  // With a slot free the same purchase goes through and is paid for once.
  world.sellObject(7);
  EXPECT_TRUE(game->buyObjectAtMarker());
  EXPECT_EQ(state->getMoney(), money - world.getObjectPrice(type));
  MapObject* bought = game->getCameraFocus();
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->getType(), type);
  EXPECT_EQ(bought->getSlot(), 7);
}

TEST_F(BuildModeTest, SaveAndQuitStaysInTheGameWhenTheSaveFails) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  std::filesystem::create_directories(host::documentsDirectory());
  std::vector<std::string> alerts;
  midp::ResetSaveFailedAlertForTesting();
  midp::SetSaveFailedAlertPresenter(
      [&](const std::string& title, const std::string&, const std::string&) { alerts.push_back(title); });
  app.selectSlot(0);
  {
    testsupport::FileSizeLimit cap(0);
    EXPECT_FALSE(game->saveAndQuit());
  }
  EXPECT_EQ(alerts, (std::vector<std::string>{"Save Failed"}));
  EXPECT_EQ(game->getGameState(), SceneGame::STATE_PLAY);
  EXPECT_EQ(game->getNextScene(), 0);
  // Saved, it leaves for the main menu.
  EXPECT_TRUE(game->saveAndQuit());
  EXPECT_EQ(game->getNextScene(), 1);
  EXPECT_TRUE(std::filesystem::exists(host::documentsDirectory() + std::string("/vroxdat0")));
  midp::SetSaveFailedAlertPresenter(nullptr);
  host::setDirectoryRoots(previous);
}

// The in-game menu over the home's map, driven by its key events and taps.
class BuildPagesTest : public BuildModeTest {
 protected:
  void SetUp() override {
    BuildModeTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(world.prepareWorldHouse(0));
    world.setViewport(0, 0, 480, 320);
    aim(world.getLimitCentreX(), world.getLimitCentreY(), 400);
    game->setState(SceneGame::STATE_MENU_PAGE);
    game->setMenuPage(13);
  }
  void aim(float x, float z, float distance) {
    world.setCameraTargetX(x);
    world.setCameraTargetY(0);
    world.setCameraTargetZ(z);
    world.setCameraPitch(60);
    world.setCameraYaw(0);
    world.setCameraDistance(distance);
    world.updateCameraTransform();
  }
  void key(int32_t bits) {
    midp::array<int32_t> a(3);
    a[0] = bits, a[1] = 0, a[2] = -1;
    game->handleEvent(Scene::EVENT_KEY, a);
  }
  void select(int32_t item) {
    midp::array<int32_t> a(3);
    a[0] = Scene::KEY_LIST_SELECTION, a[1] = 0, a[2] = item;
    game->handleEvent(Scene::EVENT_KEY, a);
  }
  // On a pattern page: a pattern chosen from the list, OK, and yes to its price.
  void choosePattern(int32_t page, int32_t index) {
    game->setMenuPage(page);
    select(index);
    key(32);
    key(32);
  }
  int32_t countOfType(int32_t type) const {
    int32_t n = 0;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) n += game->getMapObjects()->elementAt(i)->getType() == type;
    return n;
  }
  // The first piece of the home's furniture (what page 1 lets the player pick) for which
  // the build wheel offers a command, other than the one given.
  MapObject* homeObjectWith(int32_t command, MapObject* besides = nullptr) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o != besides && offers(o, command)) return o;
    }
    return nullptr;
  }
  // Whether the build wheel of a piece of the home's furniture offers a command.
  bool offers(MapObject* o, int32_t command) {
    if (o->getSlot() < 0 || !o->hasDefFlag(4) || world.getSlotType(o->getSlot()) != o->getType()) return false;
    midp::array<int32_t> list(10);
    o->buildEditMenu(list);
    for (int32_t k = 0; k < list[0]; ++k)
      if (list[5 + k] == command) return true;
    return false;
  }
  // A tap on a piece (after a paint, whose culling marks what a tap can pick): the event's
  // data at the screen point of its attach point, and whether the scene picks it there.
  bool tapPointOf(MapObject* o, midp::array<int32_t>& tap) {
    int32_t p[3];
    o->getAttachPoint(p, 0);
    midp::array<int32_t> at(3);
    world.worldToScreen(at, p[0], p[1], p[2]);
    tap[0] = 0, tap[1] = at[0], tap[2] = at[1];
    return game->pickObjectAt(at[0], at[1], world.getNearestRoomDistance(at[0], at[1])) == o;
  }
  // A catalogue row of the kind asked for: locked, unlocked but dearer than the money, or
  // affordable; the category is chosen with it.
  enum Kind { LOCKED, EXPENSIVE, AFFORDABLE };
  int32_t catalogueRow(Kind kind) {
    for (int32_t c = 0; c < world.getCatalogueTabCount(); ++c)
      for (int32_t n = 0; n < world.countCatalogueObjects(c); ++n) {
        const int32_t t = world.getCatalogueObjectAt(n, c);
        const bool unlocked = world.isObjectUnlocked(t), dear = world.getObjectPrice(t) > state->getMoney();
        if ((kind == LOCKED && !unlocked) || (kind == EXPENSIVE && unlocked && dear) ||
            (kind == AFFORDABLE && unlocked && !dear)) {
          game->setBuyCategory(c);
          return n;
        }
      }
    return -1;
  }
};

TEST_F(BuildPagesTest, LockedDearOrPlacelessObjectsShowTheirMessageAndComeBackToTheSameListPlace) {
  ListWidget* list = game->getList(ListWidget::BUY_CATALOGUE);
  ASSERT_NE(list, nullptr);
  struct Case {
    Kind kind;
    bool blockEveryTile;
    int32_t page;
  };
  for (Case c : {Case{LOCKED, false, 8}, Case{EXPENSIVE, false, 7}, Case{AFFORDABLE, true, 3}}) {
    SCOPED_TRACE(c.page);
    const int32_t row = catalogueRow(c.kind);
    ASSERT_GE(row, 0) << "the catalogue offers no such object";
    key(0x20000);
    ASSERT_EQ(game->getMenuPage(), 14);
    game->setMenuPage(2);
    list->open(0, 0, 300, 200, true);
    list->setSelection(row);
    if (c.blockEveryTile) world.setTileFlags(-64, -64, 128, 128, 0xFFFF, ZibWorld::TILE_BLOCKED);
    const int32_t money = state->getMoney();
    game->chooseCatalogueObject(row);
    EXPECT_EQ(game->getMenuPage(), c.page);
    EXPECT_EQ(countOfType(MapObject::TYPE_MARKER), 0);
    key(4);
    EXPECT_EQ(game->getMenuPage(), 2);
    EXPECT_EQ(list->getSelectedIndex(), row);
    EXPECT_EQ(state->getMoney(), money);
    key(2);
    EXPECT_EQ(game->getMenuPage(), 14);
    key(2);
    EXPECT_EQ(game->getMenuPage(), 13);
  }
}

TEST_F(BuildPagesTest, ABoughtObjectStandsAtItsMarkerAndThePageReturnsToTheCatalogue) {
  const int32_t row = catalogueRow(AFFORDABLE);
  ASSERT_GE(row, 0);
  game->setMenuPage(2);
  game->chooseCatalogueObject(row);
  ASSERT_EQ(game->getMenuPage(), 4);
  const int32_t type = game->getBuildSelection();
  MapObject* marker = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !marker; ++i)
    if (game->getMapObjects()->elementAt(i)->getType() == MapObject::TYPE_MARKER) marker = game->getMapObjects()->elementAt(i);
  ASSERT_NE(marker, nullptr);
  const int32_t x = marker->getX(), y = marker->getY(), facing = marker->getFacing();
  game->chooseMarker(marker);
  ASSERT_EQ(game->getMenuPage(), 5);
  key(64);  // no: back to the markers
  EXPECT_EQ(game->getMenuPage(), 4);
  game->chooseMarker(marker);
  const int32_t money = state->getMoney();
  key(32);
  EXPECT_EQ(game->getMenuPage(), 6);
  EXPECT_EQ(state->getMoney(), money - world.getObjectPrice(type));
  EXPECT_EQ(countOfType(MapObject::TYPE_MARKER), 0);
  MapObject* bought = game->getCameraFocus();
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->getType(), type);
  EXPECT_EQ(bought->getX(), x);
  EXPECT_EQ(bought->getY(), y);
  EXPECT_EQ(world.getSlotType(bought->getSlot()), type);
  EXPECT_EQ(world.getSlotFacing(bought->getSlot()), facing);
  EXPECT_EQ(countOfType(MapObject::TYPE_EFFECT_MONEY), 1);
  game->update(1501);
  EXPECT_EQ(game->getMenuPage(), 2);
}

TEST_F(BuildPagesTest, SellingPaysAndTakesEveryQueuedActionOnTheObject) {
  MapObject* sold = homeObjectWith(2410);
  ASSERT_NE(sold, nullptr);
  midp::ReferenceCountedPointer<MapObject> held(sold);
  const int32_t slot = sold->getSlot(), value = world.getObjectSellValue(sold->getType());
  MapObject* other = homeObjectWith(2412, sold);
  ASSERT_NE(other, nullptr);
  game->queueAction(40, other, 0, 0);
  game->queueAction(41, sold, 0, 0);
  game->queueAction(42, sold, 0, 0);
  game->setMenuPage(1);
  game->setCameraFocus(sold);
  game->openActionMenu(sold);
  ASSERT_TRUE(game->isActionMenuOpen());
  game->onMenuCommand(2410);
  EXPECT_FALSE(game->isActionMenuOpen());
  ASSERT_EQ(game->getMenuPage(), 9);
  const int32_t money = state->getMoney();
  key(32);
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_EQ(state->getMoney(), money + value);
  EXPECT_EQ(world.getSlotType(slot), -1);
  EXPECT_FALSE(game->isQueuedTarget(sold));
  EXPECT_EQ(game->getQueueCount(), 1);
  EXPECT_EQ(game->getQueuedTarget(0), other);
  EXPECT_EQ(game->getMapObjects()->indexOf(sold, 0), -1);
  EXPECT_EQ(countOfType(MapObject::TYPE_EFFECT_MONEY), 1);
}

TEST_F(BuildPagesTest, AMoveKeepsTheSlotAndBackingOutPutsTheObjectBack) {
  MapObject* moved = homeObjectWith(2411);
  ASSERT_NE(moved, nullptr);
  const int32_t slot = moved->getSlot(), x = moved->getX(), y = moved->getY(), facing = moved->getFacing();
  game->setMenuPage(1);
  game->setCameraFocus(moved);
  game->onMenuCommand(2411);
  ASSERT_EQ(game->getMenuPage(), 12);
  EXPECT_TRUE(moved->isHidden());
  EXPECT_FALSE(moved->isOnMap());
  EXPECT_GT(countOfType(MapObject::TYPE_MARKER), 0);
  key(0x80000);  // back: it stands where it stood
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_FALSE(moved->isHidden());
  EXPECT_TRUE(moved->isOnMap());
  EXPECT_EQ(countOfType(MapObject::TYPE_MARKER), 0);
  EXPECT_EQ(moved->getX(), x);
  EXPECT_EQ(moved->getY(), y);
  EXPECT_EQ(moved->getFacing(), facing);
  EXPECT_EQ(world.getSlotX(slot), ZibWorld::toTileX(x));

  game->setCameraFocus(moved);
  game->onMenuCommand(2411);
  MapObject* target = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !target; ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->getType() == MapObject::TYPE_MARKER && (o->getX() != x || o->getY() != y)) target = o;
  }
  ASSERT_NE(target, nullptr);
  const int32_t tx = target->getX(), ty = target->getY();
  game->chooseMarker(target);
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_EQ(moved->getSlot(), slot);
  EXPECT_EQ(moved->getX(), tx);
  EXPECT_EQ(moved->getY(), ty);
  EXPECT_EQ(world.getSlotX(slot), ZibWorld::toTileX(tx));
  EXPECT_EQ(world.getSlotY(slot), ZibWorld::toTileY(ty));
  EXPECT_EQ(world.getSlotType(slot), moved->getType());
  EXPECT_EQ(countOfType(MapObject::TYPE_MARKER), 0);

  // Turning stores the new facing in the same slot.
  MapObject* turned = homeObjectWith(2412);
  ASSERT_NE(turned, nullptr);
  const int32_t before = turned->getFacing();
  game->setCameraFocus(turned);
  game->onMenuCommand(2412);
  EXPECT_NE(turned->getFacing(), before);
  EXPECT_EQ(world.getSlotFacing(turned->getSlot()), turned->getFacing());
}

// Moving a piece keeps the way it was turned wherever the new place allows that facing and
// the outline tapped is the piece's own; elsewhere it takes the facing offered there.
TEST_F(BuildPagesTest, AMovedPieceKeepsItsTurnWhereTheNewPlaceAllowsIt) {
  enum Pick { OWN_MARKER, OWN_OUTLINE_DUMMY, FACING_NOT_ALLOWED };
  struct Case {
    const char* what;
    bool square;  // the piece's footprint
    Pick pick;
    bool keeps;
  } cases[] = {
      {"square piece, its marker", true, OWN_MARKER, true},
      {"long piece, its marker", false, OWN_MARKER, true},
      {"long piece, a footprint of its own outline", false, OWN_OUTLINE_DUMMY, true},
      {"long piece, a place where only the other outline fits", false, FACING_NOT_ALLOWED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A piece of that shape, turned away from where it stood, and a place of that kind for it.
    MapObject* piece = nullptr;
    MapObject* picked = nullptr;
    int32_t own = -1;
    for (int32_t p = 0; p < game->getMapObjects()->size() && !picked; ++p) {
      piece = game->getMapObjects()->elementAt(p);
      const bool square = world.getObjectWidth(piece->getType()) == world.getObjectDepth(piece->getType());
      if (square != c.square || !offers(piece, 2411) || !offers(piece, 2412)) continue;
      game->setMenuPage(1);
      game->setCameraFocus(piece);
      game->onMenuCommand(2412);
      own = piece->getFacing();
      game->setCameraFocus(piece);
      game->onMenuCommand(2411);
      ASSERT_EQ(game->getMenuPage(), 12);
      for (int32_t i = 0; i < game->getMapObjects()->size() && !picked; ++i) {
        MapObject* o = game->getMapObjects()->elementAt(i);
        MapObject* m = o->getType() == MapObject::TYPE_MARKER_DUMMY ? o->getParent() : o;
        if (!m || m->getType() != MapObject::TYPE_MARKER || o->getFacing() == own) continue;
        if (m->getX() == piece->getX() && m->getY() == piece->getY()) continue;
        const bool allowed = world.getFreeFacings(piece->getType(), m->getTileX(), m->getTileY()) & (1 << own);
        const bool dummy = o != m, sameOutline = (o->getFacing() & 1) == (own & 1);
        switch (c.pick) {
          case OWN_MARKER: picked = !dummy && allowed ? o : nullptr; break;
          case OWN_OUTLINE_DUMMY: picked = dummy && sameOutline && allowed ? o : nullptr; break;
          case FACING_NOT_ALLOWED: picked = !allowed ? o : nullptr; break;
        }
      }
      if (!picked) key(0x80000);  // back out of the move
    }
    ASSERT_NE(picked, nullptr) << "no such place in the sample home";
    const int32_t slot = piece->getSlot();
    const int32_t offered = picked->getFacing();
    game->chooseMarker(picked);
    EXPECT_EQ(game->getMenuPage(), 1);
    EXPECT_EQ(piece->getFacing(), c.keeps ? own : offered);
    EXPECT_EQ(world.getSlotFacing(slot), piece->getFacing());
  }
}

TEST_F(BuildPagesTest, TheRoomUnderTheFingerIsChosenAtEveryScale) {
  // The camera looks at another room, so that the tapped room lies away from the screen's
  // centre, where logical points and device pixels differ at scale 2.
  Room* room = world.getRoom(0);
  Room* other = world.getRoom(1);
  ASSERT_NE(room, nullptr);
  ASSERT_NE(other, nullptr);
  const int32_t tileX = room->getX() + room->getWidth() / 2, tileY = room->getY() + room->getHeight() / 2;
  aim(static_cast<float>(ZibWorld::tileCenterX(other->getX() + other->getWidth() / 2)) / 65536.0f,
      static_cast<float>(ZibWorld::tileCenterY(other->getY() + other->getHeight() / 2)) / 65536.0f, 700);
  // At screen scale 4 the adapter's own scale is 0.75: logical points and device pixels
  // part everywhere but at the centre.
  for (float scale : {1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE(scale);
    const int32_t fw = static_cast<int32_t>(480 * scale), fh = static_cast<int32_t>(320 * scale);
    midp::ScreenAdapter::setMainScreen(scale, 0);
    midp::ScreenAdapter* screen = midp::ScreenAdapter::create(fh, fw);
    app.sizeChanged(480, 320);
    world.setViewport(0, 0, fw, fh);
    world.updateCameraTransform();
    // The floor tile's centre as the finger sees it: device pixels, then logical points.
    midp::array<int32_t> at(3);
    world.worldToScreen(at, ZibWorld::tileCenterX(tileX), 0, ZibWorld::tileCenterY(tileY));
    ASSERT_TRUE(at[0] > 0 && at[0] < fw && at[1] > 0 && at[1] < fh) << at[0] << "," << at[1];
    int32_t x = at[0], y = at[1];
    screen->deviceToLogical(x, y);
    game->setMenuPage(15);
    midp::array<int32_t> tap(3);
    tap[0] = 0, tap[1] = x, tap[2] = y;
    game->onMenuMapInput(Scene::EVENT_TAP, tap);
    EXPECT_EQ(game->getMenuPage(), 16);
    EXPECT_EQ(game->getDecorationRoom(), 0);
    EXPECT_EQ(game->getDecorationRoomPattern(), room->getFloor());
  }
  midp::ScreenAdapter::setMainScreen(1.0f, 0);
  midp::ScreenAdapter::create(320, 480);
}

TEST_F(BuildPagesTest, AFloorPreviewIsUndoneOnNoAndOnlyANewPatternCosts) {
  ASSERT_GE(world.getOwnedFloorCount(), 2);
  Room* room = world.getRoom(0);
  ASSERT_NE(room, nullptr);
  const int32_t old = room->getFloor(), oldIndex = world.findOwnedFloor(old);
  const int32_t otherIndex = oldIndex == 0 ? 1 : 0, other = world.getOwnedFloorAt(otherIndex);
  // The room chosen as the decoration tap would choose it.
  game->setMenuPage(15);
  int32_t device[2];
  {
    midp::array<int32_t> at(3);
    world.worldToScreen(at, ZibWorld::tileCenterX(room->getX() + room->getWidth() / 2), 0,
                        ZibWorld::tileCenterY(room->getY() + room->getHeight() / 2));
    device[0] = at[0], device[1] = at[1];
  }
  ASSERT_TRUE(game->chooseDecorationRoom(device[0], device[1]));
  ASSERT_EQ(game->getMenuPage(), 16);
  ASSERT_EQ(game->getDecorationRoom(), 0);
  EXPECT_EQ(game->getBuildSelection(), old);  // the list marks the room's pattern in use
  const int32_t money = state->getMoney();

  select(otherIndex);
  EXPECT_EQ(room->getFloor(), other);
  EXPECT_EQ(world.getHomeRoomFloor(0), old);  // previewed, not stored
  key(32);
  ASSERT_EQ(game->getMenuPage(), 19);
  key(64);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(room->getFloor(), old);
  EXPECT_EQ(state->getMoney(), money);

  // The earlier pattern chosen again costs nothing and asks nothing.
  game->setMenuPage(16);
  select(otherIndex);
  select(oldIndex);
  key(32);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(state->getMoney(), money);

  // Under 50 money the confirm is a message and nothing is stored.
  state->addMoney(-(money - 10));
  game->setMenuPage(16);
  select(otherIndex);
  key(32);
  EXPECT_EQ(game->getMenuPage(), 21);
  key(4);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(room->getFloor(), old);
  EXPECT_EQ(world.getHomeRoomFloor(0), old);
  EXPECT_EQ(state->getMoney(), 10);

  // With the money, yes stores it and takes 50.
  state->addMoney(90);
  choosePattern(16, otherIndex);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(world.getHomeRoomFloor(0), other);
  EXPECT_EQ(room->getFloor(), other);
  EXPECT_EQ(state->getMoney(), 50);
  EXPECT_EQ(countOfType(MapObject::TYPE_EFFECT_MONEY), 1);
}

// What the main page draws, by sprite: the frame's first sprite and the upgrade button's face.
struct SpriteLog : UiRenderer::Recorder {
  std::vector<std::pair<int32_t, float>> sprites;
  void sprite(int32_t id, float x, float, float, float, float) override { sprites.push_back({id, x}); }
  void rendered() override {}
  bool has(int32_t id) const {
    for (const auto& s : sprites)
      if (s.first == id) return true;
    return false;
  }
};

// Walls as the floor: the preview is undone on no and on the money message, yes stores
// it and takes 50. The room is chosen by a tap on one of its walls.
TEST_F(BuildPagesTest, AWallPreviewIsUndoneOnNoAndYesStoresItForFifty) {
  ASSERT_GE(world.getOwnedWallCount(), 2);
  Room* room = world.getRoom(0);
  ASSERT_NE(room, nullptr);
  // A point on one of room 0's standing walls, in front of what lies behind it.
  int32_t tapX = -1, tapY = -1;
  midp::array<int32_t> ground(4);
  for (int32_t y = 4; y < 320 && tapX < 0; y += 6)
    for (int32_t x = 4; x < 480 && tapX < 0; x += 6) {
      const int32_t wall = world.getNearestRoomDistance(x, y);
      world.screenToGround(ground, x, y);
      if (wall > 0 && ground[3] >= wall && world.getNearestRoom(x, y) == 0) tapX = x, tapY = y;
    }
  ASSERT_GE(tapX, 0) << "no wall of room 0 in view";
  const int32_t old = room->getWall(), oldIndex = world.findOwnedWall(old);
  const int32_t otherIndex = oldIndex == 0 ? 1 : 0, other = world.getOwnedWallAt(otherIndex);
  game->setMenuPage(15);
  midp::array<int32_t> tap(3);
  tap[0] = 0, tap[1] = tapX, tap[2] = tapY;
  game->onMenuMapInput(Scene::EVENT_TAP, tap);
  ASSERT_EQ(game->getMenuPage(), 17);
  ASSERT_EQ(game->getDecorationRoom(), 0);
  EXPECT_EQ(game->getDecorationRoomPattern(), old);
  ListWidget* list = game->getList(ListWidget::WALL_PATTERNS);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->getSelectedIndex(), oldIndex);

  state->addMoney(60 - state->getMoney());
  select(otherIndex);
  EXPECT_EQ(room->getWall(), other);
  EXPECT_EQ(world.getHomeRoomWall(0), old);
  key(32);
  ASSERT_EQ(game->getMenuPage(), 20);
  key(64);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(room->getWall(), old);

  // Yes: stored, paid, and the price shown where the wall was tapped.
  choosePattern(17, otherIndex);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(world.getHomeRoomWall(0), other);
  EXPECT_EQ(room->getWall(), other);
  EXPECT_EQ(state->getMoney(), 10);
  EXPECT_EQ(countOfType(MapObject::TYPE_EFFECT_MONEY), 1);

  // Now under 50: the confirm is the money message, and OK puts the stored wall back.
  game->setMenuPage(17);
  EXPECT_EQ(game->getDecorationRoomPattern(), other);
  select(oldIndex);
  key(32);
  EXPECT_EQ(game->getMenuPage(), 22);
  key(4);
  EXPECT_EQ(game->getMenuPage(), 15);
  EXPECT_EQ(room->getWall(), other);
  EXPECT_EQ(world.getHomeRoomWall(0), other);
  EXPECT_EQ(state->getMoney(), 10);
}

// Page 1 as the player uses it: a tap on a piece of furniture opens its build wheel; the
// wheel's turn stores the next facing, its move goes to a footprint marker and, where that
// marker turns the piece, takes the marker's facing.
TEST_F(BuildPagesTest, ATapOpensTheBuildWheelWhoseTurnAndMoveChangeTheSlot) {
  key(0x10000);
  ASSERT_EQ(game->getMenuPage(), 1);
  game->paint(nullptr);  // the view's culling marks what a tap can pick
  // A piece that turns and moves and that a tap on its pick point picks.
  midp::array<int32_t> tap(3);
  auto aimAt = [&](MapObject* o) { return tapPointOf(o, tap); };
  MapObject* piece = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !piece; ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (offers(o, 2412) && offers(o, 2411) && aimAt(o)) piece = o;
  }
  ASSERT_NE(piece, nullptr) << "no turnable piece of furniture in view";
  const int32_t slot = piece->getSlot(), facing = piece->getFacing();
  // The wheel's item for a command, chosen as the wheel chooses it.
  auto choose = [&](int32_t command) {
    ASSERT_TRUE(aimAt(piece));
    game->handleEvent(Scene::EVENT_TAP, tap);
    ASSERT_TRUE(game->isActionMenuOpen());
    ASSERT_EQ(game->getCameraFocus(), piece);
    const midp::array<int32_t>& labels = game->getActionLabels();
    int32_t item = -1;
    for (int32_t k = 0; k < labels[0]; ++k)
      if (labels[5 + k] == command) item = k;
    ASSERT_GE(item, 0) << command;
    const_cast<midp::array<int32_t>&>(labels)[2] = item;
    key(8);
    EXPECT_FALSE(game->isActionMenuOpen());
    // The wheel lets go of its piece: the camera is free for pans and the zoom again.
    EXPECT_EQ(game->getCameraFocus(), nullptr);
    EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
  };

  choose(2412);
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_NE(piece->getFacing(), facing);
  EXPECT_EQ(world.getSlotFacing(slot), piece->getFacing());

  choose(2411);
  ASSERT_EQ(game->getMenuPage(), 12);
  // A marker (or a footprint marker) of another tile where the piece's own facing does not
  // fit, so that the move turns it.
  MapObject* dummy = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !dummy; ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    MapObject* m = o->getType() == MapObject::TYPE_MARKER_DUMMY ? o->getParent() : o;
    if (!m || m->getType() != MapObject::TYPE_MARKER || (m->getX() == piece->getX() && m->getY() == piece->getY()))
      continue;
    if (!(world.getFreeFacings(piece->getType(), m->getTileX(), m->getTileY()) & (1 << piece->getFacing()))) dummy = o;
  }
  ASSERT_NE(dummy, nullptr);
  MapObject* marker = dummy->getType() == MapObject::TYPE_MARKER_DUMMY ? dummy->getParent() : dummy;
  const int32_t x = marker->getX(), y = marker->getY(), newFacing = dummy->getFacing();
  game->chooseMarker(dummy);
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_EQ(game->getChosenObject(), nullptr);
  EXPECT_EQ(countOfType(MapObject::TYPE_MARKER_DUMMY), 0);
  EXPECT_EQ(piece->getX(), x);
  EXPECT_EQ(piece->getY(), y);
  EXPECT_EQ(piece->getFacing(), newFacing);
  EXPECT_TRUE(piece->isOnMap());
  EXPECT_FALSE(piece->isHidden());
  EXPECT_EQ(piece->getSlot(), slot);
  EXPECT_EQ(world.getSlotX(slot), ZibWorld::toTileX(x));
  EXPECT_EQ(world.getSlotY(slot), ZibWorld::toTileY(y));
  EXPECT_EQ(world.getSlotFacing(slot), newFacing);
}

// The bundle's content packs installed as the game installs them at start-up: their
// pieces come first in build mode's catalogue and are bought, used and sold as the
// game's own are.
// The packs are the test's own handlers' (the home's Caches and the bundle's baked packs),
// not the process's: the tests after it start with no pack installed.
class PackPiecesTest : public BuildPagesTest {
 protected:
  void SetUp() override {
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
    std::filesystem::create_directories(host::cachesDirectory());
    packs = std::make_unique<midp::DLCHandler>(false, host::cachesDirectory());
    baked = std::make_unique<midp::DLCHandler>(true, (std::filesystem::path(ZIBS_SAMPLE_BUNDLE) / "baked_dlc").string());
    packs->setFallback(baked.get());
    services = std::make_unique<AppWorldServices>(packs.get());
    world.setServices(services.get());  // the packs' objects join the catalogue
    midp::ModelManager::getInstance()->setPackSource(packs.get());
    BuildPagesTest::SetUp();
    if (HasFatalFailure()) return;
    packs->attach(app.getTextManager(), state.get(), &world);
    baked->attach(app.getTextManager(), state.get(), &world);
    packs->autoInstallPacks();
  }
  void TearDown() override {
    BuildPagesTest::TearDown();
    midp::ModelManager::getInstance()->setPackSource(nullptr);
    midp::ModelManager::getInstance()->releaseResources();  // its tables sized for the packs
    world.setServices(AppWorldServices::getInstance());
    host::setDirectoryRoots(previous);
  }
  testsupport::TempDir home;
  host::DirectoryRoots previous;
  std::unique_ptr<midp::DLCHandler> packs, baked;
  std::unique_ptr<AppWorldServices> services;
};

TEST_F(PackPiecesTest, APackSeatIsBoughtTappedForItsActionsAndSoldInBuildMode) {
  // The first seats of the catalogue are the packs'.
  constexpr int32_t kSeating = 0, kSell = -1, kSitDown = 156, kNap = 128;
  ASSERT_GT(world.countCatalogueObjects(kSeating), 1);
  state->addMoney(5000);
  for (int32_t hint = 0; hint < 64; ++hint) app.setHintShown(hint);  // no first-visit card over the wheel

  // Each bought at the first marker offered, then tapped in play: the garden bench to be
  // sold in build mode, then to be sat on; the deck chair to nap on.
  struct Use {
    int32_t card, action;
  } uses[] = {{0, kSell}, {0, kSitDown}, {1, kNap}};
  for (const Use& use : uses) {
    SCOPED_TRACE(testing::Message() << "card " << use.card << ", action " << use.action);
    const int32_t type = world.getCatalogueObjectAt(use.card, kSeating);
    ASSERT_GE(world.getObjectPack(type), 0) << "the bundle's packs are installed";
    const ObjectDef& def = world.getObjectDef(type);
    ASSERT_GT(def.actions.length, 0);
    game->setState(SceneGame::STATE_MENU_PAGE);
    game->setMenuPage(2);
    game->setBuyCategory(kSeating);
    game->chooseCatalogueObject(use.card);
    ASSERT_EQ(game->getMenuPage(), 4);
    ASSERT_EQ(game->getBuildSelection(), type);
    MapObject* marker = find(MapObject::TYPE_MARKER);
    ASSERT_NE(marker, nullptr);
    game->chooseMarker(marker);
    key(32);
    ASSERT_EQ(game->getMenuPage(), 6);
    midp::ReferenceCountedPointer<MapObject> seat(game->getCameraFocus());
    ASSERT_NE(seat.get(), nullptr);
    ASSERT_EQ(seat->getType(), type);
    const int32_t slot = seat->getSlot();
    ASSERT_GE(slot, 0);
    game->update(1501);

    // In play a tap on it opens its wheel with the pack's actions.
    game->setMenuPage(0);
    ASSERT_EQ(game->getGameState(), SceneGame::STATE_PLAY);
    midp::array<int32_t> tap(3);
    game->paint(nullptr);
    ASSERT_TRUE(tapPointOf(seat.get(), tap)) << "a tap in play does not pick the pack seat";
    game->handleEvent(Scene::EVENT_TAP, tap);
    ASSERT_TRUE(game->isActionMenuOpen());
    EXPECT_EQ(game->getCameraFocus(), seat.get());
    const midp::array<int32_t>& codes = game->getActionCodes();
    std::vector<int32_t> offered, packs;
    for (int32_t k = 0; k < codes[0]; ++k) offered.push_back(codes[5 + k]);
    for (int32_t k = 0; k < def.actions.length; ++k) packs.push_back(def.actions[k]);
    EXPECT_EQ(offered, packs) << "the wheel does not offer the pack's actions";
    if (use.action != kSell) {
      // Chosen, the action seats the player on it, or lays it down on it for a nap.
      const auto chosen = std::find(offered.begin(), offered.end(), use.action);
      ASSERT_NE(chosen, offered.end()) << "the seat does not offer the action";
      const_cast<midp::array<int32_t>&>(game->getActionLabels())[2] = static_cast<int32_t>(chosen - offered.begin());
      key(8);
      EXPECT_FALSE(game->isActionMenuOpen());
      MapObjectZib* player = game->getPlayerZib();
      ASSERT_NE(player, nullptr);
      auto there = [&] {
        return player->getSeat() == seat.get() &&
               (use.action == kNap ? player->isSleeping() : player->getPosture() == 1);
      };
      for (int32_t ms = 0; ms < 30000 && !there(); ms += 16) game->update(16);
      EXPECT_EQ(player->getSeat(), seat.get());
      EXPECT_TRUE(there()) << "posture " << player->getPosture() << ", action " << player->getCurrentAction();
      EXPECT_TRUE(seat->isInUse());
      continue;
    }
    game->closeActionMenuIfOpen();

    // In build mode's edit page a tap picks it, and its wheel sells it.
    game->setState(SceneGame::STATE_MENU_PAGE);
    game->setMenuPage(13);
    key(0x10000);
    ASSERT_EQ(game->getMenuPage(), 1);
    game->paint(nullptr);
    ASSERT_TRUE(tapPointOf(seat.get(), tap)) << "the edit page does not pick the pack seat";
    game->handleEvent(Scene::EVENT_TAP, tap);
    ASSERT_TRUE(game->isActionMenuOpen());
    const midp::array<int32_t>& labels = game->getActionLabels();
    int32_t sell = -1;
    for (int32_t k = 0; k < labels[0]; ++k)
      if (labels[5 + k] == 2410) sell = k;
    ASSERT_GE(sell, 0) << "the build wheel offers no sale";
    const_cast<midp::array<int32_t>&>(labels)[2] = sell;
    key(8);
    ASSERT_EQ(game->getMenuPage(), 9);
    const int32_t money = state->getMoney();
    key(32);
    EXPECT_EQ(game->getMenuPage(), 1);
    EXPECT_EQ(state->getMoney(), money + world.getObjectSellValue(type));
    EXPECT_EQ(world.getSlotType(slot), -1);
    EXPECT_EQ(game->getMapObjects()->indexOf(seat.get(), 0), -1);
  }
}

// Every piece under Seating, the packs' among the game's own, is a seat a person sits or
// lies on, and its wheel says so.
TEST_F(PackPiecesTest, EverySeatForSaleOffersAWayToSitOrLieOnIt) {
  constexpr int32_t kSeating = 0, kChair = 10, kSofa = 13, kWantSit = 0x100;
  const std::set<int32_t> seated = {128, 130, 154, 155, 156};  // nap, relax, sit on bed, sofa, chair
  int32_t packSeats = 0;
  for (int32_t n = 0; n < world.countCatalogueObjects(kSeating); ++n) {
    const int32_t type = world.getCatalogueObjectAt(n, kSeating);
    const ObjectDef& def = world.getObjectDef(type);
    SCOPED_TRACE(app.getTextManager()->getString(def.nameId)->toUtf8());
    if (world.getObjectPack(type) >= 0) ++packSeats;
    EXPECT_TRUE(def.kind == kChair || def.kind == kSofa) << "kind " << static_cast<int>(def.kind);
    bool sits = false;
    for (int32_t k = 0; k < def.actions.length; ++k) sits = sits || seated.count(def.actions[k]) > 0;
    EXPECT_TRUE(sits) << "no way to sit or lie on it";
    // A seat answers the want to sit: free will finds it, and it is offered only where a
    // person can step from its use point onto it.
    EXPECT_TRUE(def.satisfies & kWantSit) << "satisfies " << def.satisfies;
  }
  EXPECT_GE(packSeats, 2) << "the bundle's garden bench and deck chair";
}

// A seat's marker stands only where a person can step from the seat's use point, in the
// marker's facing, onto the seat: not with a wall between them, where it could be bought but
// never sat on. In the new home, where a seat has no such place, the catalogue says there is
// no room rather than showing markers nobody could use.
TEST_F(PackPiecesTest, ASeatIsOfferedOnlyWhereItsUsePointReachesIt) {
  constexpr int32_t kSeating = 0, kNoRoomPage = 3, kMarkerPage = 4;
  state->addMoney(50000);
  int32_t offeredSomewhere = 0, refused = 0;
  for (int32_t n = 0; n < world.countCatalogueObjects(kSeating); ++n) {
    const int32_t type = world.getCatalogueObjectAt(n, kSeating);
    SCOPED_TRACE(testing::Message() << "type " << type);
    game->setState(SceneGame::STATE_MENU_PAGE);
    game->setMenuPage(2);
    game->setBuyCategory(kSeating);
    game->chooseCatalogueObject(n);
    const int32_t page = game->getMenuPage();
    ASSERT_TRUE(page == kMarkerPage || page == kNoRoomPage) << "page " << page;
    if (page == kNoRoomPage) ++refused;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* m = game->getMapObjects()->elementAt(i);
      if (m->getType() != MapObject::TYPE_MARKER) continue;
      ++offeredSomewhere;
      midp::array<int32_t> step(2);
      const int32_t f = m->getFacing(), x = m->getTileX(), y = m->getTileY();
      world.getUsePointOffset(type, step, 0, f);
      const int32_t w = world.getObjectWidth(type), d = world.getObjectDepth(type);
      const int32_t rw = (f & 1) ? d : w, rd = (f & 1) ? w : d;
      const int32_t ux = x + step[0], uy = y + step[1];
      const int32_t sx = std::clamp(ux, x - rw + 1, x), sy = std::clamp(uy, y - rd + 1, y);  // the tile beside it
      EXPECT_TRUE(world.isTileWalkable(ux, uy) && world.canStep(ZibWorld::tileCenterX(ux), ZibWorld::tileCenterY(uy),
                                                                ZibWorld::tileCenterX(sx), ZibWorld::tileCenterY(sy)))
          << "a marker on " << x << "," << y << " facing " << f << " is used from " << ux << "," << uy;
    }
    game->removePlacementMarkers();
    game->updateMapObjects(16);
  }
  EXPECT_GT(offeredSomewhere, 0);
  EXPECT_GT(refused, 0) << "the new home has room for every seat";
}

// The wheel draws the camera to its piece, nearer and beside it, from a free camera and
// again from one still framing the last piece: the tilt and the turn stay as they were.
TEST_F(BuildPagesTest, TheBuildWheelFramesItsPieceWithoutTiltingOrTurningTheCamera) {
  game->setMenuPage(1);
  MapObject* first = homeObjectWith(2411);
  ASSERT_NE(first, nullptr);
  MapObject* second = homeObjectWith(2411, first);
  ASSERT_NE(second, nullptr);
  for (MapObject* piece : {first, second}) {
    SCOPED_TRACE(piece->getType());
    game->setCameraFocus(piece);
    game->openActionMenu(piece);
    ASSERT_TRUE(game->isActionMenuOpen());
    for (int32_t i = 0; i < 150; ++i) game->update(16);
    int32_t p[3];
    piece->getAttachPoint(p, 0);
    EXPECT_FLOAT_EQ(world.getCameraPitch(), 60.0f);
    EXPECT_FLOAT_EQ(world.getCameraYaw(), 0.0f);
    EXPECT_NEAR(world.getCameraDistance(), 300.0f, 1.0f);
    EXPECT_NEAR(world.getCameraTargetX(), static_cast<float>(p[0]) / 65536.0f + 33.0f, 1.0f);
    EXPECT_NEAR(world.getCameraTargetZ(), static_cast<float>(p[2]) / 65536.0f, 1.0f);
    game->onMenuCommand(2068);  // close: the camera goes back
  }
}

TEST_F(BuildPagesTest, TheMainPageShowsTheUpgradeOnlyWhenOfferedAndTheUpgradeRebuildsTheHome) {
  SpriteLog log;
  app.getUiRenderer()->setRecorder(&log);
  game->paint(nullptr);
  EXPECT_EQ(world.getHouseUpgradeCost(), 0);
  EXPECT_EQ(game->getMainPageWidth(), 320);
  EXPECT_TRUE(log.has(87));
  EXPECT_TRUE(log.has(317));
  EXPECT_FALSE(log.has(319));  // no upgrade button
  key(0x40000);                // and the request says it is not offered yet
  ASSERT_FALSE(game->getRequests().empty());
  EXPECT_EQ(game->getRequests().back().what, "message");
  EXPECT_EQ(game->getRequests().back().a, 2889);
  EXPECT_EQ(game->getRequests().back().b, 2396);

  state->setMilestone(16);
  state->addMoney(5000);
  // The camera's limits as the map's set-up leaves them: centred on the first home.
  world.setCameraBounds();
  ASSERT_FLOAT_EQ(world.getLimitCentreX(), 32.0f);
  ASSERT_FLOAT_EQ(world.getLimitCentreY(), -32.0f);
  game->setState(SceneGame::STATE_MENU_PAGE);
  game->setMenuPage(13);
  log.sprites.clear();
  game->paint(nullptr);
  app.getUiRenderer()->setRecorder(nullptr);
  EXPECT_EQ(game->getMainPageWidth(), 390);
  EXPECT_TRUE(log.has(319));
  const int32_t money = state->getMoney();
  key(0x40000);
  ASSERT_EQ(game->getMenuPage(), 10);
  game->clearRequests();
  key(32);
  EXPECT_EQ(state->getMoney(), money - 1000);
  EXPECT_EQ(world.getHomeLevel(), 1);
  EXPECT_EQ(game->getGameState(), SceneGame::STATE_PLAY);
  EXPECT_EQ(requestCount("transition"), 1);
  // The new home is built behind the closed bars and stands with its player; the camera's
  // limits are centred on its rooms, which reach further south.
  for (int32_t i = 0; i < 300 && game->isTransitionRunning(); ++i) game->update(16);
  EXPECT_FALSE(game->isTransitionRunning());
  EXPECT_NE(world.getRoom(3), nullptr) << "the rooms of the upgraded home";
  EXPECT_NE(game->getPlayerZib(), nullptr);
  EXPECT_GT(game->getMapObjects()->size(), 5);
  EXPECT_FLOAT_EQ(world.getLimitCentreX(), 32.0f);
  EXPECT_FLOAT_EQ(world.getLimitCentreY(), 32.0f);
}

// The main page's captions name where their buttons go, in both languages: the third one
// opens the room painting (a tap there picks a room for its floor or walls), so its caption
// must not read as the wheel's Sell (nor its hint tell of selling), and no two of the four
// captions are alike.
TEST_F(BuildPagesTest, TheMainPageCaptionsAndTheRoomPaintingHintNameTheirPages) {
  key(0x8000);
  ASSERT_EQ(game->getMenuPage(), 15);
  lifetest::forEachBundleLanguage(ZIBS_SAMPLE_BUNDLE, {"en", "fr"}, [](const char*, midp::TextManager& tm) {
    auto text = [&](int32_t id) { return tm.getString(id)->toUtf8(); };
    const std::string edit = text(2851), buy = text(2852), decorate = text(2850), upgrade = text(2853);
    EXPECT_NE(decorate, text(2410)) << "the room painting is named as the wheel's sell";
    // The hint of the room painting page does not tell the player to sell there either.
    std::string hint = text(SceneGame::getHintTexts(32).body), sell = text(2410);
    for (std::string* t : {&hint, &sell})
      std::transform(t->begin(), t->end(), t->begin(), [](unsigned char c) { return std::tolower(c); });
    EXPECT_EQ(hint.find(sell), std::string::npos) << hint;
    const std::vector<std::string> captions = {edit, buy, decorate, upgrade};
    for (size_t i = 0; i < captions.size(); ++i)
      for (size_t j = i + 1; j < captions.size(); ++j) EXPECT_NE(captions[i], captions[j]);
  });
}

// A tapped category blinks for a second, then its catalogue opens on the first frame that
// brings the frames' time to 1000 ms, also when the frames add up to exactly 1000.
TEST_F(BuildPagesTest, ACategoryTapOpensItsCatalogueOnceASecondOfFramesHasPassed) {
  for (int32_t frame : {20, 25, 16, 7}) {
    SCOPED_TRACE(frame);
    game->setMenuPage(13);
    key(0x20000);
    ASSERT_EQ(game->getMenuPage(), 14);
    game->paint(nullptr);  // lays the grid out
    const int32_t* grid = game->getCategoryGrid();
    ASSERT_GT(grid[2], 0);
    // The middle of cell 4 (second row, middle).
    midp::array<int32_t> tap(3);
    tap[0] = 0, tap[1] = grid[0] + (grid[2] + 2) + grid[2] / 2, tap[2] = grid[1] + (grid[3] + 5) + grid[3] / 2;
    game->handleEvent(Scene::EVENT_TAP, tap);
    ASSERT_EQ(game->getBuyCategory(), 4);
    int32_t elapsed = 0;
    while (elapsed + frame < 1000) {
      game->update(frame);
      elapsed += frame;
      ASSERT_EQ(game->getMenuPage(), 14) << "after " << elapsed << " ms";
    }
    game->update(frame);
    EXPECT_EQ(game->getMenuPage(), 2) << "after " << elapsed + frame << " ms";
  }
}

// The analytics of build mode: its screen opens with the category page (not again when
// coming back from the catalogue) and closes with the way back to the main page.
TEST_F(BuildPagesTest, BuildModeIsReportedAsAScreenOpenedAndClosed) {
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");  // events are kept only then
  QZSpywareManager::getInstance()->clearSentRecords();
  auto sent = [](int32_t event) {
    int32_t n = 0;
    for (const auto& r : QZSpywareManager::getInstance()->getSentRecords())
      n += r.eventId == event && r.value1 == "build mode";
    return n;
  };
  key(0x20000);
  ASSERT_EQ(game->getMenuPage(), 14);
  game->setMenuPage(2);
  game->setMenuPage(14);
  EXPECT_EQ(sent(246), 1);
  EXPECT_EQ(sent(248), 0);
  key(2);
  ASSERT_EQ(game->getMenuPage(), 13);
  EXPECT_EQ(sent(248), 1);
}

// Doors and windows are the house's openings, numbered by the house record, not pieces in
// the home's slots: build mode neither picks them nor lets a wheel turn, move or sell them
// (which would change the furniture in the home slot of the same number).
// Every piece for sale is on a page of the category page's six cells and finds a place in
// the new home: a piece that stands on a table or a worktop on the home's own, a piece for
// the floor once the player has sold the furniture. The house's doors and windows are on
// no page.
TEST_F(BuildPagesTest, EveryPieceForSaleIsOfferedUnderACellAndFindsAPlaceInTheNewHome) {
  constexpr int32_t kCells = 6;
  std::map<int32_t, int32_t> cellOf;
  for (int32_t c = 0; c < kCells; ++c)
    for (int32_t n = 0; n < world.countCatalogueObjects(c); ++n) cellOf[world.getCatalogueObjectAt(n, c)] = c;
  std::vector<int32_t> surfaceItems, floorPieces;
  for (int32_t t = 0; t < world.getObjectTypeCount(); ++t) {
    SCOPED_TRACE(kObjectTypeNames[t]);
    if (world.getObjectKind(t) == 15 || world.getObjectKind(t) == 32) {
      EXPECT_FALSE(cellOf.count(t)) << "a house opening on the page of cell " << cellOf[t];
      continue;
    }
    if (world.getObjectPrice(t) <= 0) continue;
    EXPECT_TRUE(cellOf.count(t)) << "under tab " << int{world.getObjectDefCategory(t)};
    (world.getObjectFlags(t) & OBJECT_FLAG_SURFACE_ITEM ? surfaceItems : floorPieces).push_back(t);
  }
  // Pieces that place alike (footprint, placement flags and use points: the styles of one
  // piece) are tried once.
  std::set<std::string> tried;
  auto placeable = [&](const std::vector<int32_t>& types) {
    for (int32_t t : types) {
      std::string alike = std::to_string(world.getObjectWidth(t)) + "x" + std::to_string(world.getObjectDepth(t)) + " " +
                          std::to_string(world.getObjectFlags(t) & 0x7FFFFF);
      for (int32_t u = 0; u < world.getObjectUseSlotCount(t); ++u)
        alike += " " + std::to_string(world.getObjectDef(t).useX[u]) + "," + std::to_string(world.getObjectDef(t).useY[u]);
      if (!tried.insert(alike).second) continue;
      EXPECT_GT(world.createPlacementMarkers(t), 0) << kObjectTypeNames[t] << " has no place in the home";
      game->removePlacementMarkers();
      game->updateMapObjects(16);
    }
  };
  placeable(surfaceItems);
  game->setMenuPage(1);
  for (bool sold = true; sold;) {
    sold = false;
    for (int32_t i = 0; i < game->getMapObjects()->size() && !sold; ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o->getSlot() < 0 || !o->hasDefFlag(4) || world.getSlotType(o->getSlot()) != o->getType()) continue;
      game->setCameraFocus(o);
      game->onMenuCommand(2410);
      ASSERT_EQ(game->getMenuPage(), 9);
      key(32);
      sold = true;
    }
  }
  placeable(floorPieces);
  EXPECT_GT(surfaceItems.size(), 5u);
  EXPECT_GT(floorPieces.size(), 80u);
}

TEST_F(BuildPagesTest, DoorsAndWindowsCannotBeTurnedMovedOrSold) {
  key(0x10000);
  ASSERT_EQ(game->getMenuPage(), 1);
  std::vector<int32_t> slots;
  for (int32_t i = 0; i < ZibWorld::HOME_SLOT_COUNT; ++i)
    slots.push_back(world.getSlotType(i) * 64 + world.getSlotFacing(i));
  int32_t openings = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->getKind() != 15 && o->getKind() != 32) continue;
    SCOPED_TRACE(o->getType());
    ++openings;
    EXPECT_FALSE(o->hasDefFlag(4)) << "picked on the build page";
    game->setCameraFocus(o);
    game->openActionMenu(o);
    ASSERT_TRUE(game->isActionMenuOpen());
    const midp::array<int32_t>& labels = game->getActionLabels();
    EXPECT_EQ(labels[0], 1);
    EXPECT_EQ(labels[5], 2358);
    for (int32_t command : {2412, 2411, 2410}) {
      game->setCameraFocus(o);
      game->onMenuCommand(command);
      if (game->getMenuPage() == 9) key(32);  // yes to the sale
      game->cancelMove();
      game->setMenuPage(1);
    }
  }
  EXPECT_EQ(openings, 4) << "the home's two doors and two windows";
  for (int32_t i = 0; i < ZibWorld::HOME_SLOT_COUNT; ++i)
    EXPECT_EQ(world.getSlotType(i) * 64 + world.getSlotFacing(i), slots[static_cast<size_t>(i)]) << "slot " << i;
}

// Buying, moving and turning offer no place where a piece that blocks the way stands on
// another object's use point, or leaves one that the front door reaches cut off from it.
TEST_F(BuildPagesTest, APieceNeverStandsOnOrCutsOffAUsePoint) {
  int32_t chair = -1;
  for (int32_t t = 0; t < world.getObjectTypeCount() && chair < 0; ++t)
    if (world.getObjectKind(t) == 10 && world.getObjectWidth(t) == 1 && world.getObjectDepth(t) == 1) chair = t;
  ASSERT_GE(chair, 0);
  auto useTile = [&](int32_t kind) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      if (o->getKind() != kind) continue;
      int32_t p[2];
      o->getUsePoint(p, 0);
      return std::array<int32_t, 2>{ZibWorld::toTileX(p[0]), ZibWorld::toTileY(p[1])};
    }
    ADD_FAILURE() << "no object of kind " << kind;
    return std::array<int32_t, 2>{0, 0};
  };
  // The comfy chair's seat (-1, 0) is reached past (-1, -1) or past the tiles beside it,
  // (-2, 0) and (0, 0); with those taken, (-1, -1) is the only way left.
  const struct Case {
    const char* what;
    std::array<int32_t, 2> tile;
    std::vector<std::array<int32_t, 2>> blocked;  // tiles taken besides the home's own
    bool offered;
  } cases[] = {
      {"on the fridge's use point", useTile(28), {}, false},
      {"on the oven's use point", useTile(27), {}, false},
      {"on the sink's use point", useTile(4), {}, false},
      {"beside the comfy chair's seat", {-1, -1}, {}, true},
      {"on the only way left to the comfy chair's seat", {-1, -1}, {{-2, 0}, {0, 0}}, false},
      {"in the kitchen's free corner", {4, -1}, {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [x, y] : c.blocked) world.setTileFlags(x, y, 1, 1, 0xFFFF, ZibWorld::TILE_BLOCKED);
    ASSERT_TRUE(world.isFootprintFree(c.tile[0], c.tile[1], 1, 1)) << c.tile[0] << "," << c.tile[1];
    EXPECT_EQ(world.getFreeFacings(chair, c.tile[0], c.tile[1]) != 0, c.offered) << c.tile[0] << "," << c.tile[1];
    // The markers of a purchase or a move follow the same rule.
    world.createPlacementMarkers(chair);
    bool marked = false;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      marked |= o->getType() == 14 && o->getTileX() == c.tile[0] && o->getTileY() == c.tile[1];
    }
    game->removePlacementMarkers();
    game->updateMapObjects(16);
    EXPECT_EQ(marked, c.offered);
    for (const auto& [x, y] : c.blocked) world.setTileFlags(x, y, 1, 1, ~ZibWorld::TILE_BLOCKED & 0xFFFF, 0);
  }
}

// The tiles where the player and the residents start in the home stay free: no place
// offered to a piece that blocks the way covers one, and they stay walkable. (Visitors come
// in from the town object outside; the visitor marker is where the player starts in
// another house.)
TEST_F(BuildPagesTest, NoPieceIsOfferedAPlaceOnAStartTile) {
  std::vector<std::array<int32_t, 2>> starts;
  for (int32_t i = 0; i < ZibWorld::HOME_SLOT_COUNT; ++i)
    if (world.getSlotType(i) == ZibWorld::TYPE_STARTPOS_ATHOME) starts.push_back({world.getSlotX(i), world.getSlotY(i)});
  ASSERT_EQ(starts.size(), 2u) << "the home's two start tiles";
  // The player out in the garden, off the start tile it came in on.
  MapObject* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  player->relocate(ZibWorld::tileCenterX(8), 0, ZibWorld::tileCenterY(6), 0);
  for (const char* name : {"TABLE_DINING_CHEAP", "CHAIR_DINING_CHEAP", "BOOKCASE_CHEAP"}) {
    SCOPED_TRACE(name);
    int32_t type = -1;
    for (int32_t t = 0; t < world.getObjectTypeCount() && type < 0; ++t)
      if (std::string(kObjectTypeNames[t]) == name) type = t;
    ASSERT_GE(type, 0);
    const int32_t w = world.getObjectWidth(type), d = world.getObjectDepth(type);
    ASSERT_GT(world.createPlacementMarkers(type), 0);
    game->removePlacementMarkers();
    game->updateMapObjects(16);
    for (const auto& [sx, sy] : starts) {
      EXPECT_TRUE(world.isTileWalkable(sx, sy)) << sx << "," << sy;
      // Every anchor whose footprint could reach the start tile, in every facing offered.
      for (int32_t x = sx; x < sx + std::max(w, d); ++x)
        for (int32_t y = sy; y < sy + std::max(w, d); ++y) {
          const int32_t mask = world.getFreeFacings(type, x, y);
          for (int32_t f = 0; f < 4; ++f) {
            const int32_t rw = (f & 1) ? d : w, rd = (f & 1) ? w : d;
            if ((mask & (1 << f)) && x - rw < sx && y - rd < sy)
              ADD_FAILURE() << "offered on " << x << "," << y << " facing " << f << " over the start tile " << sx
                            << "," << sy;
          }
        }
    }
  }
}

// A chair is offered its place turned to a table it can be used at: its use point free and
// the table on the tile past it, where the person sitting down eats; where no table is in
// reach, turned so that its use point can be stepped on.
TEST_F(BuildPagesTest, AChairIsOfferedTurnedToATableItCanBeUsedAt) {
  auto typeNamed = [&](const char* name) {
    for (int32_t t = 0; t < world.getObjectTypeCount(); ++t)
      if (std::string(kObjectTypeNames[t]) == name) return t;
    return -1;
  };
  const int32_t chair = typeNamed("CHAIR_DINING_CHEAP"), table = typeNamed("TABLE_DINING_CHEAP");
  ASSERT_GE(chair, 0);
  ASSERT_GE(table, 0);
  // A dining table along the living room's west side, its length along y.
  ASSERT_NE(game->createMapObjectOnTile(table, -3, 0, -1, 1, -1), nullptr);
  // Per tile of the rooms, before any marker stands: the facings allowed, those whose use
  // point can be stepped on, and those of them with a table past the use point.
  struct Offer {
    int32_t allowed = 0, usable = 0, atTable = 0;
  };
  std::map<std::pair<int32_t, int32_t>, Offer> offers;
  const int32_t h = world.getHomeHouse();
  for (int32_t r = 0; r < world.getHouseRoomCount(h); ++r)
    for (int32_t ty = world.getHouseRoomY(h, r); ty < world.getHouseRoomY(h, r) + world.getHouseRoomDepth(h, r); ++ty)
      for (int32_t tx = world.getHouseRoomX(h, r); tx < world.getHouseRoomX(h, r) + world.getHouseRoomWidth(h, r);
           ++tx) {
        Offer& o = offers[{tx, ty}];
        o.allowed = world.getFreeFacings(chair, tx, ty);
        for (int32_t f = 0; f < 4; ++f) {
          if (!(o.allowed & (1 << f))) continue;
          midp::array<int32_t> step(2);
          world.getUsePointOffset(chair, step, 0, f);
          const int32_t ux = tx + step[0], uy = ty + step[1];
          if (!world.isTileWalkable(ux, uy) ||
              !world.canStep(ZibWorld::tileCenterX(ux), ZibWorld::tileCenterY(uy), ZibWorld::tileCenterX(tx),
                             ZibWorld::tileCenterY(ty)))
            continue;
          o.usable |= 1 << f;
          if (game->findObjectCoveringTile(ux + step[0], uy + step[1])) o.atTable |= 1 << f;
        }
      }
  ASSERT_GT(world.createPlacementMarkers(chair), 0);
  int32_t turned = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* m = game->getMapObjects()->elementAt(i);
    if (m->getType() != 14) continue;
    const Offer& o = offers[{m->getTileX(), m->getTileY()}];
    SCOPED_TRACE(testing::Message() << "marker on " << m->getTileX() << "," << m->getTileY() << " facing "
                                    << m->getFacing() << ", allowed " << o.allowed << ", usable " << o.usable
                                    << ", at a table " << o.atTable);
    if (o.atTable) {
      EXPECT_TRUE(o.atTable & (1 << m->getFacing()));
      turned += ZibWorld::firstFacingOf(o.allowed) != m->getFacing();
    } else if (o.usable) {
      EXPECT_TRUE(o.usable & (1 << m->getFacing()));
    }
  }
  EXPECT_GE(turned, 1) << "a place with the table on a side other than the first allowed facing's";
  game->removePlacementMarkers();
  game->updateMapObjects(16);
}

TEST_F(BuildPagesTest, TheMediaMenuListsThePickerOnlyWhereThereIsOneAndSaveAndQuitLeavesSaved) {
  for (bool picker : {false, true}) {
    SCOPED_TRACE(picker);
    MediaPicker::setSupportedForTesting(picker);
    game->showMediaMenu();
    const midp::array<int32_t>& list = game->getMediaMenuList();
    std::vector<int32_t> items;
    for (int32_t i = 0; i < list[0]; ++i) items.push_back(list[5 + i]);
    std::vector<int32_t> expected{2086, 2087, 2095, 2097};
    if (picker) expected.insert(expected.begin(), 3237);
    EXPECT_EQ(items, expected);
    key(2);
    EXPECT_FALSE(game->isMediaMenuOpen());
  }
  MediaPicker::setSupportedForTesting(false);
  // The closed menu leaves no soft-key command behind: a press of either soft key gives none.
  app.setSoftKeyPair(2, 2);
  game->showMediaMenu();
  key(2);
  ASSERT_FALSE(game->isMediaMenuOpen());
  for (int32_t code : {-6, -7}) {
    app.keyPressed(code);
    app.processKeys();
    EXPECT_EQ(app.getSoftKeyCommands(), 0) << code;
    app.keyReleased(code);
    app.processKeys();
  }

  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  std::filesystem::create_directories(host::documentsDirectory());
  app.selectSlot(0);
  game->setState(SceneGame::STATE_PLAY);
  game->showMediaMenu();
  select(2097);
  EXPECT_EQ(game->getMediaMenuKind(), 2);
  key(64);  // no: the panel again
  EXPECT_EQ(game->getMediaMenuKind(), 0);
  select(2097);
  MTXStoreManager::getInstance()->setConfiguration(1, 2, 3, "1.0.0");  // events are kept only then
  QZSpywareManager::getInstance()->clearSentRecords();
  key(32);
  // The session's end reaches the tracker: 231 with the play time after it.
  std::vector<int32_t> events;
  for (const auto& r : QZSpywareManager::getInstance()->getSentRecords()) events.push_back(r.eventId);
  EXPECT_EQ(events, (std::vector<int32_t>{231, 230}));
  EXPECT_EQ(game->getNextScene(), 1);
  EXPECT_EQ(game->getNextSceneParam(), -1);
  EXPECT_TRUE(std::filesystem::exists(host::documentsDirectory() + std::string("/vroxdat0")));
  host::setDirectoryRoots(previous);
}

// "Choose where it goes" comes as the choice of a place begins, never once the piece stands
// there: on the buying page at once; on a move behind the move's own hint, once that one
// is acknowledged; and once per game.
TEST_F(BuildPagesTest, TheChooseWhereHintComesBeforeThePlaceIsChosen) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.path().string()});
  std::filesystem::create_directories(host::documentsDirectory());
  const int32_t choose = SceneGame::getHintTexts(28).body;
  auto showAndAcknowledge = [&](int32_t body) {
    ASSERT_TRUE(game->isHintPending());
    EXPECT_EQ(game->getHintBody(), body);
    game->showNextPopup();
    ASSERT_TRUE(game->isPopupShowing());
    game->acknowledgePopup();
  };
  auto pickAMarker = [&] {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
      if (MapObject* o = game->getMapObjects()->elementAt(i); o->getType() == MapObject::TYPE_MARKER) {
        game->chooseMarker(o);
        return;
      }
    ADD_FAILURE() << "no marker";
  };

  // The buying page: a bought piece's place.
  const int32_t row = catalogueRow(AFFORDABLE);
  ASSERT_GE(row, 0);
  game->setMenuPage(2);
  game->chooseCatalogueObject(row);
  ASSERT_EQ(game->getMenuPage(), 4);
  showAndAcknowledge(choose);
  EXPECT_FALSE(game->isHintPending());
  pickAMarker();
  EXPECT_EQ(game->getMenuPage(), 5);
  EXPECT_FALSE(game->isHintPending());
  key(64);  // no: the markers again, and no hint again
  ASSERT_EQ(game->getMenuPage(), 4);
  EXPECT_FALSE(game->isHintPending());
  game->setMenuPage(1);

  // A new game: the first move, its own hint and then this one; none once the piece moved.
  app.newGame();
  MapObject* moved = homeObjectWith(2411);
  ASSERT_NE(moved, nullptr);
  auto startMove = [&] {
    game->setMenuPage(1);
    game->setCameraFocus(moved);
    game->onMenuCommand(2411);
    ASSERT_EQ(game->getMenuPage(), 12);
  };
  startMove();
  showAndAcknowledge(SceneGame::getHintTexts(27).body);
  showAndAcknowledge(choose);
  pickAMarker();
  EXPECT_EQ(game->getMenuPage(), 1);
  EXPECT_FALSE(game->isHintPending()) << "no hint once the piece stands at its place";
  startMove();
  EXPECT_FALSE(game->isHintPending()) << "once per game";
  pickAMarker();
  EXPECT_FALSE(game->isHintPending());
  host::setDirectoryRoots(previous);
}


}  // namespace

// Every piece for sale, chosen from its cell's catalogue in the new-game home, either
// offers its markers or says that the home has no place for it (and shows none). The
// message sends the player to sell to make room, and that route holds: with the home's bed
// sold, every piece finds a place, each bed where the old one stood among them.
TEST_F(BuildPagesTest, EveryPieceForSaleHasAPlaceInTheNewHomeOrSaysSoAndSellingTheBedMakesRoom) {
  state->addMoney(100000);
  world.setStoreUnlocked(true);
  struct Piece {
    int32_t type, cell, row;
  };
  std::vector<Piece> pieces;
  for (int32_t c = 0; c < world.getCatalogueTabCount(); ++c)
    for (int32_t n = 0; n < world.countCatalogueObjects(c); ++n) pieces.push_back({world.getCatalogueObjectAt(n, c), c, n});
  ASSERT_GT(pieces.size(), 90u);
  std::vector<int32_t> placeless, beds;
  for (const Piece& p : pieces) {
    SCOPED_TRACE(kObjectTypeNames[p.type]);
    if (world.getObjectKind(p.type) == 6) beds.push_back(p.type);
    game->setBuyCategory(p.cell);
    game->setMenuPage(2);
    game->chooseCatalogueObject(p.row);
    if (game->getMenuPage() == 4) {
      EXPECT_GT(countOfType(MapObject::TYPE_MARKER), 0);
      game->removePlacementMarkers();
      game->updateMapObjects(16);
      continue;
    }
    ASSERT_EQ(game->getMenuPage(), 3);
    EXPECT_EQ(game->getDialogPanel()->getTextId(), 2864);
    EXPECT_EQ(game->getDialogPanel()->getTitleId(), 2863);
    EXPECT_EQ(countOfType(MapObject::TYPE_MARKER), 0) << "an empty floor to choose on";
    placeless.push_back(p.type);
    key(4);
    EXPECT_EQ(game->getMenuPage(), 2);
  }
  ASSERT_EQ(beds.size(), 5u);
  // The home's bed sold from its build wheel.
  MapObject* bed = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size() && !bed; ++i)
    if (game->getMapObjects()->elementAt(i)->getKind() == 6) bed = game->getMapObjects()->elementAt(i);
  ASSERT_NE(bed, nullptr);
  const int32_t bedX = bed->getTileX(), bedY = bed->getTileY(), bedFacing = bed->getFacing();
  game->setMenuPage(1);
  game->setCameraFocus(bed);
  game->onMenuCommand(2410);
  ASSERT_EQ(game->getMenuPage(), 9);
  key(32);
  ASSERT_EQ(world.getSlotType(bed->getSlot()), -1);
  for (int32_t type : placeless) {
    SCOPED_TRACE(kObjectTypeNames[type]);
    EXPECT_GT(world.createPlacementMarkers(type), 0);
    game->removePlacementMarkers();
    game->updateMapObjects(16);
  }
  for (int32_t type : beds) {
    SCOPED_TRACE(kObjectTypeNames[type]);
    world.createPlacementMarkers(type);
    bool where = false;
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* o = game->getMapObjects()->elementAt(i);
      where |= o->getType() == MapObject::TYPE_MARKER && o->getTileX() == bedX && o->getTileY() == bedY &&
               (world.getFreeFacings(type, bedX, bedY) & (1 << bedFacing));
    }
    EXPECT_TRUE(where) << "no marker where the old bed stood, " << bedX << "," << bedY << " facing " << bedFacing;
    game->removePlacementMarkers();
    game->updateMapObjects(16);
  }
}

