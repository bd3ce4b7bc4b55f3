// Travel between the maps on the bundle's data, each map loaded as the engine loads it:
// the town's lake leads to the lakeside, the lakeside's person panel back home, and a start
// for the work day puts the player at the workplace, already going to work.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/UiRenderer.h"
#include "game/world/Room.h"
#include "host/foundation/Directories.h"
#include "m3g/Appearance.h"
#include "m3g/Group.h"
#include "m3g/Mesh.h"
#include "m3g/Transform.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/engine/AppWorldServices.h"
#include "runtime/ScreenAdapter.h"

namespace traveltest {

using lifetest::GameSceneTest;

constexpr int32_t kLake = 157;  // MM_LAKE
constexpr int32_t kGoFishing = 164, kFishingKit = 1;
constexpr int32_t kLakeside = 4;
constexpr int32_t kVisit = 166;
constexpr int32_t kKeyOk = 4, kKeyYes = 32;
constexpr int32_t kJobBoard = 132, kRestaurant = 152;  // WALLPHONE_UNIQUE, MM_STORE_RESTAURANT

// The game's own services, asking the test's engine where the player goes (the engine
// singleton they ask in the program is not the test's).
class TestEngineServices : public AppWorldServices {
 public:
  explicit TestEngineServices(AppEngine& engine) : engine(engine) {}
  int32_t getAppCurrentHouse() override { return engine.getCurrentHouse(); }
  int32_t getOutdoorLocation() override { return engine.getOutdoorLocation(); }

 private:
  AppEngine& engine;
};

// The sprite ids the HUD queues, with -1 for each render.
struct SpriteLog : UiRenderer::Recorder {
  std::vector<int32_t> ids;
  void sprite(int32_t id, float, float, float, float, float) override { ids.push_back(id); }
  void rendered() override { ids.push_back(-1); }
};

// The drawn surfaces of a node tree that take no picture (a surface whose appearance has no
// texture on unit 0 shows plain white), as "mesh user id" texts.
std::vector<std::string> untexturedSurfaces(midp::Node* node) {
  std::vector<std::string> out;
  if (!node) return out;
  if (midp::Mesh* mesh = midp::Mesh::cast(node)) {
    for (int32_t i = 0; i < mesh->getSubmeshCount(); ++i) {
      midp::Appearance* a = mesh->getAppearance(i);
      if (!a || !a->getTexture(0)) out.push_back("mesh " + std::to_string(mesh->getUserID()));
    }
  } else if (midp::Group* g = midp::Group::cast(node)) {
    for (int32_t i = 0; i < g->getChildCount(); ++i) {
      std::vector<std::string> more = untexturedSurfaces(g->getChild(i));
      out.insert(out.end(), more.begin(), more.end());
    }
  }
  return out;
}

class TravelTest : public GameSceneTest {
 protected:
  // The maps' scene files come from the sample bundle; saves go to a home of the test's.
  void SetUp() override {
    previousRoots = host::directoryRoots();
    home = std::filesystem::temp_directory_path() / ("zibs-travel-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, home.string()});
    // The scene files load through the game's own services, under the simulation's.
    world.setServices(&services);
    GameSceneTest::SetUp();
    app.getUiRenderer()->loadData();
    world.resetForNewGame();
    app.setTutorialDone(true);
  }
  void TearDown() override {
    GameSceneTest::TearDown();
    host::setDirectoryRoots(previousRoots);
    std::filesystem::remove_all(home);
  }
  // A new game scene entered with the parameter, as the engine changes scenes, ticked
  // until its map has loaded and the fade is over.
  void load(int32_t param) {
    ASSERT_TRUE(app.performSceneChange(2, param));
    game = app.getSceneGame();
    ASSERT_NE(game, nullptr);
    game->setSimulation(state.get());
    tickUntilLoaded();
    ASSERT_TRUE(game->isLoaded());
    ASSERT_TRUE(world.hasMapRoot());
    // The map's hints, acknowledged.
    for (int32_t i = 0; i < 5 && game->isPopupShowing(); ++i) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
    ASSERT_FALSE(game->isPopupShowing());
  }
  // The town map in play on the phone's 480 x 320 screen (its portrait frame buffer, the
  // picture turned).
  void loadTownInPlay() {
    load(98);
    ASSERT_TRUE(game->isMacroMap());
    game->setState(SceneGame::STATE_PLAY);
    app.sizeChanged(480, 320);
    world.setViewport(0, 0, 320, 480);
  }
  // Yes to the travel question: the fade to black, then the scene leaves.
  void answerYes() {
    ASSERT_EQ(game->getState(), SceneGame::STATE_CONFIRM_TRAVEL);
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyYes));
    for (int32_t i = 0; i < 200 && !app.isFadeFinished(); ++i) {
      app.advanceFade(16);
      app.paint(nullptr);
    }
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(0));
    ASSERT_EQ(game->getState(), SceneGame::STATE_LEAVE);
    EXPECT_EQ(app.getNextSceneId(), 2);
  }
  // The player, with a fishing kit, sent fishing at the town's lake; frames run, the cards
  // that come on the way (a dream offered, a hint) answered no and OK, until `until` holds.
  template <typename Until>
  void goFishingAtTheTownsLake(Until until) {
    load(98);
    ASSERT_TRUE(game->isMacroMap());
    townLake = game->findMapObjectOfType(kLake);
    ASSERT_NE(townLake, nullptr);
    fisher = game->getPlayerZib();
    ASSERT_NE(fisher, nullptr);
    state->addItems(kFishingKit, 1);
    fisher->startAction(kGoFishing, townLake, 0, 0);
    for (int32_t i = 0; i < 8000 && !until(); ++i) {
      game->update(16);
      if (game->getState() == SceneGame::STATE_DREAM_OFFER) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(64));
      if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
    }
  }
  MapObject* townLake = nullptr;
  MapObjectZib* fisher = nullptr;
  TestEngineServices services{app};
  host::DirectoryRoots previousRoots;
  std::filesystem::path home;
  int32_t countOfType(int32_t type) {
    int32_t n = 0;
    midp::VectorSE<MapObject>* objects = game->getMapObjects();
    for (int32_t i = 0; i < objects->size(); ++i) n += objects->elementAt(i)->getType() == type;
    return n;
  }
};

