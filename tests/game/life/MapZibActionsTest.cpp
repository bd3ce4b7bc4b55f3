// Persons acting in the sample home on 16 ms frames with the bundle's animation lengths:
// step lists run in order, postures change one transition at a time, actions cancel with
// the player's message, pairs talk and cool down, idle persons pick what meets their
// wants, and objects and partners removed under a person are let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <tuple>
#include <utility>
#include <vector>

#include "../assets/SoundTestFakes.h"
#include "LifeTestSupport.h"
#include "game/assets/AnimTable3D.h"
#include "host/foundation/Directories.h"

using namespace lifetest;

namespace mapzibactions {
constexpr int32_t kFrame = 16;
constexpr int32_t kFridge = 82, kBath = 37, kToilet = 127, kBed = 39, kChair = 55, kGardenPatch = 30;
constexpr int32_t kFishingSpot = 8, kPuddle = 12;
constexpr int32_t kSnack = 131, kHaveBath = 121, kSitChair = 156, kPlant = 116, kTend = 118, kGoFishing = 164;
constexpr int32_t kMopUp = 160, kBladderFailure = 4, kBladderExplosion = 10, kListen = 2;

class MapZibActionsTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    if (HasFatalFailure()) return;
    readAnimationTable(ZIBS_ANIM3D_FILE);
    if (HasFatalFailure()) return;
    world.prepareWorldHouse(0);  // room 0 spans tiles x -4..1, y -3..1
  }
  static int32_t centre(int32_t tile) { return ZibWorld::tileCenterX(tile); }
  // An object of the type on a free tile of room 0 whose use point the person can reach.
  MapObject* placeReachable(int32_t type, MapObjectZib* who, int32_t fromY = -3) {
    for (int32_t ty = fromY; ty <= 1; ++ty)
      for (int32_t tx = -4; tx <= 1; ++tx)
        for (int32_t f = 0; f < 4; ++f) {
          if (game->findObjectCoveringTile(tx, ty) || std::abs(tx - who->getTileX()) + std::abs(ty - who->getTileY()) < 2)
            continue;
          MapObject* o = game->createMapObjectOnTile(type, tx, 0, ty, f, -1);
          if (!o) continue;
          if (o->findBestUsePoint(who->getX(), who->getY(), true, who) >= 0) return o;
          game->removeMapObject(o);
        }
    return nullptr;
  }
  void run(int32_t ms) {
    for (int32_t t = 0; t < ms; t += kFrame) game->updateMapObjects(kFrame);
  }
  // Runs until the person is idle with no action, collecting the step kinds and
  // postures it went through (each change once).
  struct Trace {
    std::vector<int32_t> steps, postures;
    int32_t ms = 0;
  };
  Trace runTraced(MapObjectZib* zib, int32_t maxMs) {
    Trace t;
    auto note = [](std::vector<int32_t>& v, int32_t x) {
      if (v.empty() || v.back() != x) v.push_back(x);
    };
    note(t.steps, zib->getStepKind());
    note(t.postures, zib->getPosture());
    for (; t.ms < maxMs; t.ms += kFrame) {
      game->updateMapObjects(kFrame);
      if (zib->getStepKind() != 0) note(t.steps, zib->getStepKind());
      note(t.postures, zib->getPosture());
      if (zib->getMode() == MapObjectZib::MODE_IDLE && zib->getCurrentAction() == 0) break;
    }
    return t;
  }
  std::vector<int32_t> requestValues(const char* what) const {
    std::vector<int32_t> v;
    for (const SceneGame::Request& r : game->getRequests())
      if (r.what == what) v.push_back(r.a);
    return v;
  }
};

// The player sent to the fridge walks there, faces it, pays 10 and eats for five seconds;
// without the money the snack is cancelled with message 2383 before eating.
TEST_F(MapZibActionsTest, SnackWalksFacesPaysAndEatsOrIsCancelledWithoutMoney) {
  struct Case {
    int32_t money;
    bool eats;
  } cases[] = {{100, true}, {5, false}};
  for (const Case& c : cases) {
    game->clearRequests();
    state->addMoney(c.money - state->getMoney());
    MapObjectZib* player = placeZib(0, -3, 0);
    MapObject* fridge = placeReachable(kFridge, player);
    ASSERT_NE(fridge, nullptr);
    player->startAction(kSnack, fridge, 0, 0);
    int32_t performing = 0;
    Trace t;
    for (; t.ms < 15000; t.ms += kFrame) {
      game->updateMapObjects(kFrame);
      if (player->getStepKind() != 0 && (t.steps.empty() || t.steps.back() != player->getStepKind()))
        t.steps.push_back(player->getStepKind());
      if (player->getMode() == MapObjectZib::MODE_PERFORMING) performing += kFrame;
      if (player->getCurrentAction() == 0) break;
    }
    if (c.eats) {
      EXPECT_EQ(t.steps, (std::vector<int32_t>{1, 17}));  // facing and paying take no frame
      EXPECT_EQ(state->getMoney(), c.money - 10);
      EXPECT_NEAR(performing, 5000, 2 * kFrame);
      EXPECT_EQ(player->getCompletedActionCount(), 1);
      EXPECT_EQ(requestValues("sound"), std::vector<int32_t>{70});
    } else {
      EXPECT_EQ(state->getMoney(), c.money);
      EXPECT_EQ(performing, 0);
      EXPECT_EQ(player->getCompletedActionCount(), 0);
      EXPECT_EQ(requestValues("message"), std::vector<int32_t>{2383});
    }
    game->removeMapObject(player);
    game->removeMapObject(fridge);
    run(kFrame);
  }
}

// A bath runs postures 0 -> 12 -> 13 -> 12 -> 0; the model changes into the bathing outfit
// one second into the first changing animation and back one second into the last.
TEST_F(MapZibActionsTest, BathVisitRunsItsPosturesAndSwapsTheOutfitOneSecondIn) {
  MapObjectZib* player = placeZib(0, -3, 0);
  MapObject* bath = placeReachable(kBath, player);
  ASSERT_NE(bath, nullptr);
  player->startAction(kHaveBath, bath, 0, 0);
  Trace t;
  std::vector<int32_t> swapElapsed;
  bool outfit = player->isInBathingOutfit();
  for (; t.ms < 30000; t.ms += kFrame) {
    game->updateMapObjects(kFrame);
    if (t.postures.empty() || t.postures.back() != player->getPosture()) t.postures.push_back(player->getPosture());
    if (player->isInBathingOutfit() != outfit) {
      outfit = player->isInBathingOutfit();
      EXPECT_EQ(player->getPostureAnim(), 93);
      swapElapsed.push_back(player->getBodyAnimElapsed());
    }
    if (player->getCurrentAction() == 0) break;
  }
  EXPECT_EQ(t.postures, (std::vector<int32_t>{0, 12, 13, 12, 0}));
  ASSERT_EQ(swapElapsed.size(), 2u);
  for (int32_t e : swapElapsed) {
    EXPECT_GE(e, 1000);
    EXPECT_LT(e, 1000 + 2 * kFrame);
  }
  EXPECT_FALSE(player->isInBathingOutfit());
  EXPECT_EQ(player->getCompletedActionCount(), 1);
  EXPECT_EQ(bath->getState(), 0);  // drained
}

