// The action wheel and the player's queue on the bundle's data: the lists offered on a
// target, the one-item cancel menu, grouping above the wheel's capacity and back, the
// queue's replacement and walk trimming, its keeping in step with the player, objects
// that leave the map, and the outcome of phone calls.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/life/LifeRules.h"
#include "game/life/LifeTestSupport.h"
#include "game/life/MapObjectZib.h"

namespace {

using lifetest::GameSceneTest;

class ActionMenuTest : public GameSceneTest {
 protected:
  void SetUp() override {
    GameSceneTest::SetUp();
    app.sizeChanged(480, 320);
    game->setGameState(SceneGame::STATE_PLAY);
    game->setUiBlocked(false);  // as entering play does
    player = static_cast<MapObjectZib*>(game->createMapObject(
        MapObject::TYPE_PLAYER, ZibWorld::tileCenterX(2), 0, ZibWorld::tileCenterY(2), 0, 0));
    ASSERT_NE(player, nullptr);
    ASSERT_EQ(game->getPlayerZib(), player);
  }
  // The player busy with an action that lasts (3, one of the idle-room actions).
  void makeBusy() {
    player->requestAction(kLasting, nullptr, 0, 0);
    ASSERT_FALSE(player->isIdle());
  }
  static constexpr int32_t kLasting = 3, kLastingToo = 4;
  std::vector<int32_t> queue() const {
    std::vector<int32_t> q;
    for (int32_t i = 0; i < game->getQueueCount(); ++i) q.push_back(game->getQueuedAction(i));
    return q;
  }
  void select(int32_t item) {
    const_cast<midp::array<int32_t>&>(game->getActionLabels())[2] = item;
    game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(8));
  }
  MapObjectZib* player = nullptr;
};

TEST_F(ActionMenuTest, QueueReplacesItsThirdEntryAndTrimsWalksFromTheEnd) {
  makeBusy();
  MapObject* a = place(22, 4, 4);
  for (int32_t action : {131, 40, 41, 42}) game->performAction(action, a, 0, 0);
  // A fourth order replaces the third.
  EXPECT_EQ(queue(), (std::vector<int32_t>{131, 40, 42}));

  // SNACK, WALKTO, WALKTO and a new walk: entry 2 goes, index 1 is passed over, the scan
  // stops at SNACK; the new walk lands at the end.
  game->clearActionQueue();
  game->queueAction(131, nullptr, 0, 0);
  game->queueAction(life::ACTION_WALKTO, nullptr, 1, 1);
  game->queueAction(life::ACTION_WALKTO, nullptr, 2, 2);
  game->performAction(life::ACTION_WALKTO, nullptr, 3, 3);
  EXPECT_EQ(queue(), (std::vector<int32_t>{131, life::ACTION_WALKTO, life::ACTION_WALKTO}));
}

TEST_F(ActionMenuTest, AQueuedTargetOffersOnlyTheCancelItemAndItCancelsTheEntry) {
  makeBusy();
  MapObject* chair = place(22, 4, 4);
  game->queueAction(life::ACTION_WALKTO, nullptr, 0, 0);
  game->queueAction(40, chair, 0, 0);
  game->openActionMenu(chair);
  ASSERT_TRUE(game->isActionMenuOpen());
  const midp::array<int32_t>& labels = game->getActionLabels();
  ASSERT_EQ(labels[0], 1);
  EXPECT_EQ(labels[5], 2161);
  EXPECT_EQ(game->getActionCodes()[5], -3);
  EXPECT_EQ(labels[1], chair->getNameTextId());
  select(0);
  EXPECT_FALSE(game->isActionMenuOpen());
  EXPECT_EQ(queue(), (std::vector<int32_t>{life::ACTION_WALKTO}));
}