TEST_F(TravelTest, TheTownLabelsUsedBuildingsAndItsLakeLeadsToTheLakesideAndFromThereHome) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  // Entered without the work day, the player is not going to work.
  ASSERT_NE(game->getPlayerZib(), nullptr);
  EXPECT_NE(game->getPlayerZib()->getCurrentAction(), life::ACTION_GOTOWORK);
  MapObject* lake = game->findMapObjectOfType(kLake);
  ASSERT_NE(lake, nullptr);

  // A name bubble stands over a town building once the player has used it: its bottom at
  // the building's first pick point and its left edge 60 device pixels before it (shifted
  // with the zoom), at every scale. The bubbles are rendered before the top row.
  SpriteLog log;
  app.getUiRenderer()->setRecorder(&log);
  auto lakeLabel = [&]() -> const SceneGame::BuildingLabel* {
    for (const SceneGame::BuildingLabel& l : game->getBuildingLabels())
      if (l.nameId == lake->getNameTextId()) return &l;
    return nullptr;
  };
  game->paintHud(nullptr);
  EXPECT_EQ(lakeLabel(), nullptr);
  state->markObjectTypeUsed(kLake);
  midp::array<int32_t> point(3);
  int32_t p[3];
  lake->getAttachPoint(p, 0);
  const int32_t zoomStep = static_cast<int32_t>((world.getCameraDistance() - 800.0f) / 200.0f);
  for (float screenScale : {1.0f, 4.0f}) {
    SCOPED_TRACE(screenScale);
    midp::ScreenAdapter::setMainScreen(screenScale, 0);
    midp::ScreenAdapter* screen = midp::ScreenAdapter::create(static_cast<int32_t>(320 * screenScale),
                                                              static_cast<int32_t>(480 * screenScale));
    // The lake in the middle of the picture, where no piece of the HUD moves its bubble.
    world.setViewport(0, 0, static_cast<int32_t>(320 * screenScale), static_cast<int32_t>(480 * screenScale));
    world.setCameraTargetX(static_cast<float>(p[0]) / 65536.0f);
    world.setCameraTargetZ(static_cast<float>(p[2]) / 65536.0f);
    world.updateCameraTransform();
    world.worldToScreen(point, p[0], p[1], p[2]);
    log.ids.clear();
    screen->pushMatrix();  // the HUD's transform, as the play view draws it
    game->paintHud(nullptr);
    screen->popMatrix();
    ASSERT_NE(lakeLabel(), nullptr);
    const SceneGame::BuildingLabel& label = *lakeLabel();
    EXPECT_EQ(label.width, 110);
    EXPECT_GE(label.height, app.getTextManager()->getFontHeight(3) + 10);
    int32_t x = label.left, y = label.bottom;
    screen->logicalToDevice(x, y);
    EXPECT_NEAR(y, point[1], 1);
    EXPECT_NEAR(x, point[0] - 60 + 8.0f * static_cast<float>(zoomStep) / screen->getScale(), 2);
    // The fifteen pieces of the bubble, then a render, then the clock's layer.
    const auto render = std::find(log.ids.begin(), log.ids.end(), -1);
    for (int32_t id = 137; id <= 151; ++id) EXPECT_NE(std::find(log.ids.begin(), render, id), render) << id;
    EXPECT_NE(std::find(render, log.ids.end(), 39), log.ids.end());
  }
  midp::ScreenAdapter::setMainScreen(1, 0);
  midp::ScreenAdapter::create(320, 480);
  app.getUiRenderer()->setRecorder(nullptr);
  // The lake's wheel offers the visit; its end asks whether to go (3104).
  game->setState(SceneGame::STATE_PLAY);
  game->openActionMenu(lake);
  const midp::array<int32_t>& codes = game->getActionCodes();
  EXPECT_NE(std::find(codes.begin(), codes.end(), kVisit), codes.end());
  game->closeActionMenu();
  game->travelTo(lake);
  EXPECT_EQ(app.getOutdoorLocation(), kLakeside);
  EXPECT_EQ(game->getTravelBody(), 3104);
  answerYes();
  EXPECT_EQ(game->getNextSceneParam(), 100);

  // The lakeside: the player at its start marker, the ways back to the town, its hint and
  // ambient sounds.
  load(100);
  ASSERT_TRUE(game->isZoomMap());
  ASSERT_NE(game->getPlayerZib(), nullptr);
  EXPECT_EQ(ZibWorld::toTileX(game->getPlayerZib()->getX()), ZibWorld::toTileX(896 << 16));
  EXPECT_EQ(ZibWorld::toTileY(game->getPlayerZib()->getY()), ZibWorld::toTileY(384 << 16));
  EXPECT_EQ(countOfType(MapObject::TYPE_TOWN), 4);
  EXPECT_TRUE(app.isHintShown(2));
  EXPECT_EQ(game->getAmbientSounds(), (std::vector<int32_t>{62, 63}));
  EXPECT_EQ(game->getAmbientInterval(), 8000);
  // The person panel's home button asks (3103) and goes home with 30 minutes passing.
  game->setState(SceneGame::STATE_INFO_PANEL);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(1024));
  EXPECT_EQ(game->getTravelBody(), 3103);
  answerYes();
  EXPECT_EQ(game->getNextSceneParam(), 97);
  EXPECT_EQ(app.getCurrentHouse(), 0);
}

// Entered for the work day (99), the town map is built with the player at its workplace's
// door, already doing GOTOWORK on it, and the scene plays.
TEST_F(TravelTest, TheWorkDaysStartPutsThePlayerAtTheWorkplaceGoingToWork) {
  state->setCareer(0, 0);
  const int32_t workplace = state->getCareerWorkplace(state->getCareer(0));
  ASSERT_GE(workplace, 0);
  load(99);
  ASSERT_TRUE(game->isMacroMap());
  EXPECT_EQ(game->getState(), SceneGame::STATE_PLAY);
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->getCurrentAction(), life::ACTION_GOTOWORK);
  MapObject* building = game->findMapObjectOfType(workplace);
  ASSERT_NE(building, nullptr);
  EXPECT_EQ(player->getActionTarget(), building);
  EXPECT_TRUE(game->isActiveZibAtWork());
}

// Going to work is one of the player's orders: from the person panel on the town map, and as
// the first action of the map a work day starts on, it lets go of a person who waits on the
// player.
TEST_F(TravelTest, GoingToWorkLetsGoOfAPersonWaitingOnThePlayer) {
  state->setCareer(0, 0);
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  MapObject* building = game->findMapObjectOfType(state->getCareerWorkplace(0));
  ASSERT_NE(building, nullptr);
  MapObjectZib* tom = placeZib(lifetest::TOM, 0, 0);
  struct Row {
    const char* how;
    std::function<void()> go;
  } rows[] = {{"the panel's work button",
               [&] {
                 game->setState(SceneGame::STATE_INFO_PANEL);
                 game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(256));
               }},
              {"the map's first action", [&] { world.getServices()->startPlayerAction(life::ACTION_GOTOWORK, building); }}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.how);
    player->startAction(0, nullptr, 0, 0);
    tom->pairWith(player);
    ASSERT_EQ(tom->getPartner(), player);
    r.go();
    EXPECT_EQ(player->getCurrentAction(), life::ACTION_GOTOWORK);
    EXPECT_EQ(player->getActionTarget(), building);
    EXPECT_EQ(tom->getPartner(), nullptr);
    EXPECT_EQ(tom->getWants() & MapObjectZib::WANT_COMPANY, 0);
    EXPECT_EQ(player->getPartnerSlot(), -1);
  }
}

// The house's wall phone is the job board: in its hours it offers the day's career at the
// entry level; taking it leaves the hiring message (the day, hour and place work starts)
// up until its OK. The board has nothing for the career the player holds; a workplace
// offers its own career.
TEST_F(TravelTest, ThePhoneOffersTheDaysJobAndTakingItLeavesTheHiringMessageUp) {
  load(-1);
  ASSERT_TRUE(game->isHouseMap());
  MapObject* phone = game->findMapObjectOfType(kJobBoard);
  ASSERT_NE(phone, nullptr);
  for (int32_t day = 0; day < 50 && state->getJobOffer() < 0; ++day) state->updateJobOffer(1440001);
  const int32_t offer = state->getJobOffer();
  ASSERT_GE(offer, 0);
  ASSERT_GE(state->getMinuteOfDay(), 450);
  game->setState(SceneGame::STATE_PLAY);
  game->clearRequests();
  game->offerWorkplaceJob(phone);
  ASSERT_EQ(game->getState(), SceneGame::STATE_CAREER_OFFER);
  EXPECT_EQ(game->getRequests().back().what, "jobOffer");
  EXPECT_EQ(game->getRequests().back().a, offer);
  EXPECT_EQ(game->getRequests().back().b, 0);

  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyYes));
  EXPECT_EQ(state->getCareer(0), offer);
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE) << "the hiring message stays up";
  ASSERT_NE(game->getDialogPanel(), nullptr);
  EXPECT_EQ(game->getDialogPanel()->getTitleId(), state->getCareerLevelNameId(offer, 0));
  EXPECT_EQ(game->getDialogPanel()->getTextId(), -11);

  struct Row {
    MapObject* at;
    int32_t career;
  } rows[] = {{phone, -1}, {place(kRestaurant, 8, 8), 0}};
  for (const Row& r : rows) {
    game->setState(SceneGame::STATE_PLAY);
    game->clearRequests();
    game->offerWorkplaceJob(r.at);
    EXPECT_EQ(game->getRequests().front().what, "jobSearch");
    ASSERT_GE(game->getRequests().size(), 2u);
    EXPECT_EQ(game->getRequests()[1].a, r.career) << r.at->getType();
  }
}

