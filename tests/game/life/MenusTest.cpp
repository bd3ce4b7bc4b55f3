// The action menus: on town characters, on objects, grouped, the phone list and the
// actions content packs unlock.
#include <algorithm>
#include <functional>
#include <vector>

#include "LifeTestSupport.h"

using namespace lifetest;
using midp::array;

namespace {

// Object type ids that the tests pass to place(). The numbers have to match the loaded data,
// because the expected menus depend on which object each id selects.
enum {
  BED = 39,
  DOOR = 70,
  SOFA = 108,
  COFFEE_TABLE = 115,
  TV = 129,
  PHONE = 132,
  TOWN_HOUSE = 141,
  PAWNSHOP = 155
};

// Reads the rows out of a selection list. Cell 0 holds the row count, cell 1 the title, and rows
// start at cell 5, so a count of 2 yields cells 5 and 6. Text lists and action lists share this
// layout, so row i of one belongs to row i of the other.
std::vector<int32_t> items(const array<int32_t>& list) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < list[0]; ++i) v.push_back(list[5 + i]);
  return v;
}

}  // namespace

class MenusTest : public GameSceneTest {
 protected:
  // personMenu finds people through findZibByIndex, so everyone a test asks about is placed here
  // first. Jack's tile (2, 2) matters: the distance case measures from it and the case loop puts
  // him back on it.
  void SetUp() override {
    GameSceneTest::SetUp();
    jack = placeZib(JACK, 2, 2);
    placeZib(RUTH, 5, 5);
    placeZib(BERNIE, 6, 6);
    placeZib(MARCEL, 7, 7);
  }
  // Refills the shared texts and actions, so a test that checks titles or labels must read texts
  // before it builds another menu. Listing a person also makes that person the recent partner.
  std::vector<int32_t> personMenu(int32_t person) {
    state->listZibActions(game->findZibByIndex(person), texts, actions);
    return items(actions);
  }
  std::vector<int32_t> objectMenu(MapObject* object) {
    state->listObjectActions(object, texts, actions);
    return items(actions);
  }
  // Builds the menu anew on each call, so the answer reflects the state at that moment.
  bool offered(int32_t person, int32_t action) {
    std::vector<int32_t> menu = personMenu(person);
    return std::find(menu.begin(), menu.end(), action) != menu.end();
  }
  MapObjectZib* jack = nullptr;
  // Both lists are reused by every helper. With five header cells, 80 cells leave room for 75
  // rows.
  array<int32_t> texts{80}, actions{80};
};

TEST_F(MenusTest, AStrangersMenuAndOpeningItMakesThePartner) {
  EXPECT_EQ(state->getRecentPartner(), -1);
  // Everything a stranger's rows allow, out of conversation, away from Jack's house.
  EXPECT_EQ(personMenu(JACK),
            (std::vector<int32_t>{SCOLD, 24, GREET, GREET_COLDLY, 62, 63,      CHAT, 70,     71, TELLJOKE, 79,
                                  80,    81, FLIRT, 86,           87, 88,      PROPOSE, 91, INSULT, 95, SLAP}));
  EXPECT_EQ(state->getRecentPartner(), JACK) << "even when nothing is chosen";
  EXPECT_EQ(texts[1], state->getZibNameId(JACK));
  EXPECT_EQ(texts[5], state->getActionLabel(SCOLD));
  game->setMapKind(SceneGame::MAP_TOWN);
  // The conversation flag is set as well, to show that the town map overrides even what talking
  // would add to the menu.
  state->setSocialFlag(JACK, 0x1);
  EXPECT_EQ(personMenu(JACK), std::vector<int32_t>{MEET}) << "the town map offers MEET alone";
}