// Sitting down from the chair's use point: the animation follows how the person stands to
// the chair (the same way 30, turned away 30 after turning about, a quarter turn 85 or 86);
// each turns the person to the chair's front.
// A seat with no way out lets the person stand in place without an animation, and the
// action goes on.
TEST_F(MapZibActionsTest, TakingASeatAndStandingUpWithNoWayOut) {
  MapObject* chair = game->createMapObjectOnTile(kChair, -1, 0, 0, 1, -1);
  ASSERT_NE(chair, nullptr);
  const int32_t F = chair->getFacing();
  int32_t p[2];
  chair->getUsePoint(p, 0);
  struct Case {
    int32_t facing, anim, facingAfter;
  } cases[] = {{F, 30, F}, {(F + 2) & 3, 30, F}, {(F + 1) & 3, 85, F}, {(F + 3) & 3, 86, F}};
  for (const Case& c : cases) {
    MapObjectZib* ruth = placeZib(RUTH, p[0] >> 21, p[1] >> 21);
    ruth->setFacing(c.facing);
    ruth->startAction(kSitChair, chair, 0, 0);
    EXPECT_EQ(ruth->getMode(), MapObjectZib::MODE_POSTURE) << c.facing;
    EXPECT_EQ(ruth->getPostureAnim(), c.anim) << c.facing;
    EXPECT_EQ(ruth->getFacing(), c.facingAfter) << c.facing;
    game->removeMapObject(ruth);
    run(kFrame);
  }

  MapObjectZib* player = placeZib(0, p[0] >> 21, p[1] >> 21);
  player->setFacing(F);
  player->startAction(kSitChair, chair, 0, 0);
  run(3000);
  EXPECT_EQ(player->getPosture(), 1);
  EXPECT_EQ(player->getCurrentAction(), kSitChair);  // sits on, idle
  EXPECT_EQ(player->getMode(), MapObjectZib::MODE_IDLE);

  // Forward and both sides walled in: no animation, the person stands where it is.
  for (auto [vx, vy] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{0, -1}})
    world.setTileFlags(chair->getTileX() + MapObject::rotateVecX(vx, vy, F),
                       chair->getTileY() + MapObject::rotateVecY(vx, vy, F), 1, 1, -1, ZibWorld::TILE_BLOCKED);
  int32_t x0 = player->getX(), y0 = player->getY();
  player->startAction(WALKTO, nullptr, centre(-3), centre(0));
  EXPECT_EQ(player->getStepKind(), 31);
  EXPECT_EQ(player->getPosture(), 0);
  EXPECT_EQ(player->getX(), x0);
  EXPECT_EQ(player->getY(), y0);
  run(kFrame);
  EXPECT_NE(player->getStepKind(), 31);  // the walk step came back
}

// Going to bed: however the person walked up to it, it lies down with its back to the bed
// (the lying stances carry the body backwards), so it sleeps on the bed, not beside it.
TEST_F(MapZibActionsTest, APersonGoingToBedLiesDownWithItsBackToTheBed) {
  // The furnished home, without the player its start marker makes.
  removeAllMapObjects();
  world.resetForNewGame();
  ASSERT_TRUE(world.prepareWorldHouse(0));
  if (MapObjectZib* made = game->getPlayerZib()) game->removeMapObject(made);
  game->updateMapObjects(0);
  MapObject* bed = find(kBed);
  ASSERT_NE(bed, nullptr);
  int32_t p[2];
  bed->getUsePoint(p, 0);
  const int32_t ux = p[0] >> 21, uy = p[1] >> 21;
  // The step from the bed to its use point; the person stands there facing the bed, as
  // after walking up to it.
  const int32_t ox = ux - bed->getTileX(), oy = uy - bed->getTileY();
  const int32_t dx = std::abs(ox) > std::abs(oy) ? (ox > 0 ? 1 : -1) : 0;
  const int32_t dy = std::abs(ox) > std::abs(oy) ? 0 : (oy > 0 ? 1 : -1);
  MapObjectZib* player = placeZib(0, ux, uy);
  player->setFacing(MapObject::directionToFacing(-dx, -dy));
  game->setActiveZib(player);
  player->startAction(126 /* SLEEP */, bed, 0, 0);
  for (int32_t t = 0; t < 20000 && player->getPosture() != 6; t += kFrame) game->updateMapObjects(kFrame);
  ASSERT_EQ(player->getPosture(), 6);
  EXPECT_EQ(player->getSeat(), bed);
  // Facing away from the bed: the lying stance carries the body onto it.
  EXPECT_EQ(player->getFacing(), MapObject::directionToFacing(dx, dy));
  EXPECT_EQ(player->getTileX(), ux);
  EXPECT_EQ(player->getTileY(), uy);
}

// A meal is cooked at the oven and eaten seated at a table. The sample home's kitchen chair
// stands with a small table in front of the tile it is sat on from: the player cooks, walks over,
// sits and eats, and the ingredients are used. Without that chair there is no seat for the
// meal, and the cooking is called off with the seat message before anything goes into the pan.
TEST_F(MapZibActionsTest, AMealIsEatenAtTheKitchenTableOrNotCookedWithoutASeat) {
  constexpr int32_t kOven = 94, kMakeMeal = 132, kCheeseToast = 39, kBeans = 9, kCorn = 12;
  for (bool seat : {true, false}) {
    SCOPED_TRACE(seat ? "with the kitchen chair" : "without a seat");
    removeAllMapObjects();
    world.resetForNewGame();
    ASSERT_TRUE(world.prepareWorldHouse(0));
    if (MapObjectZib* made = game->getPlayerZib()) game->removeMapObject(made);
    game->updateMapObjects(0);
    game->clearRequests();
    MapObject* chair = find(kChair);
    ASSERT_NE(chair, nullptr);
    if (!seat) game->removeMapObject(chair);
    for (int32_t item : {kCheeseToast, kBeans, kCorn}) state->addItems(item, 1 - state->getItemCount(item));
    const int32_t recipe = world.findRecipeByNameId(world.getItemNameId(kCheeseToast));
    ASSERT_GE(recipe, 0);
    MapObject* oven = find(kOven);
    ASSERT_NE(oven, nullptr);
    int32_t p[2];
    oven->getUsePoint(p, 0);
    MapObjectZib* player = placeZib(0, p[0] >> 21, p[1] >> 21);
    game->setActiveZib(player);
    state->setNeed(0, 20 * ONE);
    player->startAction(kMakeMeal, oven, recipe, 0);
    MapObject* satOn = nullptr;
    Trace t;
    for (; t.ms < 60000; t.ms += kFrame) {
      game->updateMapObjects(kFrame);
      if (player->getStepKind() != 0 && (t.steps.empty() || t.steps.back() != player->getStepKind()))
        t.steps.push_back(player->getStepKind());
      if (player->getStepKind() == 17) satOn = player->getSeat();
      if (player->getCurrentAction() == 0) break;
    }
    if (seat) {
      EXPECT_EQ(t.steps, (std::vector<int32_t>{13, 1, 34, 17, 31}));  // at the oven already
      EXPECT_EQ(satOn, chair);
      EXPECT_EQ(player->getCompletedActionCount(), 1);
      EXPECT_EQ(requestValues("miniGame"), std::vector<int32_t>{SceneGame::MINI_GAME_COOKING});
      const std::vector<int32_t> messages = requestValues("message");
      EXPECT_EQ(std::count(messages.begin(), messages.end(), 2385), 0);
      for (int32_t item : {kBeans, kCorn}) EXPECT_EQ(state->getItemCount(item), 0) << item;
    } else {
      EXPECT_EQ(requestValues("message"), std::vector<int32_t>{2385});
      EXPECT_TRUE(requestValues("miniGame").empty());
      EXPECT_EQ(player->getCompletedActionCount(), 0);
      for (int32_t item : {kBeans, kCorn}) EXPECT_EQ(state->getItemCount(item), 1) << item;
    }
    EXPECT_EQ(state->getItemCount(kCheeseToast), 1) << "the recipe is kept";
  }
}