TEST_F(ActionMenuTest, AboveTheWheelsCapacityActionsGroupByCategoryAndBackReturnsToTheGroup) {
  MapObjectZib* friendZib = placeZib(1, 3, 3);
  // A tall screen shows every action ungrouped.
  app.sizeChanged(480, 2000);
  game->openActionMenu(friendZib);
  const int32_t all = game->getActionLabels()[0];
  ASSERT_GT(all, 12) << "a person offers more actions than a 320-high screen shows";
  EXPECT_LE(all, SceneGame::kActionMenuItems);
  for (int32_t i = 0; i < all; ++i) EXPECT_GE(game->getActionCodes()[5 + i], 0);
  game->closeActionMenu();
  app.sizeChanged(480, 320);
  ASSERT_EQ(game->getWheelCapacity(), 12);
  game->openActionMenu(friendZib);
  const midp::array<int32_t>& labels = game->getActionLabels();
  const midp::array<int32_t>& codes = game->getActionCodes();
  ASSERT_LT(labels[0], all);
  int32_t category = -1;
  for (int32_t i = 0; i < labels[0]; ++i)
    if (codes[5 + i] == -2) category = i;
  ASSERT_GE(category, 0) << "some category holds two or more actions";
  const int32_t grouped = labels[0];
  select(category);
  EXPECT_TRUE(game->isActionSubmenu());
  EXPECT_GE(labels[0], 2);
  for (int32_t i = 0; i < labels[0]; ++i) EXPECT_GE(codes[5 + i], 0);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(2));
  EXPECT_FALSE(game->isActionSubmenu());
  EXPECT_TRUE(game->isActionMenuOpen());
  EXPECT_EQ(labels[0], grouped);
  EXPECT_EQ(labels[2], category);
  game->handleEvent(Scene::EVENT_KEY, lifetest::keyBits(2));
  EXPECT_FALSE(game->isActionMenuOpen());
}

TEST_F(ActionMenuTest, TheQueueFollowsThePlayer) {
  // An idle player with an empty queue adds nothing.
  game->updateActionQueue();
  EXPECT_EQ(game->getQueueCount(), 0);
  // An empty queue takes the running action as its head.
  makeBusy();
  game->updateActionQueue();
  EXPECT_EQ(queue(), (std::vector<int32_t>{kLasting}));
  // Once the player is idle the head goes and the next entry starts.
  game->queueAction(kLastingToo, nullptr, 0, 0);
  player->finishAction();
  ASSERT_TRUE(player->isIdle());
  game->updateActionQueue();
  EXPECT_EQ(queue(), (std::vector<int32_t>{kLastingToo}));
  EXPECT_EQ(player->getCurrentAction(), kLastingToo);
  // A tap in the queue corner ends the running head; the queue follows.
  game->setHudMask(0);
  EXPECT_TRUE(game->handleHudTouch(5, 5));
  EXPECT_TRUE(player->isIdle());
  game->updateActionQueue();
  EXPECT_EQ(game->getQueueCount(), 0);
}

TEST_F(ActionMenuTest, AnObjectLeavingTheMapTakesEveryQueuedEntryOnIt) {
  makeBusy();
  MapObject* chair = place(22, 4, 4);
  MapObject* other = place(22, 5, 5);
  game->queueAction(40, chair, 0, 0);
  game->queueAction(41, chair, 0, 0);
  game->queueAction(42, other, 0, 0);
  game->openActionMenu(chair);
  game->removeMapObject(chair);
  EXPECT_EQ(game->getQueueCount(), 1);
  EXPECT_EQ(game->getQueuedTarget(0), other);
  EXPECT_FALSE(game->isActionMenuOpen());

  // A visitor who goes home while a social order on it waits.
  MapObjectZib* visitor = placeZib(1, 3, 3);
  game->queueAction(30, visitor, 0, 0);
  game->removeMapObject(visitor);
  EXPECT_FALSE(game->isQueuedTarget(visitor));
  for (int32_t i = 0; i < game->getQueueCount(); ++i) EXPECT_NE(game->getQueuedTarget(i), visitor);
}