// The phone is how a player looks for work, so the first view of the home shows it: at every
// level of the home on the phone's screen, and on the tablet's, the wall phone hangs inside
// the picture on a wall that stands at full height (the walls nearest the camera are
// lowered), and a tap where it is drawn opens its own wheel with the job search.
TEST_F(TravelTest, TheFirstViewOfTheHomeShowsTheWallPhoneAndATapOnItOpensItsWheel) {
  constexpr int32_t kJobSearch = 150;
  struct View {
    int32_t level, width, height;
  };
  for (const View screen : {View{0, 568, 320}, View{1, 568, 320}, View{2, 568, 320}, View{0, 1024, 768}}) {
    SCOPED_TRACE(testing::Message() << "home level " << screen.level << ", " << screen.width << " x " << screen.height);
    world.resetForNewGame();
    for (int32_t l = 0; l < screen.level; ++l) ASSERT_TRUE(world.upgradeHome());
    app.sizeChanged(screen.width, screen.height);
    ASSERT_NO_FATAL_FAILURE(load(-1));
    ASSERT_TRUE(game->isHouseMap());
    MapObject* phone = game->findMapObjectOfType(kJobBoard);
    ASSERT_NE(phone, nullptr);
    game->paint(nullptr);  // the view's culling marks what a tap can pick
    SCOPED_TRACE(testing::Message() << "phone at (" << phone->getTileX() << ", " << phone->getTileY() << ") facing "
                                    << phone->getFacing());
    // Its wall: the one behind its facing, walls 0 to 3 of a room being its -y, +x, +y and
    // -x sides.
    ASSERT_TRUE(phone->hasWallSupport());
    ASSERT_NE(phone->getRoom(), nullptr);
    EXPECT_EQ(phone->getRoom()->getWallLevel((phone->getFacing() + 3) & 3), Room::FULL_HEIGHT) << "its wall is lowered";
    EXPECT_TRUE(phone->isInView());

    // Where a player taps: the phone as drawn (the middle of its case on the wall, 14 units
    // back from the tile's centre and 36 up) and its pick point. Each lies in the picture and
    // picks the phone past the walls that stand.
    const int32_t dx = MapObject::rotateVecX(1, 0, phone->getFacing()),
                  dy = MapObject::rotateVecY(1, 0, phone->getFacing());
    int32_t drawn[3] = {phone->getX() - dx * (14 << 16), 36 << 16, phone->getY() - dy * (14 << 16)}, pick[3];
    phone->getPickPoint(pick, 0);
    midp::array<int32_t> at(3);
    for (const int32_t* p : {pick, drawn}) {
      world.worldToScreen(at, p[0], p[1], p[2]);
      SCOPED_TRACE(testing::Message() << (p == pick ? "pick point" : "drawn") << " at " << at[0] << ", " << at[1]);
      EXPECT_TRUE(at[0] >= 0 && at[0] < screen.width && at[1] >= 0 && at[1] < screen.height);
      EXPECT_EQ(game->pickObjectAt(at[0], at[1], world.getNearestRoomDistance(at[0], at[1])), phone);
    }

    // The tap itself, on the phone as drawn.
    ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
    midp::array<int32_t> tap(3);
    tap[1] = at[0], tap[2] = at[1];
    game->handleEvent(Scene::EVENT_TAP, tap);
    ASSERT_TRUE(game->isActionMenuOpen());
    EXPECT_EQ(game->getCameraFocus(), phone);
    const midp::array<int32_t>& codes = game->getActionCodes();
    bool jobSearch = false;
    for (int32_t i = 0; i < codes[0]; ++i) jobSearch |= codes[5 + i] == kJobSearch;
    EXPECT_TRUE(jobSearch) << "no job search on the wheel";
  }
}

// When the board has nothing, its message says why: no offer today (a new one tomorrow),
// today's offer being the player's own career, or the hour outside the board's. The next
// day brings a new draw, also when a night's sleep skipped the clock past midnight.
TEST_F(TravelTest, TheJobBoardSaysWhyItHasNothingAndANewDayBringsANewOffer) {
  load(-1);
  ASSERT_TRUE(game->isHouseMap());
  MapObject* phone = game->findMapObjectOfType(kJobBoard);
  ASSERT_NE(phone, nullptr);
  // Days of tick time, each with its draw, until one has (or has not) an offer.
  auto drawUntil = [&](bool wantOffer) {
    for (int32_t i = 0; i < 50; ++i) {
      state->updateJobOffer(1440001);
      if ((state->getJobOffer() >= 0) == wantOffer) break;
    }
    ASSERT_EQ(state->getJobOffer() >= 0, wantOffer);
  };
  auto searchAt = [&](int32_t minute) {
    const int32_t now = state->getMinuteOfDay();
    state->advanceClock(((minute - now + 1440) % 1440) * 1000 - state->getClockRemainder());
    EXPECT_EQ(state->getMinuteOfDay(), minute);
    game->setState(SceneGame::STATE_PLAY);
    game->offerWorkplaceJob(phone);
    EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
    return game->getDialogPanel() ? game->getDialogPanel()->getTextId() : -1;
  };
  ASSERT_NO_FATAL_FAILURE(drawUntil(false));
  const int32_t day = state->getDayNumber();
  EXPECT_EQ(searchAt(11 * 60 + 24), 2644) << "no offer today: look again tomorrow";
  EXPECT_EQ(searchAt(19 * 60), 2643) << "after the board's hours";

  // Asleep until 09:00 the next morning: the clock jumps, and the first tick draws anew.
  state->sleepUntil(state->getTime() + (14 * 60));
  ASSERT_EQ(state->getDayNumber(), day + 1);
  state->update(16);
  EXPECT_EQ(state->getJobOfferTimer(), 0) << "the new day's offer was drawn";
  state->update(16);
  EXPECT_EQ(state->getJobOfferTimer(), 16) << "once";

  ASSERT_NO_FATAL_FAILURE(drawUntil(true));
  state->setCareer(state->getJobOffer(), 0);
  EXPECT_EQ(searchAt(state->getMinuteOfDay() < 600 ? 600 : state->getMinuteOfDay()), 2645)
      << "today's offer is the player's own career";
}

// Every building of the town, the shops and the lake among them, can be brought into the
// middle of the view at full speed: the camera, dragged from the town's middle straight
// towards it, gets over it with no drag slowed by the pan's limit.
TEST_F(TravelTest, TheCameraPansFreelyOverEveryBuildingOfTheTown) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  int32_t buildings = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* b = game->getMapObjects()->elementAt(i);
    if (!(world.getObjectFlags(b->getType()) & 0x40)) continue;
    ++buildings;
    const float bx = static_cast<float>(b->getX()) / 65536.0f, bz = static_cast<float>(b->getY()) / 65536.0f;
    world.setCameraTargetX(world.getLimitCentreX());
    world.setCameraTargetZ(world.getLimitCentreY());
    int32_t slowed = 0;
    for (int32_t drag = 0; drag < 200; ++drag) {
      const float dx = bx - world.getCameraTargetX(), dz = bz - world.getCameraTargetZ();
      const float d = std::hypot(dx, dz);
      if (d < 1.0f) break;
      const float s = std::min(d, 20.0f) / d;
      midp::array<float> step = world.limitCameraPan(dx * s, dz * s);
      if (std::hypot(step[0] - dx * s, step[1] - dz * s) > 0.01f) ++slowed;
      world.setCameraTargetX(world.getCameraTargetX() + step[0]);
      world.setCameraTargetZ(world.getCameraTargetZ() + step[1]);
    }
    EXPECT_EQ(slowed, 0) << "building type " << b->getType() << " at (" << bx << ", " << bz << ")";
    EXPECT_LT(std::hypot(bx - world.getCameraTargetX(), bz - world.getCameraTargetZ()), 1.0f)
        << "building type " << b->getType() << " at (" << bx << ", " << bz << ")";
  }
  EXPECT_EQ(buildings, 19) << "the home, ten town houses, seven shops and the lake";
}