// Steps the player cannot do without the right item are cancelled with their message.
TEST_F(MapZibActionsTest, MissingKitsSeedsAndToolsCancelWithTheStepsMessage) {
  struct Case {
    int32_t type, action, message;
  } cases[] = {{kFridge, 115, 2366}, {kGardenPatch, kPlant, 2368}, {kGardenPatch, kTend, 2371},
               {kFishingSpot, kGoFishing, 2423}};
  for (const Case& c : cases) {
    game->clearRequests();
    MapObjectZib* player = placeZib(0, -3, 0);
    MapObject* target = placeReachable(c.type, player);
    ASSERT_NE(target, nullptr) << c.type;
    player->startAction(c.action, target, 1, 0);
    runTraced(player, 10000);
    EXPECT_EQ(requestValues("message"), std::vector<int32_t>{c.message}) << c.action;
    EXPECT_EQ(player->getCompletedActionCount(), 0) << c.action;
    game->removeMapObject(player);
    game->removeMapObject(target);
    run(kFrame);
  }
}

// A bladder failure leaves a puddle and turns into the explosion about one time in twenty;
// the explosion never ends by itself and shows its notice once.
TEST_F(MapZibActionsTest, BladderFailureLeavesAPuddleAndExplodesOneTimeInTwenty) {
  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  int32_t explosions = 0;
  const int32_t trials = 400;
  for (int32_t i = 0; i < trials; ++i) {
    ruth->startAction(kBladderFailure, nullptr, 0, 0);
    for (int32_t t = 0; t < 10000 && ruth->getCurrentAction() == kBladderFailure; t += kFrame)
      game->updateMapObjects(kFrame);
    if (ruth->getCurrentAction() == kBladderExplosion) ++explosions;
  }
  EXPECT_GT(explosions, trials * 2 / 100);
  EXPECT_LT(explosions, trials * 9 / 100);
  EXPECT_TRUE(game->hasObjectOfKindOnTile(3, ruth->getX(), ruth->getY()));
  int32_t puddles = 0;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
    if (game->getMapObjects()->elementAt(i)->getType() == kPuddle) ++puddles;
  EXPECT_EQ(puddles, 1);  // one puddle per tile

  game->clearRequests();
  ruth->startAction(kBladderExplosion, nullptr, 0, 0);
  run(10000);
  EXPECT_EQ(ruth->getCurrentAction(), kBladderExplosion);
  EXPECT_EQ(requestValues("notice"), std::vector<int32_t>{2919});
}

// The puddle lies under the player who made it and is stored with the home: its tile stays
// walkable (a blocked tile under the player answered every later order with "can't get
// there", for as long as the puddle lay there, the reload included) but takes no furniture.
TEST_F(MapZibActionsTest, APuddleUnderThePlayerLeavesEveryWayOpen) {
  removeAllMapObjects();
  world.resetForNewGame();
  ASSERT_TRUE(world.prepareWorldHouse(0));
  MapObjectZib* player = game->getPlayerZib();
  ASSERT_NE(player, nullptr);
  game->setActiveZib(player);
  player->startAction(kBladderFailure, nullptr, 0, 0);
  for (int32_t t = 0; t < 10000 && player->getCurrentAction() == kBladderFailure; t += kFrame)
    game->updateMapObjects(kFrame);
  MapObject* puddle = game->findMapObjectOfType(kPuddle);
  ASSERT_NE(puddle, nullptr);
  ASSERT_EQ(puddle->getTileX(), player->getTileX());
  ASSERT_EQ(puddle->getTileY(), player->getTileY());
  EXPECT_TRUE(world.isWalkableAt(player->getX(), player->getY()));
  EXPECT_TRUE(world.getTileAttributes(puddle->getTileX(), puddle->getTileY()) & ZibWorld::TILE_NO_PLACEMENT);

  // A snack at the fridge: walked to and eaten, no message.
  MapObject* fridge = find(kFridge);
  ASSERT_NE(fridge, nullptr);
  game->clearRequests();
  player->startAction(kSnack, fridge, 0, 0);
  const Trace snack = runTraced(player, 30000);
  EXPECT_TRUE(requestValues("message").empty());
  EXPECT_NE(std::find(snack.steps.begin(), snack.steps.end(), 17), snack.steps.end()) << "never ate";
  // Back to mop it up from beside it: the puddle goes.
  player->startAction(kMopUp, puddle, 0, 0);
  run(20000);
  EXPECT_EQ(game->findMapObjectOfType(kPuddle), nullptr);
  EXPECT_TRUE(requestValues("message").empty());
}

// In a full home the player's puddle keeps slot -1 and nothing is stored for it.
TEST_F(MapZibActionsTest, APuddleInAFullHomeIsNotStored) {
  world.resetForNewGame();  // the home's slots
  while (world.buyObject(kChair, centre(-3), centre(0), 0) >= 0) {
  }
  ASSERT_EQ(world.getFreeSlotCount(), 0);
  MapObjectZib* player = placeZib(0, -3, 0);
  player->startAction(kBladderFailure, nullptr, 0, 0);
  MapObject* puddle = game->findMapObjectOfType(kPuddle);
  ASSERT_NE(puddle, nullptr);
  EXPECT_EQ(puddle->getSlot(), -1);
  EXPECT_EQ(world.getFreeSlotCount(), 0);

  world.sellObject(3);
  ASSERT_EQ(world.getFreeSlotCount(), 1);
  player->setPositionAndFacing(centre(-2), 0, centre(0), 0);
  player->startAction(kBladderFailure, nullptr, 0, 0);
  MapObject* stored = nullptr;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i) {
    MapObject* o = game->getMapObjects()->elementAt(i);
    if (o->getType() == kPuddle && o->getTileX() == -2) stored = o;
  }
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->getSlot(), 3);
  EXPECT_EQ(world.getSlotType(3), kPuddle);
}