// Each case: an action held back until one condition is brought about.
TEST_F(MenusTest, EachPersonRuleHoldsBackItsAction) {
  // prepare meets every other requirement of the action and enable supplies just the one under
  // test. A new case needs that split, or its first check proves nothing about the rule it names.
  struct Case {
    const char* why;
    int32_t person, action;
    std::function<void()> prepare, enable;
  };
  // Returns a closure instead of setting the flag at once, so the flag is set only when the case
  // runs. The person is captured by value because the parameter is gone by then.
  auto talking = [this](int32_t p) { return [this, p] { state->setSocialFlag(p, 0x1); }; };
  MapObjectZib* player = nullptr;
  const std::vector<Case> cases = {
      {"asleep", JACK, WAKEUP, [] {},
       [this] {
         jack->setCurrentAction(126);
         jack->setPosture(6);
       }},
      {"in conversation", JACK, SAYGOODBYE, [] {}, talking(JACK)},
      {"the boss", BERNIE, ASKFORRAISE, talking(BERNIE), [this] { state->setCareer(1, 0); }},
      {"the same career", RUTH, TALKABOUTWORK, talking(RUTH), [this] { state->setCareer(0, 0); }},
      {"visitor at home", JACK, ASKTOLEAVE, [&, this] { talking(JACK)(), world.setShownHouse(6); },
       [this] { world.setShownHouse(0); }},
      {"in its own house", JACK, COMPLIMENTHOUSE, talking(JACK), [this] { world.setShownHouse(6); }},
      {"lives with the player", MARCEL, ASKTOMOVEOUT,
       [&, this] { talking(MARCEL)(), state->setRelationshipState(MARCEL, 11); },
       [this] { state->setSocialFlag(MARCEL, 0x2); }},
      {"quest running and its condition", RUTH, QUEST_RUTHBIN, talking(RUTH),
       [this] {
         state->startQuest(0, RUTH);
         state->setSocialFlag(RUTH, 0x1000);
       }},
      {"a female player", JACK, PICKUPLINE, talking(JACK), [this] { state->setPlayerAppearanceValue(0, 1); }},
      {"a pack unlocks it", JACK, FART, talking(JACK), [this] { state->unlockPackAction(FART, 3); }},
      {"the crazy dream", JACK, DEVIANTDANCE, talking(JACK), [this] { state->setLifetimeWish(5); }},
      {"more than four tiles away", JACK, CALLOVER,
       [&, this] {
         player = placeZib(0, 0, 0);
         // The player stands on tile (0, 0) and Jack on (2, 2): two tiles each way, four in all,
         // at 32.0 a tile. The enable step shifts Jack by the smallest fixed-point unit, just past
         // the limit.
         game->setActiveZib(player);  // |dx| + |dy| = 128.0: not enough
       },
       [this] { jack->setPosition(ZibWorld::tileCenterX(2), ZibWorld::tileCenterY(2) + 1); }},
      {"nobody married", MARCEL, PROPOSE,
       [&, this] {
         // The rule looks beyond the person being asked: Marcel is eligible throughout, and it is
         // Jack's state 12 that withholds the proposal.
         talking(MARCEL)();
         state->setRelationshipState(MARCEL, 10);
         state->setRelationshipState(JACK, 12);
       },
       [this] { state->setRelationshipState(JACK, 1); }},
      {"nobody moved in", MARCEL, ASKTOMOVEIN,
       [&, this] {
         // Flag 0x2 marks someone who has moved in. Jack carrying it is enough to withhold the
         // offer from Marcel.
         talking(MARCEL)();
         state->setRelationshipState(MARCEL, 12);
         state->setSocialFlag(JACK, 0x2);
       },
       [this] { state->clearSocialFlag(JACK, 0x2); }},
  };
  for (const Case& c : cases) {
    c.prepare();
    EXPECT_FALSE(offered(c.person, c.action)) << c.why;
    c.enable();
    EXPECT_TRUE(offered(c.person, c.action)) << c.why;
    // Back to a fresh game for the next case.
    state->newGame();
    // The shown house and Jack's action, posture and position belong to the world and the scene
    // objects, so they are put back by hand. A case that changes anything else outside the state
    // must restore it here too.
    world.setShownHouse(0);
    jack->setCurrentAction(0);
    jack->setPosture(0);
    jack->setPosition(ZibWorld::tileCenterX(2), ZibWorld::tileCenterY(2));
  }
  // Shows that Jack is awake with a normal menu, so the short list below is due to sleep alone.
  EXPECT_TRUE(offered(JACK, GREET));
  jack->setCurrentAction(127);
  jack->setPosture(5);
  EXPECT_EQ(personMenu(JACK), (std::vector<int32_t>{WAKEUP, WATCHSLEEP}))
      << "a sleeper is only woken or watched";
}