// On the town map the view panned sideways off the player, short of where the culling
// wedge ends (the pan limit can stop the camera there): the player is out of the picture,
// so the strip back to the player shows, and a tap on it brings the camera back.
TEST_F(TravelTest, ThePlayerPannedOutOfThePictureIsOfferedTheWayBack) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  game->setState(SceneGame::STATE_PLAY);
  int32_t p[3];
  player->getAttachPoint(p, 0);
  const float px = static_cast<float>(p[0]) / 65536.0f, pz = static_cast<float>(p[2]) / 65536.0f;
  world.setCameraDistance(800);
  app.sizeChanged(480, 320);
  world.setViewport(0, 0, 320, 480);  // the phone's portrait frame buffer, the picture turned
  const float yaw = world.getCameraYaw() * 3.14159265f / 180.0f;
  bool found = false;
  for (float side = 100; side <= 1200 && !found; side += 50) {
    // Sideways across the view: perpendicular to the looking direction (sin yaw, cos yaw).
    world.setCameraTargetX(px + std::cos(yaw) * side);
    world.setCameraTargetZ(pz - std::sin(yaw) * side);
    world.cullAndRender(nullptr);
    found = player->isInView() && !world.isOnScreen(p[0], p[1], p[2]);
  }
  ASSERT_TRUE(found) << "no place where the wedge still counts the player in view off the picture";
  EXPECT_FALSE(game->isPlayerInView());
  int32_t x = game->getCanvasWidth() / 2, y = 10;
  if (midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance()) screen->logicalToDevice(x, y);
  EXPECT_TRUE(game->handleHudTouch(x, y));
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_SHOW_PLAYER);
  for (int32_t i = 0; i < 300 && game->getCameraMode() == SceneGame::CAMERA_SHOW_PLAYER; ++i) game->updateCameraMode(16);
  EXPECT_LT(std::hypot(world.getCameraTargetX() - px, world.getCameraTargetZ() - pz), 2.0f);
  world.cullAndRender(nullptr);
  EXPECT_TRUE(game->isPlayerInView());
}

// On the town map a career taken shows at once: the player's figure is built again with
// the vehicle the player now has.
TEST_F(TravelTest, ACareerTakenOnTheTownMapRebuildsThePlayersFigureWithItsVehicle) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  const int32_t before = player->getModelRebuildCount();
  game->offerCareer(0, 0, true);
  ASSERT_EQ(game->getState(), SceneGame::STATE_CAREER_OFFER);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyYes));
  EXPECT_EQ(state->getCareer(0), 0);
  EXPECT_EQ(player->getModelRebuildCount(), before + 1);
  EXPECT_NE(player->getModel(), nullptr);
}


// Going fishing at the town's lake: the game starts at the lake itself, which stays drawn
// (only a fishing spot of the lakeside gives its place to the tackle); the water is not
// replaced by the ground under it while the player fishes, nor after the game.
TEST_F(TravelTest, FishingAtTheTownsLakeLeavesTheLakeDrawn) {
  ASSERT_NO_FATAL_FAILURE(goFishingAtTheTownsLake([&] { return game->isInMiniGame(); }));
  ASSERT_TRUE(game->isInMiniGame()) << "the player never started fishing: action " << fisher->getCurrentAction()
                                    << " step " << fisher->getStepKind() << " state " << game->getState();
  EXPECT_EQ(game->getMiniGameTarget(), townLake);
  EXPECT_FALSE(townLake->isHidden());
  // The person faces the water: the fish swims in front, over the lake, not on the shore.
  {
    static constexpr int32_t kStep[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const int32_t f = fisher->getFacing();
    ASSERT_GE(f, 0);
    ASSERT_LT(f, 4);
    const int32_t ahead = static_cast<int32_t>(game->getFishingReach()) << 16;
    EXPECT_FALSE(world.isWalkableAt(fisher->getX() + kStep[f][0] * ahead, fisher->getY() + kStep[f][1] * ahead))
        << "facing " << f << " at " << (fisher->getX() >> 16) << "," << (fisher->getY() >> 16);
  }
  for (int32_t i = 0; i < 600 && game->getMiniGameState() == SceneGame::MG_INTRO; ++i) game->update(16);
  // The tackle is drawn at the town figure's size, as it is at a person's in a house (the
  // rod held below the head), not at the person's size beside the small figure. The fish is
  // drawn larger than to scale, yet lower than the figure: the player has to follow it.
  for (int32_t i = 0; i < 600 && game->getMiniGameState() != SceneGame::MG_PLAYING; ++i) game->update(16);
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  ASSERT_TRUE(game->hasFishModel());
  ASSERT_TRUE(game->hasTackleModel());
  auto height = [](midp::Node* n) {
    int32_t b[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
    midp::ModelManager::computeSceneBounds(b, n, n->getParent());
    return static_cast<float>(b[4] - b[1]) / 65536.0f;
  };
  // The figure itself (node 1109), not the car the model keeps hidden beside it.
  const float figure = height(fisher->getModel()->getNode(1109));
  ASSERT_GT(figure, 0.0f);
  EXPECT_LT(height(game->getFishModel()), figure / 3) << "figure " << figure;
  EXPECT_LT(height(game->getTackleModel()), figure / 2) << "figure " << figure;
  // In the game's own framing of the 568 x 320 picture the fish is a fish a player can
  // follow, ten pixels or more across however it is turned, not a speck at the far end of
  // the rod.
  {
    app.sizeChanged(568, 320);
    world.setViewport(0, 0, 320, 568);
    for (int32_t i = 0; i < 600 && !game->isCameraSettled(); ++i) game->updateCameraMode(16);
    world.updateCameraTransform();
    world.cullAndRender(nullptr);
    midp::Node* fish = game->getFishModel();
    int32_t b[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
    midp::ModelManager::computeSceneBounds(b, fish, fish->getParent());
    midp::array<int32_t> at(3);
    int32_t x0 = INT32_MAX, x1 = INT32_MIN, y0 = INT32_MAX, y1 = INT32_MIN;
    for (int32_t corner = 0; corner < 8; ++corner) {
      world.worldToScreen(at, b[corner & 1 ? 3 : 0], b[corner & 2 ? 4 : 1], b[corner & 4 ? 5 : 2]);
      x0 = std::min(x0, at[0]), x1 = std::max(x1, at[0]), y0 = std::min(y0, at[1]), y1 = std::max(y1, at[1]);
    }
    EXPECT_GE(std::max(x1 - x0, y1 - y0), 10) << "the fish spans (" << x0 << ", " << y0 << ") to (" << x1 << ", " << y1 << ")";
    EXPECT_TRUE(world.isOnScreen((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2));
  }
  // Wherever it swims, at either end of its way or in the middle, the fish is in the water:
  // the sample lake's water reaches 78 units either side of the lake's middle, inside its
  // sand (content/models/town/scene_town_map.py).
  {
    int32_t middle[3];
    townLake->getAttachPoint(middle, 0);
    const float cx = static_cast<float>(middle[0]) / 65536.0f, cz = static_cast<float>(middle[2]) / 65536.0f;
    for (float p : {0.0f, 1.0f, 2.0f}) {
      SCOPED_TRACE(p);
      game->setFishPosition(p);
      game->update(16);
      for (int32_t i = 0; i < 5 && game->isPopupShowing(); ++i) {
        game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
        game->setFishPosition(p);
        game->update(16);
      }
      float at[3];
      game->getFishModel()->getTranslationRaw(at);
      EXPECT_LT(std::fabs(at[0] - cx), 78.0f) << "fish at " << at[0] << "," << at[2] << ", lake " << cx << "," << cz;
      EXPECT_LT(std::fabs(at[2] - cz), 78.0f) << "fish at " << at[0] << "," << at[2] << ", lake " << cx << "," << cz;
    }
  }
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(SceneGame::BUTTON_CANCEL));
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_CANCELLED);
  EXPECT_FALSE(townLake->isHidden());
}

// The town map keeps no object atlas: the player's figure, the town's cars and the fishing
// gear at the town's lake each show a picture there, none is drawn plain white.
TEST_F(TravelTest, OnTheTownMapTheFiguresTheCarsAndTheFishingGearArePainted) {
  ASSERT_NO_FATAL_FAILURE(
      goFishingAtTheTownsLake([&] { return game->getMiniGameState() == SceneGame::MG_PLAYING; }));
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  ASSERT_NE(fisher->getModel(), nullptr);
  // The town cars, as the figures' models load them.
  std::vector<midp::ReferenceCountedPointer<midp::Node>> cars;
  for (const char* file : {"townmap_car_blue.m3g", "townmap_car_green.m3g", "townmap_car_red.m3g",
                           "townmap_car_yellow.m3g"}) {
    midp::ReferenceCountedPointer<midp::String> name;
    name = new midp::String(file);
    midp::Node* car = midp::ModelManager::getInstance()->loadPackObjectModel(name.get(), true);
    cars.emplace_back(car);
    if (car) car->release();
  }
  const struct {
    const char* what;
    midp::Node* node;
  } parts[] = {{"figure", fisher->getModel()->getNode(1109)},
               {"fish", game->getFishModel()},
               {"tackle", game->getTackleModel()},
               {"blue car", cars[0].get()},
               {"green car", cars[1].get()},
               {"red car", cars[2].get()},
               {"yellow car", cars[3].get()}};
  for (const auto& part : parts) {
    SCOPED_TRACE(part.what);
    ASSERT_NE(part.node, nullptr);
    EXPECT_EQ(untexturedSurfaces(part.node), std::vector<std::string>());
  }
}

// A fish landed at the town's lake: the figure reels it in and the skill card follows within
// a few seconds, not after a long wait on the lakeside with nothing happening.
TEST_F(TravelTest, AFishLandedAtTheTownsLakeIsFollowedSoonByTheSkillCard) {
  AccelerometerIPhone* acc = AccelerometerIPhone::getInstance();
  ASSERT_NE(acc, nullptr);
  acc->setFilterFactor(1.0f);
  acc->onAcceleration(0, 0, 1.0f);
  ASSERT_NO_FATAL_FAILURE(
      goFishingAtTheTownsLake([&] { return game->getMiniGameState() == SceneGame::MG_PLAYING; }));
  ASSERT_TRUE(game->isInMiniGame());
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_PLAYING);
  // A full meter with the rod on the fish (held flat, in the middle: where the fish swims
  // is the seed's), and a jerk.
  game->setFishPosition(1.0f);
  game->setCatchMeter(1.0f);
  acc->setFilterFactor(0);
  acc->onAcceleration(2.0f, 0.5f, 0.5f);
  game->update(16);
  acc->setFilterFactor(1.0f);
  acc->onAcceleration(0, 0, 1.0f);
  ASSERT_EQ(game->getMiniGameState(), SceneGame::MG_FISH_REEL);
  int32_t frames = 0;
  for (; frames < 3000 && game->getState() != SceneGame::STATE_MESSAGE; ++frames) {
    game->update(16);
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
  }
  EXPECT_EQ(game->getMiniGameState(), SceneGame::MG_SUCCESS);
  EXPECT_EQ(game->getState(), SceneGame::STATE_MESSAGE);
  EXPECT_LT(frames, 300) << "frames from the jerk to the skill card";
}
}  // namespace traveltest