// Two persons go to mop one puddle: the first removes it, the second lets it go and goes
// idle (run under ASan: nobody touches the removed puddle).
TEST_F(MapZibActionsTest, TwoPersonsAfterOnePuddle) {
  MapObject* puddle = game->createMapObjectOnTile(kPuddle, -2, 0, -2, 0, -1);
  ASSERT_NE(puddle, nullptr);
  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  MapObjectZib* kia = placeZib(KIA, 0, -2);
  ruth->startAction(kMopUp, puddle, 0, 0);
  kia->startAction(kMopUp, puddle, 0, 0);
  run(12000);
  EXPECT_EQ(game->findMapObjectOfType(kPuddle), nullptr);
  for (MapObjectZib* z : {ruth, kia}) {
    EXPECT_EQ(z->getTarget(), nullptr);
    EXPECT_EQ(z->getOccupiedObject(), nullptr);
    EXPECT_EQ(z->getMode(), MapObjectZib::MODE_IDLE);
  }
  EXPECT_EQ(ruth->getCompletedActionCount() + kia->getCompletedActionCount(), 1);
}

// A partner removed while a person approaches it (mode 5) or waits on it (mode 7) is let go.
TEST_F(MapZibActionsTest, APartnerRemovedWhileApproachedOrWaitedOnIsLetGo) {
  for (int32_t waitMode : {MapObjectZib::MODE_APPROACHING, MapObjectZib::MODE_WAITING_FOR_PARTNER}) {
    MapObjectZib* ruth = placeZib(RUTH, -3, 0);
    MapObjectZib* bernie = placeZib(BERNIE, -1, 0);
    ruth->startAction(CHAT, bernie, 0, 0);
    MapObjectZib* waiter = waitMode == MapObjectZib::MODE_APPROACHING ? ruth : bernie;
    MapObjectZib* removed = waiter == ruth ? bernie : ruth;
    for (int32_t t = 0; t < 6000 && waiter->getMode() != waitMode; t += kFrame) game->updateMapObjects(kFrame);
    ASSERT_EQ(waiter->getMode(), waitMode);
    game->removeMapObject(removed);
    run(500);
    EXPECT_EQ(waiter->getTarget(), nullptr);
    EXPECT_EQ(waiter->getCurrentAction(), 0);
    EXPECT_EQ(waiter->getMode(), MapObjectZib::MODE_IDLE);
    game->removeMapObject(waiter);
    run(kFrame);
  }
}

// A chat: the speaker stops the listener, walks up, the listener turns and waits, the
// speaker talks under a speech bubble; the two stay partners for 20 s, then neither looks
// for company for another 20 s.
TEST_F(MapZibActionsTest, ACharacterChatsAndThePairLastsTwentySecondsThenCoolsDown) {
  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  MapObjectZib* bernie = placeZib(BERNIE, 0, -2);
  ruth->startAction(CHAT, bernie, 0, 0);
  EXPECT_EQ(ruth->getPartnerSlot(), BERNIE);
  EXPECT_EQ(bernie->getPartnerSlot(), RUTH);
  bool listened = false, spoke = false;
  int32_t ms = 0;
  for (; ms < 15000 && ruth->getCompletedActionCount() == 0; ms += kFrame) {
    game->updateMapObjects(kFrame);
    if (bernie->getCurrentAction() == kListen && bernie->getMode() == MapObjectZib::MODE_WAITING_FOR_PARTNER)
      listened = true;
    if (ruth->getStepKind() == 6 && ruth->getBubbleAnim() == 15) spoke = true;
  }
  EXPECT_TRUE(listened);
  EXPECT_TRUE(spoke);
  ASSERT_EQ(ruth->getCompletedActionCount(), 1);
  int32_t adjacent = std::abs(ruth->getTileX() - bernie->getTileX()) + std::abs(ruth->getTileY() - bernie->getTileY());
  EXPECT_EQ(adjacent, 1);
  ASSERT_EQ(ruth->getPartnerSlot(), BERNIE);  // unless the outcome ended the pair
  run(20000 - ms - 200);
  EXPECT_EQ(ruth->getPartnerSlot(), BERNIE);
  run(400);
  EXPECT_EQ(ruth->getPartnerSlot(), -1);
  EXPECT_EQ(bernie->getPartnerSlot(), -1);
  EXPECT_GE(ruth->getSocialCooldown(), 0);
  run(19500);
  EXPECT_GE(ruth->getSocialCooldown(), 0);
  run(600);
  EXPECT_EQ(ruth->getSocialCooldown(), -1);
}

// A talk step's argument picks its bubble by its low four bits from the whole icon table:
// relationship levels 0 to 6, the talk icons of the odd values 7 to 15, nothing for the
// even ones; the bits above them do not count.
TEST_F(MapZibActionsTest, ATalkStepsArgumentPicksItsBubbleFromAllSixteenValues) {
  constexpr int32_t kIdleJoy = 15;
  struct Case {
    int32_t argument, bubble;
  } cases[] = {{0x10, 3}, {0x12, 1}, {0x13, 9}, {0x16, 6},   {0x17, 460}, {0x18, -1},
               {0x19, 461}, {0x1B, 462}, {0x1D, 463}, {0x1F, 464}, {0x2E, -1}, {0x47, 460}};
  for (const Case& c : cases) {
    MapObjectZib* ruth = placeZib(RUTH, -3, 0);
    ruth->startAction(kIdleJoy, nullptr, c.argument, 0);
    game->updateMapObjects(kFrame);
    EXPECT_EQ(ruth->getStepKind(), 8) << std::hex << c.argument;
    EXPECT_EQ(ruth->getBubbleAnim(), c.bubble) << std::hex << c.argument;
    game->removeMapObject(ruth);
    game->updateMapObjects(0);
  }
}

// Idle persons pick an object every 2.5 s: want 8 always first; the player with less than
// 10 money passes over want 4 (the fridge) for the next want.
TEST_F(MapZibActionsTest, AutonomyTriesWantEightFirstAndThePlayerNeedsMoneyForFood) {
  MapObjectZib* ruth = placeZib(RUTH, -3, 0);
  MapObject* bed = placeReachable(kBed, ruth);
  MapObject* toilet = placeReachable(kToilet, ruth);
  MapObject* fridge = placeReachable(kFridge, ruth);
  ASSERT_TRUE(bed && toilet && fridge);
  struct Case {
    int32_t person, wants, money;
    MapObject* chosen;
    int32_t action;
  } cases[] = {{RUTH, 0x18, 100, bed, 126}, {RUTH, 0x10, 100, toilet, 124}, {0, 0x14, 5, toilet, 124},
               {0, 0x04, 100, fridge, kSnack}, {0, 0x0C, 100, bed, 126}};
  for (const Case& c : cases) {
    MapObjectZib* zib = c.person == RUTH ? ruth : placeZib(0, -3, 1);
    state->addMoney(c.money - state->getMoney());
    zib->clearWants();
    zib->addWants(c.wants);
    run(MapObjectZib::AUTONOMY_INTERVAL_MS + kFrame);
    EXPECT_EQ(zib->getTarget(), c.chosen) << c.person << " wants " << c.wants;
    EXPECT_TRUE(zib->getCurrentAction() == c.action || (c.action == 124 && zib->getCurrentAction() == 125))
        << zib->getCurrentAction();
    zib->startAction(0, nullptr, 0, 0);
    zib->releaseOccupied();
    zib->clearWants();
    if (zib != ruth) {
      game->removeMapObject(zib);
      run(kFrame);
    }
  }
}