TEST_F(MenusTest, ObjectMenusFollowTheObjectsState) {
  MapObject* tv = place(TV, 0, 0);
  EXPECT_EQ(objectMenu(tv), (std::vector<int32_t>{WATCHTV_OFF, TURNON_TV}));
  EXPECT_EQ(texts[1], world.getObjectNameId(TV));
  tv->setStateFlagTo(0x40, true);
  EXPECT_EQ(objectMenu(tv), (std::vector<int32_t>{WATCHTV_ON, SWITCHTOCOMEDY, SWITCHTOACTION, TURNOFF_TV}));
  tv->setStateFlagTo(0x4000, true);
  EXPECT_EQ(objectMenu(tv), (std::vector<int32_t>{WATCHTV_ON, SWITCHTOACTION, TURNOFF_TV}));
  // Watching from the sofa hides WATCHTV_ON.
  MapObjectZib* player = placeZib(0, 3, 3);
  // The seat counts for the active person, so the player is made active before being posed and
  // seated on the sofa.
  game->setActiveZib(player);
  player->setPosture(1);
  player->setSeat(place(SOFA, 3, 4));
  EXPECT_EQ(objectMenu(tv), (std::vector<int32_t>{SWITCHTOACTION, TURNOFF_TV}));
  player->setSeat(nullptr);
  // Broken and off: REPAIR first, nothing that needs it whole.
  tv->setStateFlagTo(0x40 | 0x4000, false);
  tv->setStateFlagTo(0x100, true);
  EXPECT_EQ(objectMenu(tv), (std::vector<int32_t>{REPAIR, WATCHTV_OFF}));

  // Nothing to do: the empty entry.
  EXPECT_EQ(objectMenu(place(COFFEE_TABLE, 9, 9)), std::vector<int32_t>{-4});
  // A menu with no actions still has one row, so the count is 1 and the -4 row carries a text of
  // its own.
  EXPECT_EQ(texts[5], 2357);
  // A WALKTO marker offers WALKTO, listed last.
  EXPECT_EQ(objectMenu(place(5, 9, 9)), std::vector<int32_t>{WALKTO});
}

TEST_F(MenusTest, LongSleepIsOfferedFrom2200To0600) {
  MapObject* bed = place(BED, 0, 0);
  auto hasLongSleep = [&] {
    std::vector<int32_t> m = objectMenu(bed);
    return std::find(m.begin(), m.end(), LONGSLEEP) != m.end();
  };
  // Times are minutes counted on past midnight: 1320 is 22:00 and 1440 + 360 is 06:00 the next
  // day. Both ends are included, so 21:59 and 06:01 are the nearest misses. Keep the cases
  // ascending, as the clock is advanced from one to the next.
  struct Case {
    int32_t t;
    bool offered;
  } cases[] = {{1319, false}, {1320, true}, {1440 + 360, true}, {1440 + 361, false}};
  for (const Case& c : cases) {
    advanceTo(c.t);
    EXPECT_EQ(hasLongSleep(), c.offered) << c.t;
  }
  bed->setState(1);  // in use: nothing that needs it idle
  EXPECT_EQ(objectMenu(bed), std::vector<int32_t>{-4});
}

TEST_F(MenusTest, WallMountedObjectsNeedTheirWallAndDoorsKnowWhoIsInside) {
  world.setMapSize(64, 64);
  MapObject* phone = place(PHONE, 0, 0);
  EXPECT_EQ(objectMenu(phone), std::vector<int32_t>{-4}) << "no wall behind it";
  // The phone on (0, 0) looks for its wall on the neighbouring tile at x = -1, which lies off the
  // map's edge. The fifth argument masks the flags to keep and the sixth adds new ones, so 0xFFFF
  // keeps them all.
  world.setTileFlags(-1, 0, 1, 1, 0xFFFF, ZibWorld::TILE_WALL_PX);
  EXPECT_EQ(objectMenu(phone), (std::vector<int32_t>{CALLCHAT, CALLINVITE, JOBSEARCH}));

  MapObject* door = place(DOOR, 4, 4);
  MapObjectZib* player = placeZib(0, 2, 2);
  game->setActiveZib(player);
  EXPECT_EQ(objectMenu(door), (std::vector<int32_t>{OPEN, KNOCK})) << "at home";
  world.setShownHouse(6);
  EXPECT_EQ(objectMenu(door), (std::vector<int32_t>{KNOCK, BARGEIN})) << "another's house, not invited";
  state->setSocialFlag(0, 0x1);
  EXPECT_EQ(objectMenu(door), (std::vector<int32_t>{OPEN, KNOCK})) << "in conversation";
  // Tile (2, 2) is where the player stands; it is the player's tile, not the door's, that decides
  // who is inside.
  world.setTileFlags(2, 2, 1, 1, 0xFFFF, ZibWorld::TILE_INDOORS);
  EXPECT_EQ(objectMenu(door), std::vector<int32_t>{OPEN}) << "nobody knocks from inside";
  world.setTileFlags(2, 2, 1, 1, 0xFFFF & ~ZibWorld::TILE_INDOORS, 0);

  // The criminals' pawnshop hires only after the all-dreams reward.
  world.setShownHouse(0);
  MapObject* pawnshop = place(PAWNSHOP, 10, 10);
  EXPECT_EQ(objectMenu(pawnshop), std::vector<int32_t>{SHOP});
  // The same pawnshop object gains GETJOB on the next listing, since the reward is checked each
  // time the menu is built.
  app.setAllDreamsRewardGiven();
  EXPECT_EQ(objectMenu(pawnshop), (std::vector<int32_t>{SHOP, GETJOB}));
  EXPECT_EQ(objectMenu(place(TOWN_HOUSE, 12, 12)), (std::vector<int32_t>{VISIT, KNOCK}));
}