namespace traveltest {

// Every building of the town can be walked to from where the player arrives and from
// every other building, as the player's walks search (a search spans at most 80 tiles): a
// shop the player cannot reach answers "can't get there" whatever the player does.
TEST_F(TravelTest, EveryTownBuildingIsReachedFromWhereThePlayerArrivesAndFromEveryOther) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  ASSERT_TRUE(world.isWalkableAt(player->getX(), player->getY())) << "the player arrives on a blocked tile";
  // Each building's first walkable use point; the player's arrival first.
  struct Place {
    int32_t type, x, y;
  };
  std::vector<Place> places = {{-1, player->getX(), player->getY()}};
  midp::VectorSE<MapObject>* objects = game->getMapObjects();
  for (int32_t i = 0; i < objects->size(); ++i) {
    MapObject* o = objects->elementAt(i);
    if (!(world.getObjectFlags(o->getType()) & 0x40) || o->getUsePointCount() == 0) continue;
    int32_t p[2] = {0, 0};
    bool walkable = false;
    for (int32_t u = 0; u < o->getUsePointCount() && !walkable; ++u) {
      o->getUsePoint(p, u);
      walkable = world.isWalkableAt(p[0], p[1]);
    }
    EXPECT_TRUE(walkable) << "building type " << o->getType() << ": no use point on an open tile";
    if (walkable) places.push_back({o->getType(), p[0], p[1]});
  }
  EXPECT_GE(places.size(), 16u);
  world.clearAvoidTiles();
  for (const Place& from : places)
    for (const Place& to : places) {
      if (&from == &to || to.type < 0 || ((from.x >> 21) == (to.x >> 21) && (from.y >> 21) == (to.y >> 21))) continue;
      EXPECT_GT(world.pathfind(from.x, from.y, to.x, to.y, 8).length, 0)
          << "from " << (from.type < 0 ? std::string("the arrival") : "building type " + std::to_string(from.type))
          << " at tile (" << (from.x >> 21) << ", " << (from.y >> 21) << ") to building type " << to.type
          << " at tile (" << (to.x >> 21) << ", " << (to.y >> 21) << ")";
    }
}

}  // namespace traveltest

namespace traveltest {

// The town's scene description (content/models/town/scene_town_map.json, which the bundle's
// scene file is written from): each named object.
nlohmann::json townScene() {
  std::ifstream in(std::string(ZIBS_GAMEDATA_SOURCES_DIR) + "/../models/town/scene_town_map.json");
  nlohmann::json scene = nlohmann::json::parse(in, nullptr, false);
  nlohmann::json byName = nlohmann::json::object();
  if (scene.is_object())
    for (const nlohmann::json& o : scene["objects"]) byName[o["name"].get<std::string>()] = o;
  return byName;
}

// A building's drawn triangles in its own frame: corners (x, height, z) and the town atlas
// cell (0-15) its texture coordinates fall in, from every mesh of the building's group.
struct Triangle {
  float p[3][3];
  int32_t cell;
};
std::vector<Triangle> buildingTriangles(const nlohmann::json& scene, int32_t modelId) {
  std::vector<Triangle> out;
  for (const auto& [name, group] : scene.items()) {
    if (group["type"] != "Group" || group.value("userId", 0) != modelId) continue;
    for (const nlohmann::json& child : group["children"]) {
      const nlohmann::json& mesh = scene[child.get<std::string>()];
      if (mesh["type"] != "Mesh") continue;
      const nlohmann::json& vb = scene[mesh["vertexBuffer"].get<std::string>()];
      const std::vector<float> pos = scene[vb["positions"].get<std::string>()]["values"];
      const std::vector<float> uv = scene[vb["texCoords"][0]["array"].get<std::string>()]["values"];
      const nlohmann::json& strips = scene[mesh["submeshes"][0]["indexBuffer"].get<std::string>()];
      int32_t first = strips["startIndex"];
      for (int32_t length : strips["stripLengths"]) {
        for (int32_t t = 0; t + 2 < length; ++t) {
          Triangle tri{};
          float u = 0, v = 0;
          for (int32_t k = 0; k < 3; ++k) {
            const int32_t i = first + t + k;
            for (int32_t c = 0; c < 3; ++c) tri.p[k][c] = pos[static_cast<size_t>(3 * i + c)];
            u += uv[static_cast<size_t>(2 * i)] / 3, v += uv[static_cast<size_t>(2 * i + 1)] / 3;
          }
          tri.cell = static_cast<int32_t>(v * 4) * 4 + static_cast<int32_t>(u * 4);
          out.push_back(tri);
        }
        first += length;
      }
    }
  }
  return out;
}

// The shops look alike and unlike the houses: flat roofs. No shop has a sloped surface, and
// the picture on a shop's roof is none that a house's pitched roof shows, so a shop's roof
// does not read as a house's tiles seen from above.
TEST_F(TravelTest, TheShopsHaveFlatRoofsThatNoHousesRoofLooksLike) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  const nlohmann::json scene = townScene();
  ASSERT_FALSE(scene.empty());
  std::set<int32_t> shopRoofCells, pitchedRoofCells;
  int32_t shops = 0, houses = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* b = game->getMapObjects()->elementAt(i);
    if (!(world.getObjectFlags(b->getType()) & 0x40) || (b->getKind() != 40 && b->getKind() != 41)) continue;
    const std::vector<Triangle> triangles =
        buildingTriangles(scene, world.getObjectDef(b->getType()).modelId);
    ASSERT_FALSE(triangles.empty()) << "building type " << b->getType();
    int32_t sloped = 0;
    for (const Triangle& t : triangles) {
      const bool level = t.p[0][1] == t.p[1][1] && t.p[1][1] == t.p[2][1];
      // A wall stands upright: its corners cover no area seen from above.
      const float area = (t.p[1][0] - t.p[0][0]) * (t.p[2][2] - t.p[0][2]) -
                         (t.p[1][2] - t.p[0][2]) * (t.p[2][0] - t.p[0][0]);
      if (!level && std::fabs(area) > 0.5f) {
        ++sloped;
        if (b->getKind() == 40) pitchedRoofCells.insert(t.cell);
      } else if (level && t.p[0][1] > 40 && b->getKind() == 41) {
        shopRoofCells.insert(t.cell);
      }
    }
    if (b->getKind() == 41) {
      ++shops;
      EXPECT_EQ(sloped, 0) << "shop type " << b->getType() << " has a sloped roof";
    } else {
      ++houses;
      EXPECT_GT(sloped, 0) << "house type " << b->getType() << " has no pitched roof";
    }
  }
  EXPECT_EQ(shops, 7);
  EXPECT_EQ(houses, 11);
  ASSERT_FALSE(shopRoofCells.empty());
  for (int32_t cell : shopRoofCells)
    EXPECT_EQ(pitchedRoofCells.count(cell), 0u)
        << "atlas cell " << cell << " is on a shop's roof and a house's";
}