// The fridge the player ate from is still its own reserved spot when it goes idle; hungry
// again, free will finds that fridge rather than passing it over as taken.
TEST_F(MapZibActionsTest, HungryAgainThePlayerGoesBackToTheFridgeItAteFrom) {
  MapObjectZib* player = placeZib(0, -3, 0);
  MapObject* fridge = placeReachable(kFridge, player);
  ASSERT_NE(fridge, nullptr);
  state->addMoney(100 - state->getMoney());
  player->startAction(kSnack, fridge, 0, 0);
  for (int32_t ms = 0; ms < 30000 && player->getCurrentAction() == kSnack; ms += kFrame) run(kFrame);
  ASSERT_EQ(player->getCurrentAction(), 0);
  player->addWants(0x4);
  run(MapObjectZib::AUTONOMY_INTERVAL_MS + kFrame);
  EXPECT_EQ(player->getTarget(), fridge);
  EXPECT_EQ(player->getCurrentAction(), kSnack);
}

// A person in front of a television that is on responds to it after a second in idle mode:
// seated, with the channel's response (the player too, resting with its sit as its action);
// standing, with the standing one. Behind the set or with the set off nothing happens. A
// person standing for five seconds within four tiles of a stereo that is on dances.
TEST_F(MapZibActionsTest, TheSetAndTheStereoDrawResponsesFromThoseInFrontAndNearby) {
  constexpr int32_t kTv = 129, kStereo = 113, kStanding = 18, kActionFilm = 19, kComedy = 20, kDancing = 21;
  constexpr int32_t kNone = -1;
  MapObject* tv = game->createMapObjectOnTile(kTv, -1, 0, -1, 0, -1);
  ASSERT_NE(tv, nullptr);
  // A chair in front of the set, facing it, whose seat a person can reach.
  MapObject* chair = nullptr;
  for (int32_t ty = -3; ty <= 1 && !chair; ++ty)
    for (int32_t tx = -4; tx <= 1 && !chair; ++tx)
      for (int32_t f = 0; f < 4 && !chair; ++f) {
        if (game->findObjectCoveringTile(tx, ty)) continue;
        MapObject* o = game->createMapObjectOnTile(kChair, tx, 0, ty, f, -1);
        if (!o) continue;
        int32_t p[2];
        o->getUsePoint(p, 0);
        if (tv->isInFrontOf(o) && !game->findObjectCoveringTile(p[0] >> 21, p[1] >> 21))
          chair = o;
        else
          game->removeMapObject(o);
      }
  ASSERT_NE(chair, nullptr);
  int32_t seatTile[2];
  chair->getUsePoint(seatTile, 0);
  // A free tile of room 0 in front of the set, and one behind it.
  auto standingTile = [&](bool front) {
    for (int32_t ty = -3; ty <= 1; ++ty)
      for (int32_t tx = -4; tx <= 1; ++tx) {
        if (game->findObjectCoveringTile(tx, ty) || (tx == seatTile[0] >> 21 && ty == seatTile[1] >> 21)) continue;
        MapObjectZib* probe = placeZib(RUTH, tx, ty);
        const bool inFront = tv->isInFrontOf(probe) && probe->getRoomIndex() == tv->getRoomIndex();
        const bool behind = !tv->isInFrontOf(probe) && probe->getRoomIndex() == tv->getRoomIndex();
        game->removeMapObject(probe);
        run(kFrame);
        if (front ? inFront : behind) return std::pair{tx, ty};
      }
    return std::pair{99, 99};
  };
  const std::pair front = standingTile(true), behind = standingTile(false);
  ASSERT_NE(front.first, 99);
  ASSERT_NE(behind.first, 99);
  struct Case {
    const char* what;
    int32_t person;
    bool seated, on, actionChannel;
    std::pair<int32_t, int32_t> at;
    int32_t response;
  } cases[] = {
      {"seated, comedy", RUTH, true, true, false, {}, kComedy},
      {"seated, action film", RUTH, true, true, true, {}, kActionFilm},
      {"the player seated, comedy", 0, true, true, false, {}, kComedy},
      {"seated, the set off", RUTH, true, false, false, {}, kNone},
      {"standing in front", RUTH, false, true, false, front, kStanding},
      {"standing behind", RUTH, false, true, false, behind, kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tv->setStateFlagTo(MapObject::STATE_ON, c.on);
    if (c.actionChannel)
      tv->tvSwitchToAction();
    else
      tv->tvSwitchToComedy();
    MapObjectZib* zib = c.seated ? placeZib(c.person, seatTile[0] >> 21, seatTile[1] >> 21)
                                 : placeZib(c.person, c.at.first, c.at.second);
    if (c.seated) {
      zib->startAction(kSitChair, chair, 0, 0);
      for (int32_t ms = 0; ms < 5000 && zib->getPosture() != 1; ms += kFrame) run(kFrame);
      ASSERT_EQ(zib->getPosture(), 1);
    }
    int32_t response = kNone;
    for (int32_t ms = 0; ms < 6000 && response == kNone; ms += kFrame) {
      run(kFrame);
      const int32_t a = zib->getCurrentAction();
      if (a >= kStanding && a <= kDancing) response = a;
    }
    EXPECT_EQ(response, c.response);
    if (response != kNone) EXPECT_EQ(zib->getTarget(), tv);
    game->removeMapObject(zib);
    run(kFrame);
  }
  tv->setStateFlagTo(MapObject::STATE_ON, false);

  // The stereo: on, within four tiles (|dx| + |dy|) or farther.
  MapObject* stereo = game->createMapObjectOnTile(kStereo, -4, 0, -3, 0, -1);
  ASSERT_NE(stereo, nullptr);
  stereo->setStateFlag(MapObject::STATE_ON);
  for (auto [tx, ty, dances] : {std::tuple{-3, -1, true}, std::tuple{1, 1, false}}) {
    SCOPED_TRACE(testing::Message() << "at " << tx << "," << ty);
    ASSERT_EQ(game->findObjectCoveringTile(tx, ty), nullptr);
    MapObjectZib* ruth = placeZib(RUTH, tx, ty);
    run(4900);
    EXPECT_NE(ruth->getCurrentAction(), kDancing) << "danced before five seconds";
    run(300);
    EXPECT_EQ(ruth->getCurrentAction() == kDancing, dances);
    game->removeMapObject(ruth);
    run(kFrame);
  }
}

// A town figure rebuilt with the vehicle the player now has shows the walking figure again
// and plays its posture's animation from the start.
TEST_F(MapZibActionsTest, ARebuiltTownFigurePlaysItsAnimationAfresh) {
  game->setMapKind(SceneGame::MAP_TOWN);
  MapObjectZib* player = placeZib(0, 0, 0);
  ASSERT_EQ(player->getBodyType(), 2);
  const int32_t anim = player->getPostureAnim();
  ASSERT_GE(anim, 0);
  run(400);
  ASSERT_GT(player->getBodyAnimElapsed(), 0);
  const int32_t rebuilds = player->getModelRebuildCount();
  player->rebuildTownFigure();
  EXPECT_EQ(player->getModelRebuildCount(), rebuilds + 1);
  EXPECT_EQ(player->getPostureAnim(), anim);
  EXPECT_EQ(player->getBodyAnimElapsed(), 0);
  EXPECT_EQ(player->getBodyType(), 2);
  game->setMapKind(SceneGame::MAP_HOUSE);
}

// A visitor who is not let in knocks at the front door once, waits 30 s, then leaves. Its
// knock is told on the ticker, once: its name, then "is knocking at the door.", running while
// it waits at the door.
TEST_F(MapZibActionsTest, AVisitorKnocksWaitsThirtySecondsThenLeaves) {
  MapObject* door = game->findNearestObjectOfKind(15, centre(-2), centre(-3));
  ASSERT_NE(door, nullptr);
  door->setStateFlag(MapObject::STATE_FRONT_DOOR);
  // The house set-up leaves the tile in front of the door blocked; a visitor must stand there.
  world.setTileFlags(-2, -4, 1, 1, ~ZibWorld::TILE_BLOCKED, 0);
  ASSERT_NE(state->getZibHouse(TOM), world.getShownHouse());
  midp::ReferenceCountedPointer<MapObjectZib> tom(placeZib(TOM, -2, -5));  // outlives its leaving
  tom->addWants(MapObjectZib::WANT_COMPANY);
  int32_t knocks = 0, ms = 0, toldAt = -1;
  bool left = false;
  for (; ms < 60000 && !left; ms += kFrame) {
    int32_t before = tom->getCurrentAction();
    game->updateMapObjects(kFrame);
    game->updateTicker(kFrame);
    if (tom->getCurrentAction() == MapObjectZib::ACTION_KNOCK && before != MapObjectZib::ACTION_KNOCK) ++knocks;
    if (toldAt < 0 && game->isTickerRunning()) {
      toldAt = ms;
      EXPECT_TRUE(tom->isOnMap());
      EXPECT_EQ(tom->getTileX(), -2) << "told away from the door";
      EXPECT_EQ(tom->getTileY(), -4) << "told away from the door";
    }
    left = !tom->isOnMap();
  }
  EXPECT_EQ(knocks, 1);
  EXPECT_TRUE(left);
  EXPECT_GT(ms, 30000);
  EXPECT_LT(ms, 40000);
  EXPECT_EQ(requestValues("sound"), std::vector<int32_t>{69});  // the knock, once
  std::vector<std::pair<int32_t, int32_t>> told;
  for (const SceneGame::Request& r : game->getRequests())
    if (r.what == "namedTicker") told.emplace_back(r.a, r.b);
  EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{state->getZibNameId(TOM), 2627}}));
  EXPECT_GE(toldAt, 0) << "no ticker";
  EXPECT_LT(toldAt, 5000) << "told long after the knock";
}

