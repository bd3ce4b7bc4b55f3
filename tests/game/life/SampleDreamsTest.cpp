// The sample content lets every dream be lived: each goal the all-dreams reward counts can
// be held or belongs to a lifetime wish, and the social actions and house fixtures that
// complete the goals are offered, accepted where they must be, and have steps.
#include <algorithm>
#include <vector>

#include "LifeTestSupport.h"
#include "game/world/ZibWorld.h"

namespace sampledreams {

using namespace lifetest;
using midp::array;

constexpr int32_t kNeverOffered = 8;
constexpr int32_t kStranger = 0, kDating = 9, kEngaged = 11, kSpouse = 12;
constexpr int32_t KISS = 87, WOOHOO = 88, GETMARRIED = 90, INSULT = 94, SLAP = 97, HAVESHOWER = 122,
                  USETOILET = 124, SLEEP = 126, KICKOVER = 158;
constexpr int32_t kBed = 6, kShower = 25, kTrashCan = 30, kToilet = 35;
constexpr int32_t kIdleLaugh = 16;

std::vector<int32_t> items(const array<int32_t>& list) {
  std::vector<int32_t> v;
  for (int32_t i = 0; i < list[0]; ++i) v.push_back(list[5 + i]);
  return v;
}

class SampleDreamsTest : public GameSceneTest {
 protected:
  // The town characters' houses, each once.
  std::vector<int32_t> inhabitedTownHouses() {
    std::vector<int32_t> houses;
    for (int32_t p = 1; p < state->getZibCount(); ++p) {
      const int32_t h = state->getZibHouse(p);
      if (h != 0 && std::find(houses.begin(), houses.end(), h) == houses.end()) houses.push_back(h);
    }
    return houses;
  }
  std::vector<int32_t> personMenu(MapObjectZib* person) {
    state->listZibActions(person, texts, actions);
    return items(actions);
  }
  std::vector<int32_t> objectMenu(MapObject* object) {
    state->listObjectActions(object, texts, actions);
    return items(actions);
  }
  bool hasSteps(int32_t action) { return state->getActionStepCount(action) > 0; }
  array<int32_t> texts{80}, actions{80};
};

// The reward comes when as many dreams were fulfilled as there are goals; a goal counts only
// when it was held, offered or part of the player's lifetime wish.
TEST_F(SampleDreamsTest, EveryGoalTheRewardCountsCanBeOfferedOrBelongsToALifetimeWish) {
  int32_t wishGoals = 0;
  for (int32_t w = 0; w < state->getLifetimeWishCount(); ++w) {
    state->setLifetimeWish(w);
    wishGoals |= state->getLifetimeWishMask();
  }
  ASSERT_EQ(state->getGoalCount(), 73);
  for (int32_t g = 0; g < state->getGoalCount(); ++g) {
    const int32_t bits = state->getGoalWishMask(g);
    EXPECT_TRUE(!(bits & kNeverOffered) || (bits & wishGoals)) << "goal " << g << " can never be counted";
  }
}

// Each lifetime wish owns the goals of its aim: the romantic one meeting, befriending and
// romancing, not shopping, skills, a job or savings.
TEST_F(SampleDreamsTest, EachLifetimeWishOwnsTheGoalsOfItsAim) {
  const std::vector<int32_t> wishes[] = {
      {49, 53, 54, 70, 71, 72},  // JACKOFTRADES: meet everyone, promotion, career, top skills
      {64, 65},                  // NICEGUY
      {66, 67, 68, 69},          // HATEFUL
      {10, 11, 12, 59, 60},      // PROMISCUOUS
      {61, 62, 63},              // MATERIALISTIC
      {55, 56, 57, 58},          // CRAZY
  };
  ASSERT_EQ(state->getLifetimeWishCount(), 6);
  for (int32_t w = 0; w < 6; ++w) {
    state->setLifetimeWish(w);
    std::vector<int32_t> goals;
    for (int32_t k = 0; k < state->countWishGoals(); ++k) goals.push_back(state->getWishGoalAt(k));
    EXPECT_EQ(goals, wishes[w]) << "wish " << w;
  }
}

// Each goal completed by a social action: the action is on the person's menu in a state the
// player can reach, the person accepts it there, and it has steps to play.
TEST_F(SampleDreamsTest, TheSocialActionsThatCompleteGoalsAreOfferedAcceptedAndHaveSteps) {
  struct Case {
    const char* goals;
    int32_t action, relState;
  };
  const Case cases[] = {
      {"WOOHOO, PROMISCUOUS_WOOHOO", WOOHOO, kSpouse},
      {"WOOHOO while dating", WOOHOO, kDating},
      {"SLAPAZIB, HATEFUL_SLAPPEOPLE", SLAP, kStranger},
      {"INSULTZIB, HATEFUL_INSULTPEOPLE", INSULT, kStranger},
      {"NICEGUY_MARRIED", GETMARRIED, kEngaged},
      {"MAKEZIBJEALOUS (a kiss seen)", KISS, kDating},
  };
  const int32_t jack = 4;
  MapObjectZib* person = placeZib(jack, 2, 2);
  for (const Case& c : cases) {
    state->setRelationshipState(jack, c.relState);
    const std::vector<int32_t> menu = personMenu(person);
    EXPECT_NE(std::find(menu.begin(), menu.end(), c.action), menu.end()) << c.goals;
    EXPECT_TRUE(state->isSocialAccepted(0, jack, c.action)) << c.goals;
    EXPECT_TRUE(hasSteps(c.action)) << c.goals;
  }
  // A stranger is offered a woohoo but refuses it.
  state->setRelationshipState(jack, kStranger);
  const std::vector<int32_t> menu = personMenu(person);
  EXPECT_NE(std::find(menu.begin(), menu.end(), WOOHOO), menu.end());
  EXPECT_FALSE(state->isSocialAccepted(0, jack, WOOHOO));

  // LAUGHZIB: something a stranger is offered can make them laugh.
  bool laugh = false;
  for (int32_t a : menu)
    for (const contentc::Outcome& o : sampleData().actions[static_cast<size_t>(a)].outcomes)
      laugh = laugh || o.reaction == kIdleLaugh;
  EXPECT_TRUE(laugh) << "no offered action can end in a laugh";
}

// Goals that count a fixture in every town house (CRAZY_USETOILETS, CRAZY_USESHOWERS,
// HATEFUL_KICKTRASHCANS; SLEEPINBEDS in three) and those completed by using one in another
// house: each inhabited town house, set up as a visit shows it, has the fixture; a visitor at
// the house's visitor start can walk to it, and its menu there offers the action, which has
// steps.
TEST_F(SampleDreamsTest, EveryInhabitedTownHouseHasAToiletShowerBinAndBedAVisitorCanUse) {
  struct Case {
    const char* goals;
    int32_t kind, action;
  };
  const Case cases[] = {
      {"USEOTHERTOILET, CRAZY_USETOILETS", kToilet, USETOILET},
      {"USEOTHERSHOWER, CRAZY_USESHOWERS", kShower, HAVESHOWER},
      {"KICKTRASHCAN, HATEFUL_KICKTRASHCANS", kTrashCan, KICKOVER},
      {"SLEEPOTHERBED, SLEEPINBEDS", kBed, SLEEP},
  };
  const std::vector<int32_t> houses = inhabitedTownHouses();
  ASSERT_EQ(houses.size(), 10u);
  for (int32_t house : houses) {
    removeAllMapObjects();
    ASSERT_TRUE(world.prepareWorldHouse(house)) << house;
    ASSERT_NE(world.getCurrentHouse(), 0);
    int32_t startX = 0, startY = 0;
    for (int32_t i = 0; i < world.getHouseFurnitureCount(house); ++i)
      if (world.getHouseFurnitureType(house, i) == ZibWorld::TYPE_STARTPOS_VISITOR)
        startX = world.getHouseFurnitureX(house, i), startY = world.getHouseFurnitureY(house, i);
    MapObjectZib* visitor = placeZib(0, startX, startY);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.goals) + " in house " + std::to_string(house));
      MapObject* fixture = nullptr;
      for (int32_t i = 0; i < game->getMapObjects()->size() && !fixture; ++i) {
        MapObject* o = game->getMapObjects()->elementAt(i);
        if (o->getKind() == c.kind && !o->hasDefFlag(MapObject::DEF_PERSON)) fixture = o;
      }
      ASSERT_NE(fixture, nullptr) << "no fixture of kind " << c.kind;
      EXPECT_TRUE(visitor->findPathTo(fixture, 0, 0)) << "out of a visitor's reach";
      const std::vector<int32_t> menu = objectMenu(fixture);
      EXPECT_NE(std::find(menu.begin(), menu.end(), c.action), menu.end());
      EXPECT_TRUE(hasSteps(c.action));
    }
  }
}

}  // namespace sampledreams