// Zoomed in, half way and all the way out, a tap anywhere on a building as drawn (its roof's
// corners, its top, its walls' top corners, a little inside the outline) picks it, and on the
// grocery's roof opens the grocery's wheel instead of sending the player walking.
TEST_F(TravelTest, ATapOnABuildingsRoofPicksItAtEveryZoom) {
  ASSERT_NO_FATAL_FAILURE(loadTownInPlay());
  const nlohmann::json scene = townScene();
  ASSERT_FALSE(scene.empty());
  midp::array<int32_t> screen(3);
  for (float distance : {800.0f, 1300.0f, 1800.0f}) {
    for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
      MapObject* b = game->getMapObjects()->elementAt(i);
      if (!(world.getObjectFlags(b->getType()) & 0x40)) continue;
      SCOPED_TRACE("building type " + std::to_string(b->getType()) + " at distance " +
                   std::to_string(distance));
      world.setCameraDistance(distance);
      world.setCameraTargetX(static_cast<float>(b->getX()) / 65536.0f);
      world.setCameraTargetZ(static_cast<float>(b->getY()) / 65536.0f);
      world.updateCameraTransform();
      world.cullAndRender(nullptr);
      ASSERT_TRUE(b->isInView());
      // The drawn points farthest out on each side (the highest of them), and the highest of
      // all: a roof's corners and its top. The models are square, so a quarter turn keeps them.
      float pts[5][3] = {};
      float best[5] = {-1e9f, -1e9f, -1e9f, -1e9f, -1e9f};
      for (const Triangle& t : buildingTriangles(scene, world.getObjectDef(b->getType()).modelId))
        for (const auto& p : t.p) {
          if (p[1] <= 0) continue;
          const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
          for (int32_t k = 0; k < 5; ++k) {
            const float score = k < 4 ? (signs[k][0] * p[0] + signs[k][1] * p[2]) * 1000 + p[1] : p[1];
            if (score > best[k]) best[k] = score, std::copy(p, p + 3, pts[k]);
          }
        }
      // Placed as the building's model is drawn on the map.
      midp::Node* model = b->getModel() ? b->getModel()->getGroup() : nullptr;
      ASSERT_TRUE(model && model->getParent());
      midp::ReferenceCountedPointer<midp::Transform> placed(new midp::Transform());
      model->getTransformTo(model->getParent(), placed.get());
      int32_t sx[5], sy[5], cx = 0, cy = 0;
      for (int32_t k = 0; k < 5; ++k) {
        midp::array<int32_t> v(4);
        for (int32_t c = 0; c < 3; ++c) v[c] = static_cast<int32_t>(pts[k][c] * 65536);
        v[3] = 65536;
        placed->transform(v);
        world.worldToScreen(screen, v[0], v[1], v[2]);
        sx[k] = screen[0], sy[k] = screen[1];
        cx += sx[k] / 5, cy += sy[k] / 5;
      }
      for (int32_t k = 0; k < 5; ++k) {
        // A tenth of the way in from the outline.
        const int32_t x = sx[k] + (cx - sx[k]) / 10, y = sy[k] + (cy - sy[k]) / 10;
        MapObject* picked = game->pickObjectAt(x, y, 0);
        EXPECT_EQ(picked, b) << "point " << k << " at (" << x << ", " << y << ") picked type "
                             << (picked ? picked->getType() : -1);
      }
    }
  }
  // The grocery's roof, all the way out: its wheel, no walk.
  MapObject* grocery = game->findMapObjectOfType(153);
  ASSERT_NE(grocery, nullptr);
  world.setCameraDistance(1800);
  world.setCameraTargetX(static_cast<float>(grocery->getX()) / 65536.0f);
  world.setCameraTargetZ(static_cast<float>(grocery->getY()) / 65536.0f);
  world.updateCameraTransform();
  world.cullAndRender(nullptr);
  int32_t top[3];
  grocery->getAttachPoint(top, 0);
  world.worldToScreen(screen, top[0] + (40 << 16), 72 << 16, top[2] + (40 << 16));
  game->onMapTap(screen[0], screen[1]);
  EXPECT_TRUE(game->isActionMenuOpen());
  EXPECT_EQ(game->getCameraFocus(), grocery);
  EXPECT_NE(game->getPlayerZib()->getCurrentAction(), 111) << "a walk order";
}

// The name bubbles of used buildings give way while a building's wheel is open (a
// building's own bubble stood among its wheel's bars) and come back when it closes.
TEST_F(TravelTest, NameBubblesGiveWayToAnOpenWheel) {
  ASSERT_NO_FATAL_FAILURE(loadTownInPlay());
  MapObject* restaurant = game->findMapObjectOfType(kRestaurant);
  ASSERT_NE(restaurant, nullptr);
  state->markObjectTypeUsed(kRestaurant);
  world.setCameraTargetX(static_cast<float>(restaurant->getX()) / 65536.0f);
  world.setCameraTargetZ(static_cast<float>(restaurant->getY()) / 65536.0f);
  world.updateCameraTransform();
  world.cullAndRender(nullptr);
  game->paintHud(nullptr);
  ASSERT_EQ(game->getBuildingLabels().size(), 1u);
  midp::array<int32_t> at(3);
  int32_t p[3];
  restaurant->getAttachPoint(p, 0);
  world.worldToScreen(at, p[0], p[1], p[2]);
  game->onMapTap(at[0], at[1]);
  ASSERT_EQ(game->getActionMenuTarget(), restaurant);
  game->paintHud(nullptr);
  EXPECT_TRUE(game->getBuildingLabels().empty());
  game->closeActionMenuIfOpen();
  game->paintHud(nullptr);
  EXPECT_EQ(game->getBuildingLabels().size(), 1u);
}