// Whoever lives in the player's home (a partner who moved in) walks in without knocking at
// every level the home is upgraded to; a visitor knocks.
TEST_F(MapZibActionsTest, HousematesNeverKnockAtTheHomeAtAnyLevel) {
  MapObject* door = game->findNearestObjectOfKind(15, centre(-2), centre(-3));
  ASSERT_NE(door, nullptr);
  door->setStateFlag(MapObject::STATE_FRONT_DOOR);
  state->setSocialFlag(RUTH, 0x2);  // moved in
  ASSERT_EQ(state->getZibHouse(RUTH), 0);
  for (int32_t level : {0, 1, 2}) {
    world.setShownHouse(level);  // the home at that level
    for (int32_t person : {RUTH, TOM}) {
      SCOPED_TRACE(testing::Message() << "level " << level << ", person " << person);
      MapObjectZib* zib = placeZib(person, -1, -1);
      zib->tryStartSocial();
      const bool knocks = person == TOM;
      EXPECT_EQ(zib->getCurrentAction() == MapObjectZib::ACTION_KNOCK, knocks);
      EXPECT_EQ((zib->getWants() & MapObjectZib::WANT_KNOCKED) != 0, knocks);
      game->removeMapObject(zib);
      run(kFrame);
    }
  }
  world.setShownHouse(0);
}

// A shower visit: the door opens (262) as the person steps in and closes (263) for the
// wash; stepping out it opens again, the water runs until it has opened, and it closes
// behind the person before the outfit changes back.
TEST_F(MapZibActionsTest, TheShowerDoorOpensAndClosesAroundTheWash) {
  constexpr int32_t kShowerBasic = 106, kHaveShower = 122, kDoorOpen = 262, kDoorClose = 263;
  MapObjectZib* player = placeZib(0, -3, 0);
  MapObject* shower = placeReachable(kShowerBasic, player);
  ASSERT_NE(shower, nullptr);
  player->startAction(kHaveShower, shower, 0, 0);
  std::vector<int32_t> doors;
  int32_t lastOpened = -1, waterOff = -1, ms = 0;
  for (; ms < 40000 && player->getCurrentAction() != 0; ms += kFrame) {
    const int32_t water = shower->getState();
    game->updateMapObjects(kFrame);
    if (shower->getBodyAnim() != -1 && (doors.empty() || doors.back() != shower->getBodyAnim())) {
      doors.push_back(shower->getBodyAnim());
      if (shower->getBodyAnim() == kDoorOpen) lastOpened = ms;
    }
    if (water == 1 && shower->getState() == 0) waterOff = ms;
  }
  EXPECT_EQ(player->getCurrentAction(), 0) << "the visit ends";
  EXPECT_EQ(doors, (std::vector<int32_t>{kDoorOpen, kDoorClose, kDoorOpen, kDoorClose}));
  ASSERT_GE(waterOff, 0);
  EXPECT_GE(waterOff - lastOpened, MapObject::getAnimLength(&app, kDoorOpen) - kFrame)
      << "the water stops once the door has opened";
  EXPECT_FALSE(player->isInBathingOutfit());
}

// A tap on an object's shown point opens its action menu; an object beyond the radius or
// out of view is not picked.
TEST_F(MapZibActionsTest, TapsPickTheObjectUnderTheFinger) {
  world.setViewport(0, 0, 480, 320);
  world.setCameraTargetX(centre(-2) / 65536.0f);
  world.setCameraTargetY(0);
  world.setCameraTargetZ(centre(-1) / 65536.0f);
  world.setCameraYaw(35);
  world.setCameraPitch(45);
  world.setCameraDistance(400);
  world.updateCameraTransform();
  MapObject* fridge = game->createMapObjectOnTile(kFridge, 0, 0, -3, 1, -1);
  ASSERT_NE(fridge, nullptr);
  midp::array<int32_t> at(3);
  world.worldToScreen(at, fridge->getX(), 0, fridge->getY());
  fridge->setInView(false);
  EXPECT_EQ(game->pickObjectAt(at[0], at[1], 0), nullptr);
  fridge->setInView(true);
  EXPECT_EQ(game->pickObjectAt(at[0] + 3, at[1] - 2, 0), fridge);
  EXPECT_EQ(game->pickObjectAt(at[0] + 200, at[1], 0), nullptr);
  // A wall met nearer than the fridge along the tap hides it only when a wall stands on the
  // fridge's own sight line; here it looks over the room's walls. (Pieces truly behind a
  // wall: HomeObjectsTest.)
  EXPECT_EQ(game->pickObjectAt(at[0], at[1], at[2] / 2), fridge);

  game->onMapTap(at[0], at[1]);
  EXPECT_EQ(game->getCameraFocus(), fridge);
  EXPECT_EQ(game->getActionMenuTarget(), fridge);
  EXPECT_EQ(requestValues("sound"), std::vector<int32_t>{22});
}