TEST_F(ActionMenuTest, PhoneCallOutcomes) {
  auto lastMessage = [&]() -> std::pair<int32_t, int32_t> {
    for (auto it = game->getRequests().rbegin(); it != game->getRequests().rend(); ++it)
      if (it->what == "message") return {it->a, it->b};
    return {-1, -1};
  };
  // Chat with a person off the map raises need 4 by 15; on the map a message instead.
  const int32_t before = state->getNeed(4);
  game->onPhoneCall(147, 2);
  EXPECT_EQ(state->getNeed(4), std::min(before + 0xf0000, 100 << 16));
  EXPECT_EQ(lastMessage().first, -1);
  MapObjectZib* two = placeZib(2, 3, 3);
  game->onPhoneCall(147, 2);
  EXPECT_EQ(lastMessage(), std::make_pair(2877, 2394));
  // Inviting with four persons in the house fails; without a TOWN object nobody arrives.
  placeZib(3, 4, 3);
  placeZib(4, 5, 3);
  game->removeMapObject(two);
  placeZib(5, 6, 3);
  ASSERT_EQ(game->getZibs().size(), 4u);
  game->onPhoneCall(148, 2);
  EXPECT_EQ(lastMessage(), std::make_pair(2879, 2395));
  EXPECT_EQ(game->findZibByIndex(2), nullptr);
  MapObject* town = place(MapObject::TYPE_TOWN, 0, 0);
  game->onPhoneCall(148, 2);
  EXPECT_EQ(lastMessage(), std::make_pair(2879, 2395));
  EXPECT_EQ(game->findZibByIndex(2), nullptr);
  // With room for one more, a person free at home arrives at the TOWN object wanting 64;
  // asked again, it is already here.
  game->removeMapObject(game->findZibByIndex(5));
  ASSERT_EQ(game->getZibs().size(), 3u);
  int32_t guest = -1;
  for (int32_t p = 1; p < state->getZibCount() && guest < 0; ++p)
    if (!game->findZibByIndex(p) && state->canAcceptInvitation(p)) guest = p;
  ASSERT_GE(guest, 0);
  game->onPhoneCall(148, guest);
  EXPECT_EQ(lastMessage(), std::make_pair(2878, 2395));
  MapObjectZib* arrived = game->findZibByIndex(guest);
  ASSERT_NE(arrived, nullptr);
  EXPECT_EQ(arrived->getType(), MapObject::TYPE_NPC);
  EXPECT_EQ(arrived->getSlot(), guest);
  EXPECT_EQ(arrived->getX(), town->getX());
  EXPECT_EQ(arrived->getY(), town->getY());
  EXPECT_EQ(arrived->getElevation(), town->getElevation());
  EXPECT_EQ(arrived->getFacing(), town->getFacing());
  EXPECT_EQ(arrived->getWants() & 64, 64);
  game->onPhoneCall(148, guest);
  EXPECT_EQ(lastMessage(), std::make_pair(2877, 2395));
  EXPECT_EQ(game->getZibs().size(), 4u);
}