// A person standing in front of a town building, where the building's drawn outline also
// lies under the finger, is picked (before, the outline won over everything that is not a
// building); one standing behind it, hidden by it, is not: the tap goes to the building.
TEST_F(TravelTest, APersonInFrontOfABuildingIsPickedOneBehindItIsNot) {
  ASSERT_NO_FATAL_FAILURE(loadTownInPlay());
  MapObject* person = game->createMapObject(MapObject::TYPE_NPC, 0, 0, 0, 0, lifetest::TOM);
  ASSERT_NE(person, nullptr);
  ASSERT_TRUE(person->hasDefFlag(2));
  midp::array<int32_t> screen(3);
  int32_t cases[2] = {0, 0};  // in front, behind
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* b = game->getMapObjects()->elementAt(i);
    if (!(world.getObjectFlags(b->getType()) & 0x40)) continue;
    world.setCameraDistance(1300);
    world.setCameraTargetX(static_cast<float>(b->getX()) / 65536.0f);
    world.setCameraTargetZ(static_cast<float>(b->getY()) / 65536.0f);
    world.updateCameraTransform();
    world.cullAndRender(nullptr);
    // The building's model box on the map, and the way to the camera along the ground.
    midp::Node* model = b->getModel() ? b->getModel()->getGroup() : nullptr;
    ASSERT_TRUE(model && model->getParent());
    int32_t box[6] = {INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN, INT32_MIN};
    midp::ModelManager::computeSceneBounds(box, model, model->getParent());
    if (box[4] - box[1] < (30 << 16)) continue;  // a flat place (the lake) hides nobody behind it
    float cam[4] = {0, 0, 0, 1};
    world.getCameraTransform()->transformRaw(cam, 4);
    const float cx = (box[0] + box[3]) / 131072.0f, cz = (box[2] + box[5]) / 131072.0f;
    float dx = cam[0] - cx, dz = cam[2] - cz;
    const float len = std::hypot(dx, dz);
    dx /= len, dz /= len;
    // Just off the box on the camera's side, and on the far side.
    const float half = std::max(std::abs((box[3] - box[0]) / 131072.0f * dx) + std::abs((box[5] - box[2]) / 131072.0f * dz),
                                1.0f);
    const float across = std::abs((box[3] - box[0]) / 65536.0f * dz) + std::abs((box[5] - box[2]) / 65536.0f * dx);
    for (int32_t side = 0; side < 2; ++side)
      for (float lateral : {-0.35f, 0.0f, 0.35f}) {
        const float k = (side == 0 ? 1.0f : -1.0f) * (half + 2.0f), l = lateral * across;
        person->setPosition(static_cast<int32_t>((cx + k * dx - l * dz) * 65536.0f),
                            static_cast<int32_t>((cz + k * dz + l * dx) * 65536.0f));
        person->updateModelTransforms();
        // The person's highest pick point (the head), drawn over the building's front.
        int32_t top[3] = {0, INT32_MIN, 0};
        for (int32_t k = 0; k < person->getPickPointCount(); ++k) {
          int32_t q[3];
          person->getPickPoint(q, k);
          if (q[1] > top[1]) std::copy(q, q + 3, top);
        }
        world.worldToScreen(screen, top[0], top[1], top[2]);
        // Only where the building is what lies under it without the person.
        person->setInView(false);
        if (game->pickObjectAt(screen[0], screen[1], 0) != b) continue;
        person->setInView(true);
        ++cases[side];
        SCOPED_TRACE(testing::Message() << "building type " << b->getType() << (side == 0 ? ", in front" : ", behind")
                                        << ", across " << lateral);
        EXPECT_EQ(game->pickObjectAt(screen[0], screen[1], 0), side == 0 ? person : b);
      }
  }
  EXPECT_GE(cases[0], 3);
  EXPECT_GE(cases[1], 1);
}

// From where the town opens, a few drags of the map bring every building into the picture
// clear of the HUD, its name bubble too once the player has used it; and a bubble that
// would stand under the zoom slider (a building at the picture's right edge) moves out
// from under it, still on the screen.
TEST_F(TravelTest, FromTheStartViewAFewDragsShowEveryBuildingAndItsNameClearOfTheHud) {
  ASSERT_NO_FATAL_FAILURE(loadTownInPlay());
  const float startX = world.getCameraTargetX(), startZ = world.getCameraTargetZ();
  const int32_t W = game->getCanvasWidth(), H = game->getCanvasHeight();
  midp::array<int32_t> screen(3);
  game->paintHud(nullptr);  // lays the slider out
  const std::vector<SceneGame::HudRect> widgets = game->getHudWidgetRects();
  ASSERT_GE(widgets.size(), 3u);
  auto under = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    for (const SceneGame::HudRect& w : widgets)
      if (x0 < w.x + w.width && x1 > w.x && y0 < w.y + w.height && y1 > w.y) return true;
    return false;
  };
  auto project = [&](MapObject* b, int32_t& x, int32_t& y) {
    world.updateCameraTransform();
    world.cullAndRender(nullptr);
    int32_t p[3];
    b->getAttachPoint(p, 0);
    world.worldToScreen(screen, p[0], p[1], p[2]);
    x = screen[0], y = screen[1];
  };
  // One drag of the map, from (x0, y0) to (x1, y1), as the finger gives it.
  auto drag = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    midp::array<int32_t> data(10);
    data[1] = x0, data[2] = y0, data[5] = x0, data[6] = y0, data[9] = 16;
    game->onMapGesture(Scene::EVENT_POINTER_PRESSED, data);
    game->onMapGesture(Scene::EVENT_DRAG_START, data);
    data[5] = x1, data[6] = y1;
    game->onMapGesture(Scene::EVENT_DRAG_MOVE, data);
    game->onMapGesture(Scene::EVENT_POINTER_RELEASED, data);
    game->stopCameraMotion();
  };
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* b = game->getMapObjects()->elementAt(i);
    if (!(world.getObjectFlags(b->getType()) & 0x40)) continue;
    SCOPED_TRACE("building type " + std::to_string(b->getType()));
    state->markObjectTypeUsed(b->getType());
    world.setCameraTargetX(startX);
    world.setCameraTargetZ(startZ);
    int32_t x = 0, y = 0, drags = 0;
    project(b, x, y);
    // Each drag pulls the building towards the middle by at most 250 pixels.
    for (;
         drags < 8 && (x < 60 || x > W - 60 || y < 60 || y > H - 60 || under(x - 40, y - 40, x + 40, y + 10));
         ++drags) {
      const int32_t dx = std::clamp(W / 2 - x, -250, 250), dy = std::clamp(H / 2 - y, -250, 250);
      drag(W / 2 - dx / 2, H / 2 - dy / 2, W / 2 - dx / 2 + dx, H / 2 - dy / 2 + dy);
      project(b, x, y);
    }
    EXPECT_LE(drags, 4) << "the building stays at (" << x << ", " << y << ")";
    EXPECT_TRUE(b->isInView());
    // The building at the picture's right edge, level with the slider's middle: the bubble
    // keeps clear of every HUD piece and on the screen, wherever the building is shown.
    const SceneGame::HudRect& slider = widgets.front();
    ASSERT_GT(slider.x, W / 2) << "the slider first";
    const std::pair<int32_t, int32_t> shown(x, y),
        atSlider(slider.x + slider.width / 2, slider.y + slider.height / 2);
    for (const auto& [tx, ty] : {shown, atSlider}) {
      for (int32_t k = 0; k < 6; ++k) {
        project(b, x, y);
        drag(x, y, tx, ty);
      }
      project(b, x, y);
      game->paintHud(nullptr);
      const SceneGame::BuildingLabel* label = nullptr;
      for (const SceneGame::BuildingLabel& l : game->getBuildingLabels())
        if (l.nameId == b->getNameTextId()) label = &l;
      ASSERT_NE(label, nullptr) << "no name bubble with the building at (" << x << ", " << y << ")";
      EXPECT_FALSE(
          under(label->left, label->bottom - label->height, label->left + label->width, label->bottom))
          << "the bubble at (" << label->left << ", " << label->bottom
          << ") is under the HUD, the building at (" << x << ", " << y << ")";
      EXPECT_GE(label->left, 0);
      EXPECT_LE(label->left + label->width, W);
      EXPECT_GE(label->bottom - label->height, 0);
    }
    // The home just below the picture, its bubble's foot over the bottom bar: the bubble
    // stays where the building is, rather than move up over another building.
    if (b->getType() != 140) continue;
    for (int32_t k = 0; k < 6; ++k) {
      project(b, x, y);
      drag(x, y, W / 2, H + 4);
    }
    project(b, x, y);
    ASSERT_GE(y, H) << "the home at (" << x << ", " << y << ")";
    ASSERT_LT(y, H + 10) << "the home at (" << x << ", " << y << ")";
    game->paintHud(nullptr);
    for (const SceneGame::BuildingLabel& l : game->getBuildingLabels())
      if (l.nameId == b->getNameTextId()) {
        EXPECT_EQ(l.bottom, y) << "the bubble moved with its building off the picture";
      }
  }
}

}  // namespace traveltest