// The player's kiss plays as the partner's chosen outcome says: a refusing row (0x4000)
// plays the refusal (18 and 19) with no first-kiss cue; an accepting one plays the kiss on
// both and marks the partner kissed.
TEST_F(MapZibActionsTest, AKissPlaysTheRefusalWhenTheOutcomeRefuses) {
  struct Case {
    int32_t relState;
    bool accepted;
    int32_t playerAnim, partnerAnim;
  } cases[] = {{1, false, 18, 19}, {9, true, 68, 68}};
  for (const Case& c : cases) {
    state->setRelationshipState(JACK, c.relState);
    ASSERT_EQ(state->isSocialAccepted(0, JACK, 87), c.accepted);
    MapObjectZib* player = placeZib(0, -3, 0);
    MapObjectZib* jack = placeZib(JACK, -1, 0);
    player->startAction(87, jack, 0, 0);
    bool playerPlayed = false, partnerPlayed = false;
    for (int32_t ms = 0; ms < 15000 && player->getCompletedActionCount() == 0; ms += kFrame) {
      game->updateMapObjects(kFrame);
      if (player->getMode() != MapObjectZib::MODE_PERFORMING) continue;
      playerPlayed |= player->getPostureAnim() == c.playerAnim;
      partnerPlayed |= jack->getPostureAnim() == c.partnerAnim;
    }
    EXPECT_TRUE(playerPlayed) << c.relState;
    EXPECT_TRUE(partnerPlayed) << c.relState;
    EXPECT_EQ(state->hasZibFlag(JACK, 0x8000), c.accepted) << c.relState;
    game->removeMapObject(player);
    game->removeMapObject(jack);
    run(kFrame);
  }
}

// A long sleep lasts 600 minutes whatever the energy; an ordinary sleep ends when rested.
TEST_F(MapZibActionsTest, ALongSleepIsTenHoursAndASleepEndsWhenRested) {
  struct Case {
    int32_t action, energy, minutes;
  } cases[] = {{LONGSLEEP, 100, 600}, {LONGSLEEP, 0, 600}, {126, 100, 0}, {126, 50, 300}};
  MapObjectZib* player = placeZib(0, -3, 0);
  for (const Case& c : cases) {
    state->setNeed(1, c.energy * ONE);
    player->setCurrentAction(c.action);
    player->goToSleep(21);
    EXPECT_EQ(player->getDuration() - state->getTime(), c.minutes) << c.action << " at " << c.energy;
    player->startAction(0, nullptr, 0, 0);
  }
}

// A player left standing idle by an action that could not finish (a sit with nothing to
// sit on) shows its mood as any standing idle player does.
TEST_F(MapZibActionsTest, APlayerLeftStandingByAnUnfinishedSitShowsItsMood) {
  constexpr int32_t kSitCouch = 155, kExhausted = 5, kIdleBad = 6;
  MapObjectZib* player = placeZib(0, -3, 0);
  state->addBuff(kExhausted);
  state->updateMoodAxes();
  ASSERT_LT(state->getMood(), -50 * ONE);
  player->startAction(kSitCouch, nullptr, player->getX(), player->getY());
  run(kFrame);
  ASSERT_EQ(player->getMode(), MapObjectZib::MODE_IDLE);
  ASSERT_EQ(player->getPosture(), 0);
  ASSERT_EQ(player->getCurrentAction(), kSitCouch);
  int32_t ms = kFrame;
  for (; ms < 8000 && player->getCurrentAction() == kSitCouch; ms += kFrame) game->updateMapObjects(kFrame);
  EXPECT_EQ(player->getCurrentAction(), kIdleBad);
  EXPECT_GE(ms, 3501);
}

// An order given during an idle mood (dancing) starts at once; during a busy performance
// (eating) it waits in the queue.
TEST_F(MapZibActionsTest, AnOrderCutsAnIdleMoodShortButWaitsBehindABusyAction) {
  struct Case {
    int32_t action;
    bool startsNow;
  } cases[] = {{21, true}, {kSnack, false}};
  for (const Case& c : cases) {
    MapObjectZib* ruth = placeZib(RUTH, -3, 0);
    MapObject* fridge = c.action == kSnack ? placeReachable(kFridge, ruth) : nullptr;
    ruth->startAction(c.action, fridge, 0, 0);
    for (int32_t ms = 0; ms < 10000 && ruth->getMode() != MapObjectZib::MODE_PERFORMING; ms += kFrame)
      game->updateMapObjects(kFrame);
    ASSERT_EQ(ruth->getMode(), MapObjectZib::MODE_PERFORMING) << c.action;
    ruth->requestAction(WALKTO, nullptr, centre(0), centre(1));
    EXPECT_EQ(ruth->getCurrentAction(), c.startsNow ? WALKTO : c.action) << c.action;
    EXPECT_EQ(ruth->getQueuedAction(), c.startsNow ? -1 : WALKTO) << c.action;
    game->removeMapObject(ruth);
    if (fridge) game->removeMapObject(fridge);
    run(kFrame);
  }
}

// Romancing is witnessed by the target's partner only: Ruth comes to scold the player for
// kissing Lucy, her housemate; Kia, who has no tie to Lucy, looks on. Ruth's jealousy
// fulfils the player's dream of making someone jealous.
TEST_F(MapZibActionsTest, OnlyThePartnerOfTheRomancedPersonReacts) {
  constexpr int32_t kMakeJealous = 50;
  ScriptedRandom random;
  random.values = {kMakeJealous + 27};  // the chooser's first step lands on the goal
  random.attach(*state);
  state->resetWishes();
  state->setRandomSource(nullptr, nullptr);
  state->offerNewWish();
  ASSERT_EQ(state->getOfferedWish(), kMakeJealous);
  state->acceptOfferedWish();
  ASSERT_EQ(state->getWishSlot(0), kMakeJealous);

  MapObjectZib* player = placeZib(0, -3, 0);
  MapObjectZib* lucy = placeZib(8, -2, 0);
  MapObjectZib* ruth = placeZib(RUTH, 0, -2);
  MapObjectZib* kia = placeZib(KIA, 0, 1);
  EXPECT_FALSE(kia->reactToEvent(29, player, lucy));
  EXPECT_EQ(kia->getCurrentAction(), 0);
  EXPECT_FALSE(app.isDreamFulfilled(kMakeJealous));
  EXPECT_TRUE(ruth->reactToEvent(29, player, lucy));
  EXPECT_EQ(ruth->getCurrentAction(), SCOLD);
  EXPECT_EQ(ruth->getTarget(), player);
  EXPECT_TRUE(ruth->hasStateFlag(MapObjectZib::STATE_WITNESSING));
  EXPECT_TRUE(app.isDreamFulfilled(kMakeJealous));
  EXPECT_EQ(state->getWishSlot(0), -1);
}