// Persons on the map react to a social action of the player as witnesses: a knock at the
// door (household only, one reaction) draws the first person of the house that reacts; a
// compliment on the house (household only) every one of the house; a barge-in marks the
// player. Persons 1 and 2 live with the player; person 3 lives elsewhere.
TEST_F(ActionMenuTest, WitnessesOfTheHouseholdReactOnceOrEach) {
  constexpr int32_t kBargeIn = 27, kKnock = 28, kComplimentHouse = 92;
  ASSERT_EQ(state->getActionFlags(kKnock) & 0x840000, 0x840000);
  ASSERT_EQ(state->getActionFlags(kComplimentHouse) & 0x840000, 0x40000);
  const int32_t house = app.getCurrentHouse();
  std::vector<MapObjectZib*> witnesses;
  for (int32_t p = 1; p <= 3; ++p) {
    if (p < 3) state->setSocialFlag(p, 0x2);  // moved in
    witnesses.push_back(placeZib(p, 3 + p, 3));
  }
  ASSERT_NE(state->getZibHouse(3), house);
  auto reacted = [&]() {
    std::vector<int32_t> who;
    for (MapObjectZib* w : witnesses)
      if (w->hasStateFlag(MapObjectZib::STATE_WITNESSING)) who.push_back(w->getSlot());
    return who;
  };
  auto reset = [&]() {
    for (MapObjectZib* w : witnesses) {
      w->clearStateFlag(MapObjectZib::STATE_WITNESSING);
      w->finishAction();
    }
  };
  game->offerActionToWitnesses(kKnock, player, nullptr);
  EXPECT_EQ(reacted(), std::vector<int32_t>{1});
  reset();
  game->offerActionToWitnesses(kComplimentHouse, player, nullptr);
  EXPECT_EQ(reacted(), (std::vector<int32_t>{1, 2}));
  reset();
  // Person 3 would react: only the household rule left it out.
  EXPECT_TRUE(witnesses[2]->romance(kComplimentHouse, player, nullptr));
  reset();
  // The persons the action is between are no witnesses.
  game->offerActionToWitnesses(kComplimentHouse, player, witnesses[0]);
  EXPECT_EQ(reacted(), std::vector<int32_t>{2});
  reset();
  state->clearSocialFlag(0, 1);
  game->offerActionToWitnesses(kBargeIn, player, nullptr);
  EXPECT_TRUE(state->hasZibFlag(0, 1));
}


namespace {

// The wheel frames an object beside it; by the home's walls (the fridge stands in the
// kitchen's corner) that sideways step must not take the camera target out of the
// object's room, where the walls facing the camera stand and hide it, whatever the yaw.
TEST_F(ActionMenuTest, TheWheelFramesAnObjectByTheWallsFromInsideItsRoom) {
  world.resetForNewGame();
  ASSERT_TRUE(world.prepareWorldHouse(0));
  game->setMapKind(SceneGame::MAP_HOUSE);
  MapObject* fridge = find(82);
  ASSERT_NE(fridge, nullptr);
  int32_t p[3];
  fridge->getAttachPoint(p, 0);
  const int32_t room = world.getRoomIndexAt(p[0] >> 21, p[2] >> 21);
  ASSERT_GE(room, 0);
  int32_t outside = 0;
  for (float yaw = -180.0f; yaw < 180.0f; yaw += 22.5f) {
    SCOPED_TRACE(yaw);
    world.setCameraYaw(yaw);
    game->setCameraFocus(fridge);
    game->openActionMenu(fridge);
    ASSERT_TRUE(game->isActionMenuOpen());
    game->computeFocusFraming();
    const float x = game->getDesiredCamera(SceneGame::CAM_X), z = game->getDesiredCamera(SceneGame::CAM_Z);
    EXPECT_EQ(world.getRoomIndexAt(static_cast<int32_t>(std::floor(x / 32)), static_cast<int32_t>(std::floor(z / 32))),
              room)
        << "target (" << x << ", " << z << ")";
    // Still beside the object where the room allows it.
    if (std::abs(x - p[0] / 65536.0f) + std::abs(z - p[2] / 65536.0f) > 1) ++outside;
    game->closeActionMenuIfOpen();
  }
  EXPECT_GT(outside, 0);
}

// A card that comes due while the player has a wheel open in play waits for the wheel to
// close instead of closing it under the finger; then it shows.
TEST_F(ActionMenuTest, ACardWaitsForAnOpenWheelInPlay) {
  world.resetForNewGame();
  ASSERT_TRUE(world.prepareWorldHouse(0));
  game->setMapKind(SceneGame::MAP_HOUSE);
  for (int32_t i = 0; i < 20 && game->showNextPopup(); ++i) {
    if (game->isPopupShowing()) game->acknowledgePopup();
    game->setState(SceneGame::STATE_PLAY);
  }
  ASSERT_FALSE(game->isPopupShowing());
  MapObject* fridge = find(82);
  ASSERT_NE(fridge, nullptr);
  game->setCameraFocus(fridge);
  game->openActionMenu(fridge);
  game->queueHint(9);
  // Long enough for any hold after the cards above to run out.
  for (int32_t i = 0; i < 400; ++i) game->update(16);
  EXPECT_TRUE(game->isActionMenuOpen()) << "the card closed the wheel";
  EXPECT_FALSE(game->isPopupShowing());
  game->closeActionMenu();
  for (int32_t i = 0; i < 400 && !game->isPopupShowing(); ++i) game->update(16);
  EXPECT_TRUE(game->isPopupShowing()) << "the card was lost";
}

}  // namespace