TEST_F(MenusTest, GroupsFoldTwoOrMoreActionsAndTheGroupListsThem) {
  array<int32_t> source(20);
  // 777 is an arbitrary title, chosen to show that grouping carries it over unchanged.
  AppEngine::initSelectionList(source, 777);
  for (int32_t a : {CHAT, INSULT, GREET, SLAP}) AppEngine::selectionListAdd(source, a);
  const int32_t mean = state->getActionGroup(INSULT);
  ASSERT_EQ(state->getActionGroup(SLAP), mean);
  EXPECT_EQ(state->countActionsInGroup(source, mean), 2);
  EXPECT_EQ(state->countActionsInGroup(source, state->getActionGroup(CHAT)), 1);
  state->groupActionList(texts, actions, source);
  EXPECT_EQ(texts[1], 777);
  EXPECT_EQ(actions[1], 2048);
  // INSULT and SLAP share a group and fold into one -2 row at the place of the first of them. CHAT
  // is alone in its group and keeps its own row. The matching text row holds the group's id, which
  // doubles as its label.
  EXPECT_EQ(items(actions), (std::vector<int32_t>{CHAT, -2, GREET}));
  EXPECT_EQ(items(texts),
            (std::vector<int32_t>{state->getActionLabel(CHAT), mean, state->getActionLabel(GREET)}));
  // Takes the ungrouped source, because the folded list no longer holds the members. They come out
  // in source order.
  state->listGroupActions(texts, actions, source, mean);
  EXPECT_EQ(texts[1], mean);
  EXPECT_EQ(items(actions), (std::vector<int32_t>{INSULT, SLAP}));
}

TEST_F(MenusTest, PhoneListsKnownPersonsOutsideTheShownHouseAndPacksUnlockActions) {
  state->setRelationshipState(JACK, 1);  // house 6
  state->setRelationshipState(8, 1);     // Lucy, house 3
  // Lucy is known too, but her house is the one on show, so only Jack is left to call.
  world.setShownHouse(3);
  state->listCallTargets(texts, actions, CALLCHAT);
  EXPECT_EQ(texts[1], state->getActionLabel(CALLCHAT));
  EXPECT_EQ(items(texts), std::vector<int32_t>{state->getZibNameId(JACK)});
  EXPECT_EQ(items(actions), std::vector<int32_t>{CALLCHAT});

  EXPECT_EQ(state->getActionPackValue(FART), -1);
  EXPECT_TRUE(state->getActionFlags(FART) & 0x8000000);
  // Unlocking does two things at once: it stores the pack's value in place of -1 and clears the
  // 0x8000000 flag that marks the action as locked.
  state->unlockPackAction(FART, 4);
  EXPECT_FALSE(state->getActionFlags(FART) & 0x8000000);
  EXPECT_EQ(state->getActionPackValue(FART), 4);
  EXPECT_EQ(state->getActionPackValue(500), -1);
  EXPECT_EQ(state->getTalkPhaseCount(CHAT), state->getTalkPhaseCount(GREET)) << "generic talk shares GREET's";
}