// What a bystander does about what the player did: scolds a kicked bin or a shocking act
// (laughs along when a friend kicks it), throws out someone who barges in (greets a friend
// or lover instead), and goes to open the door when the player knocks.
TEST_F(MapZibActionsTest, BystandersAnswerWhatThePlayerDidAndAimAtTheRightOne) {
  constexpr int32_t kKicked = 25, kShocking = 26, kBargeIn = 27, kKnock = 28;
  constexpr int32_t kLaugh = 22, kKickOut = 24, kOpen = 161, kStranger = 0, kFriend = 3, kSpouse = 12;
  constexpr int32_t kTrashCan = 128;
  struct Case {
    int32_t event, relation, reaction;
    bool atObject;
  } cases[] = {
      {kKicked, kStranger, SCOLD, false}, {kKicked, kFriend, kLaugh, false},   {kShocking, kFriend, SCOLD, false},
      {kBargeIn, kStranger, kKickOut, false}, {kBargeIn, kSpouse, GREET, false}, {kKnock, kStranger, kOpen, true},
  };
  MapObjectZib* player = placeZib(0, -3, 0);
  MapObject* can = place(kTrashCan, 1, -3);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.event);
    MapObjectZib* ruth = placeZib(RUTH, 0, 1);
    state->setRelationshipState(RUTH, c.relation);
    ASSERT_TRUE(ruth->reactToEvent(c.event, player, can));
    EXPECT_EQ(ruth->getCurrentAction() == c.reaction || ruth->getQueuedAction() == c.reaction, true)
        << ruth->getCurrentAction() << " / " << ruth->getQueuedAction();
    EXPECT_EQ(ruth->getTarget(), c.atObject ? static_cast<MapObject*>(can) : player);
    game->removeMapObject(ruth);
    run(kFrame);
  }
  // Another person's doing draws no reaction.
  MapObjectZib* kia = placeZib(KIA, -2, 0);
  MapObjectZib* ruth = placeZib(RUTH, 0, 1);
  EXPECT_FALSE(ruth->reactToEvent(kKicked, kia, can));
}

// An order the player starts ends the pair the player was in.
TEST_F(MapZibActionsTest, APlayersOrderEndsThePlayersPair) {
  auto* player = static_cast<MapObjectZib*>(game->createMapObjectOnTile(MapObject::TYPE_PLAYER, -3, 0, 0, 0, 0));
  ASSERT_EQ(game->getPlayerZib(), player);
  MapObjectZib* ruth = placeZib(RUTH, 0, -2);
  game->setActiveZib(player);
  ruth->pairWith(player);
  ASSERT_EQ(ruth->getPartnerSlot(), 0);
  game->performAction(WALKTO, nullptr, centre(0), centre(1));
  EXPECT_EQ(player->getCurrentAction(), WALKTO);
  EXPECT_EQ(ruth->getPartnerSlot(), -1);
  EXPECT_EQ(player->getPartnerSlot(), -1);
}

// A queued order ends the player's pair when it starts, as an order given at once does: a
// person who paired with the player during the walk lets go once the snack begins.
TEST_F(MapZibActionsTest, AQueuedOrderEndsThePlayersPairWhenItStarts) {
  auto* player = static_cast<MapObjectZib*>(game->createMapObjectOnTile(MapObject::TYPE_PLAYER, -3, 0, 0, 0, 0));
  ASSERT_EQ(game->getPlayerZib(), player);
  game->setActiveZib(player);
  MapObject* fridge = placeReachable(kFridge, player);
  ASSERT_NE(fridge, nullptr);
  MapObjectZib* ruth = placeZib(RUTH, 0, -2);
  game->performAction(WALKTO, nullptr, centre(-1), centre(1));
  ASSERT_EQ(player->getCurrentAction(), WALKTO);
  game->updateActionQueue();                  // the walk heads the queue, as after a frame
  game->performAction(kSnack, fridge, 0, 0);  // busy: queued behind the walk
  ASSERT_EQ(game->getQueueCount(), 2);
  ruth->pairWith(player);
  bool snacking = false;
  for (int32_t ms = 0; ms < 20000 && !snacking; ms += kFrame) {
    game->updateMapObjects(kFrame);
    game->updateActionQueue();
    snacking = player->getCurrentAction() == kSnack;
    if (!snacking) {
      ASSERT_EQ(ruth->getPartnerSlot(), 0) << "let go before the snack, at " << ms << " ms";
    }
  }
  ASSERT_TRUE(snacking);
  EXPECT_EQ(ruth->getPartnerSlot(), -1);
  EXPECT_EQ(player->getPartnerSlot(), -1);
}

// A person's slot is its person index: the word stored for the house slot of the same
// number belongs to furniture, not to the person.
TEST_F(MapZibActionsTest, PersonsReadNoStoredWord) {
  state->setObjectData(world.getCurrentHouse(), KIA, (1 << 27) | (1 << 28));
  MapObjectZib* kia = placeZib(KIA, -2, 0);
  EXPECT_FALSE(kia->hasStateFlag(MapObject::STATE_TV_ACTION | MapObject::STATE_TALKED_TO));
  MapObject* fridge = place(kFridge, 0, -3, KIA);
  EXPECT_TRUE(fridge->hasStateFlag(MapObject::STATE_TV_ACTION));
  EXPECT_TRUE(fridge->hasStateFlag(MapObject::STATE_TALKED_TO));
}

// The sound players the engine's sound manager gets, put in place before the engine is made.
struct FakeSoundMedia {
  FakeSoundMedia() { midp::SoundMedia::setPlatform(&media); }
  ~FakeSoundMedia() { midp::SoundMedia::setPlatform(nullptr); }
  soundtest::FakeMedia media;
};

class VoiceTest : public FakeSoundMedia, public MapZibActionsTest {};

// A talking person's voice is heard from where that person stands, not from the listener.
TEST_F(VoiceTest, AChattersVoicePlaysAtThePerson) {
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, previous.home});
  midp::SoundManager* sounds = app.getSoundManager();
  sounds->loadSoundEvents();
  for (int32_t sound = 24; sound < 60; ++sound) sounds->loadSound(sound);  // the voices
  MapObjectZib* ruth = placeZib(RUTH, -4, -2);
  MapObjectZib* bernie = placeZib(BERNIE, -4, 0);
  ruth->startAction(CHAT, bernie, 0, 0);
  std::vector<std::string> placed;
  for (int32_t ms = 0; ms < 15000 && ruth->getCompletedActionCount() == 0 && placed.empty(); ms += kFrame) {
    const size_t from = media.log.size();
    game->updateMapObjects(kFrame);
    if (ruth->getStepKind() != 6) continue;
    for (size_t i = from; i < media.log.size(); ++i)
      if (media.log[i].find(": position ") != std::string::npos) placed.push_back(media.log[i]);
    if (placed.empty()) {
      for (size_t i = from; i < media.log.size(); ++i)
        if (media.log[i].find(": start") != std::string::npos) placed.push_back("unplaced " + media.log[i]);
    }
  }
  host::setDirectoryRoots(previous);
  ASSERT_FALSE(placed.empty()) << "no voice while talking";
  const std::string at = ": position " + std::to_string(ruth->getX() / 65536) + " " +
                         std::to_string(ruth->getElevation() / 65536) + " " + std::to_string(ruth->getY() / 65536);
  EXPECT_NE(placed[0].find(at), std::string::npos) << placed[0] << " instead of" << at;
}

}  // namespace mapzibactions