// Cooking is a stove's: the wheel of every kitchen surface that is not a stove leaves
// "make a meal" out, so the player is never sent to cook where no stove can start.
TEST_F(ActionMenuTest, OnlyAStoveOffersToMakeAMeal) {
  constexpr int32_t kMakeMeal = 132, kStove = 27, kBenchtop = 36;
  int32_t stoves = 0, benchtops = 0;
  for (int32_t type = 0; type < world.getObjectDefCount(); ++type) {
    const int32_t kind = world.getObjectDef(type).kind;
    if (kind != kStove && kind != kBenchtop) continue;
    SCOPED_TRACE(type);
    (kind == kStove ? stoves : benchtops) += 1;
    MapObject* o = place(type, 6, 6);
    ASSERT_NE(o, nullptr);
    game->openActionMenu(o);
    bool offered = false;
    for (int32_t i = 0; i < game->getActionLabels()[0]; ++i) offered |= game->getActionCodes()[5 + i] == kMakeMeal;
    EXPECT_EQ(offered, kind == kStove);
    game->closeActionMenuIfOpen();
    game->removeMapObject(o);
  }
  EXPECT_GT(stoves, 0);
  EXPECT_GT(benchtops, 0);
}

// "Make a meal" opens the chooser of the recipes the player owns; a recipe chosen there is
// the order's recipe, the one the stove cooks from the ingredients.
TEST_F(ActionMenuTest, MakeAMealOffersTheOwnedRecipesAndQueuesTheOneChosen) {
  constexpr int32_t kMakeMeal = 132, kOvenCheap = 94;
  makeBusy();
  constexpr int32_t kCheeseToast = 39, kCheese = 20, kBread = 21;
  state->addItems(kCheeseToast, 1);
  state->addItems(kCheese, 1);
  state->addItems(kBread, 1);
  MapObject* oven = place(kOvenCheap, 6, 6);
  ASSERT_NE(oven, nullptr);
  game->openActionMenu(oven);
  int32_t item = -1;
  for (int32_t i = 0; i < game->getActionLabels()[0]; ++i)
    if (game->getActionCodes()[5 + i] == kMakeMeal) item = i;
  ASSERT_GE(item, 0);
  select(item);
  ASSERT_TRUE(game->isActionMenuOpen()) << "no recipe chooser";
  const midp::array<int32_t>& labels = game->getActionLabels();
  ASSERT_EQ(labels[0], 1) << "one recipe owned";
  const int32_t recipeName = labels[5];
  EXPECT_EQ(recipeName, world.getItemNameId(kCheeseToast));
  EXPECT_EQ(game->getActionCodes()[5], kMakeMeal);
  select(0);
  EXPECT_FALSE(game->isActionMenuOpen());
  ASSERT_EQ(queue(), (std::vector<int32_t>{kMakeMeal}));
  EXPECT_EQ(game->getQueuedParam(0, 0), world.findRecipeByNameId(recipeName));
  EXPECT_GE(game->getQueuedParam(0, 0), 0);
}

}  // namespace