namespace traveltest {

// A mouse dragged over the town map as a player drags it, 20 pixels every 30 ms and let
// go with its last move or a frame later: the view follows it while it moves, the last
// move included, by
// the pan's world units per pixel; once it lets go the view glides on for 700 ms at the
// mouse's speed, not at the speed of one frame's jump, which threw it screens away. Frames
// of 16 and 33 ms, across and down the picture, at the start's distance and zoomed out.
TEST_F(TravelTest, TheTownMapFollowsADraggedMouseAndGlidesOnAtItsSpeed) {
  load(98);
  ASSERT_TRUE(game->isMacroMap());
  state->offerNewWish();  // no dream offer over the town meanwhile
  game->setState(SceneGame::STATE_PLAY);
  app.sizeChanged(568, 320);
  world.setViewport(0, 0, 320, 568);
  auto pointer = [&](int32_t type, int32_t x, int32_t y) {
    midp::array<int32_t> data(3);
    data[0] = 0, data[1] = x, data[2] = y;
    game->handleEvent(type, data);
  };
  // Cards that come up (the town's, the first drag's hint) hold the play; they are
  // acknowledged as they come.
  auto frame = [&](int32_t ms) {
    game->update(ms);
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
  };
  for (int32_t i = 0; i < 300; ++i) frame(16);
  constexpr int32_t kSteps = 10, kStepPx = 20, kStepMs = 30;
  for (int32_t distance : {1000, 1800})
    for (int32_t frameMs : {16, 33})
      for (bool down : {false, true})
        for (bool releaseLater : {false, true}) {
        SCOPED_TRACE("distance " + std::to_string(distance) + ", frames of " + std::to_string(frameMs) + " ms, " +
                     (down ? "down" : "across") + (releaseLater ? ", let go a frame later" : ""));
        ASSERT_EQ(game->getState(), SceneGame::STATE_PLAY);
        world.setCameraDistance(static_cast<float>(distance));
        const float cx = world.getLimitCentreX(), cz = world.getLimitCentreY();
        world.setCameraTargetX(cx);
        world.setCameraTargetZ(cz);
        game->stopCameraMotion();
        // The steps fall between frames, the last one with the release; the drag keeps within
        // the picture and clear of the HUD.
        const int32_t px = 150, py = 40, dx = down ? 0 : kStepPx, dy = down ? kStepPx : 0;
        pointer(Scene::EVENT_POINTER_PRESSED, px, py);
        for (int32_t now = 0, step = 0; step < kSteps;) {
          frame(frameMs);
          now += frameMs;
          for (; step < kSteps && (step + 1) * kStepMs <= now; ++step)
            pointer(Scene::EVENT_POINTER_DRAGGED, px + dx * (step + 1), py + dy * (step + 1));
        }
        if (releaseLater) frame(frameMs);
        pointer(Scene::EVENT_POINTER_RELEASED, px + dx * kSteps, py + dy * kSteps);
        const float rx = world.getCameraTargetX(), rz = world.getCameraTargetZ();
        for (int32_t t = 0; t < 1500; t += frameMs) frame(frameMs);
        const float ex = world.getCameraTargetX(), ez = world.getCameraTargetZ();
        // The first step starts the drag; the other nine move the view by the town's pan
        // scale, 1.5 world units a pixel at distance 800 and one more for each 1000 further.
        const float k = 1.5f + 0.001f * (static_cast<float>(distance) - 800.0f);
        const float moved = std::hypot(rx - cx, rz - cz), expected = k * (kSteps - 1) * kStepPx;
        EXPECT_NEAR(moved, expected, 0.03f * expected);
        // The glide: 700 ms from the mouse's speed down to nothing, 350 ms of that speed,
        // on along the drag.
        const float glided = std::hypot(ex - rx, ez - rz);
        const float speed = moved / static_cast<float>((kSteps - 1) * kStepMs);
        EXPECT_GT(glided, 0.4f * speed * 350.0f) << glided << " after " << moved;
        EXPECT_LT(glided, 1.3f * speed * 350.0f) << glided << " after " << moved;
        EXPECT_GT((ex - rx) * (rx - cx) + (ez - rz) * (rz - cz), 0.9f * glided * moved);
      }
}

}  // namespace traveltest

namespace traveltest {

constexpr int32_t kRedCar = 34;
constexpr int32_t kCarDrive = 707, kTownWalk = 705;  // the car's and the figure's walk animations
constexpr int32_t kHeadlamps[] = {5050, 5051};

// A trip of more than eight tiles across the town by a player who owns a car, started while
// the player is out of the picture: the camera goes along; on the road the car shows and
// plays its driving animation, its headlamps lit at night (and dark by day); arrived, the
// figure walks again and the camera is let go.
TEST_F(TravelTest, ACarTripAcrossTownDrivesTheCarWithItsLampsAndTheCameraGoesAlong) {
  state->addItems(kRedCar, 1);
  // The town figures take their cars from this game (the program's engine is not the test's).
  midp::ModelManager::getInstance()->setGameSources(state.get(), &world);
  load(98);
  game->setState(SceneGame::STATE_PLAY);
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->getModel(), nullptr);
  auto lampsLit = [&] {
    int32_t lit = 0;
    for (int32_t id : kHeadlamps) {
      midp::Node* lamp = player->getModel()->getNode(id);
      EXPECT_NE(lamp, nullptr) << "the car has no headlamp " << id;
      lit += lamp && lamp->isRenderingEnabled();
    }
    return lit;
  };
  ASSERT_FALSE(world.areTownLightsOn()) << "the game starts by day";
  EXPECT_EQ(lampsLit(), 0) << "by day";
  // Night falls (21:00) and the town relights.
  const int32_t toNight = (21 * 60 - state->getMinuteOfDay() + 1440) % 1440;
  advanceTo(state->getTime() + toNight);
  for (int32_t i = 0; i < 60; ++i) game->update(16);
  ASSERT_TRUE(world.areTownLightsOn());

  // The building farthest from the player.
  int32_t to[2] = {0, 0};
  int64_t farthest = 0;
  midp::VectorSE<MapObject>* objects = game->getMapObjects();
  for (int32_t i = 0; i < objects->size(); ++i) {
    MapObject* o = objects->elementAt(i);
    if (!(world.getObjectFlags(o->getType()) & 0x40) || o->getUsePointCount() == 0) continue;
    int32_t p[2] = {0, 0};
    o->getUsePoint(p, 0);
    const int64_t d = std::llabs(static_cast<int64_t>(p[0]) - player->getX()) +
                      std::llabs(static_cast<int64_t>(p[1]) - player->getY());
    if (world.isWalkableAt(p[0], p[1]) && d > farthest) farthest = d, to[0] = p[0], to[1] = p[1];
  }
  ASSERT_GT(farthest, 8 * 0x200000) << "no building more than eight tiles away";

  player->setInView(false);  // the player has been panned out of the picture
  player->startAction(life::ACTION_WALKTO, nullptr, to[0], to[1]);
  ASSERT_EQ(player->getMode(), MapObjectZib::MODE_WALKING);
  EXPECT_EQ(game->getCameraFollowTarget(), player);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FOLLOW_PERSON);
  int32_t carFrames = 0, followedFrames = 0, frames = 0;
  for (; frames < 6000 && player->getMode() == MapObjectZib::MODE_WALKING; ++frames) {
    game->update(16);
    if (game->isPopupShowing()) game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(kKeyOk));
    if (player->getMode() != MapObjectZib::MODE_WALKING) break;
    followedFrames += game->getCameraFollowTarget() == player;
    if (player->getBodyType() == 3) {
      ++carFrames;
      EXPECT_EQ(player->getBodyAnim(), kCarDrive) << "frame " << frames;
      EXPECT_EQ(lampsLit(), 2) << "frame " << frames;
    } else {
      EXPECT_EQ(player->getBodyAnim(), kTownWalk) << "frame " << frames;
    }
  }
  EXPECT_GT(carFrames, 0) << "the car never showed";
  EXPECT_EQ(followedFrames, frames) << "the camera let the player go on the way";
  EXPECT_EQ(std::llabs(static_cast<int64_t>(player->getX()) - to[0]) +
                std::llabs(static_cast<int64_t>(player->getY()) - to[1]),
            0)
      << "the trip ended short after " << frames << " frames";
  EXPECT_EQ(player->getBodyType(), 2);
  EXPECT_NE(game->getCameraFollowTarget(), player);
  EXPECT_EQ(game->getCameraMode(), SceneGame::CAMERA_FREE);
  midp::ModelManager::getInstance()->setGameSources(nullptr, nullptr);
}

}  // namespace traveltest
