// Relationships and socials: a stranger talked into a spouse, the value rules, the state
// machine, the counters and their decay, and the outcome chooser.
#include "LifeTestSupport.h"

using namespace lifetest;
using midp::array;

namespace {

// MARCEL: LIKESFISHING and MODEST, house 7. JACK: GSOH, QUICKLYBORED and LAZY, house 6.

struct Result {
  int32_t flags, response, effect;
};

}  // namespace

class SocialTest : public GameSceneTest {
 protected:
  Result social(int32_t actor, int32_t target, int32_t action) {
    array<int32_t> out(3);
    state->performSocial(out, actor, target, action);
    return {out[0], out[1], out[2]};
  }
  bool offered(int32_t person, int32_t action) {
    MapObjectZib* zib = game->findZibByIndex(person);
    array<int32_t> texts(60), actions(60);
    state->listZibActions(zib, texts, actions);
    return AppEngine::selectionListContains(actions, action);
  }
};

TEST_F(SocialTest, AStrangerBecomesASpouseThroughSocials) {
  state->setLifetimeWish(1);  // NICEGUY: its goals report as fulfilled
  placeZib(MARCEL, 3, 3);
  EXPECT_TRUE(offered(MARCEL, GREET));
  EXPECT_FALSE(offered(MARCEL, SAYGOODBYE)) << "not in conversation yet";

  Result r = social(0, MARCEL, GREET);
  EXPECT_EQ(state->getRelationship(MARCEL), 1) << "a first meeting";
  EXPECT_EQ(r.response, 13);
  EXPECT_EQ(r.effect, state->getTables().relStateChangeIds[1]);
  EXPECT_EQ(r.flags, 0x10 | 3) << "a state change reads as neutral";
  EXPECT_TRUE(state->hasZibFlag(MARCEL, 0x1) && state->hasZibFlag(0, 0x1));
  EXPECT_EQ(state->getRecentPartner(), MARCEL);
  EXPECT_EQ(state->getRelationshipValue(MARCEL, 0), 0) << "entering a state clears the values";
  ASSERT_EQ(requestCount("message"), 1);
  EXPECT_EQ(game->getRequests().back().b, state->getRelStateNameId(1));

  // Chats raise friendship by 4 a time: the fourth makes a friend (threshold 15).
  EXPECT_TRUE(offered(MARCEL, SAYGOODBYE));
  EXPECT_FALSE(offered(MARCEL, GREET)) << "greetings only out of conversation";
  for (int i = 0; i < 3; ++i) {
    r = social(0, MARCEL, CHAT);
    EXPECT_EQ(r.flags, 0x10 | 6) << "friendship +4 clamps the reaction level at 6";
    EXPECT_EQ(r.effect, -1);
  }
  EXPECT_EQ(state->getRelationshipValue(MARCEL, 0), 12 * ONE);
  social(0, MARCEL, CHAT);
  EXPECT_EQ(state->getRelationship(MARCEL), 3);

  // Flirts raise romance: crush at 8, dating at 15, partner at 25.
  const int32_t ladder[][2] = {{2, 5}, {3, 9}, {5, 10}};
  for (const auto& step : ladder) {
    for (int i = 0; i < step[0]; ++i) {
      r = social(0, MARCEL, FLIRT);
      EXPECT_TRUE(r.flags & 0x40) << "romance rose";
      EXPECT_TRUE(r.flags & 0x10);
    }
    EXPECT_EQ(state->getRelationship(MARCEL), step[1]);
  }
  EXPECT_FALSE(offered(MARCEL, MARRY)) << "only a fiance";
  EXPECT_TRUE(offered(MARCEL, PROPOSE));
  r = social(0, MARCEL, PROPOSE);
  EXPECT_EQ(state->getRelationship(MARCEL), 11);
  EXPECT_EQ(r.effect, state->getTables().relStateChangeIds[11]);
  EXPECT_TRUE(offered(MARCEL, MARRY));
  game->clearRequests();
  social(0, MARCEL, MARRY);
  EXPECT_EQ(state->getRelationship(MARCEL), 12);
  ASSERT_EQ(requestCount("message"), 1);
  const SceneGame::Request& m = game->getRequests().back();
  EXPECT_EQ(m.a, -11);
  EXPECT_EQ(m.b, state->getRelStateNameId(12));
  EXPECT_EQ(m.c, 9) << "the wedding's follow-up";
  EXPECT_TRUE(app.isDreamFulfilled(64)) << "NICEGUY_MARRIED";
  EXPECT_FALSE(offered(MARCEL, PROPOSE)) << "somebody is a spouse already";
}

TEST_F(SocialTest, ValueChangesCarryThePlayersTraitFactorsAndClamps) {
  struct Case {
    int32_t trait, f, r, friendship, romance;
  } cases[] = {
      {-1, 4, 4, 4 * ONE, 4 * ONE},       {0 /*SHY*/, 4, 0, 3 * ONE, 0},
      {1 /*OUTGOING*/, 4, 0, 5 * ONE, 0}, {0, -4, 0, -4 * ONE, 0},  // losses are not scaled
      {13 /*NEAT*/, 0, 4, 0, 5 * ONE},    {12 /*SLOPPY*/, 0, 4, 0, 3 * ONE},
      {-1, 100, 100, 30 * ONE, 30 * ONE}, {-1, -100, -100, -30 * ONE, -5 * ONE},
  };
  for (const Case& c : cases) {
    state->resetPlayerTraits();
    if (c.trait >= 0) state->addPlayerTrait(c.trait);
    state->setRelationshipState(JACK, 1);  // values back to 0
    state->changeRelationshipValues(JACK, c.f, c.r);
    EXPECT_EQ(state->getRelationshipValue(JACK, 0), c.friendship) << c.trait << " " << c.f;
    EXPECT_EQ(state->getRelationshipValue(JACK, 1), c.romance) << c.trait << " " << c.r;
  }
}

TEST_F(SocialTest, ThresholdsMoveStatesAndABadFirstImpressionDislikes) {
  state->changeRelationshipValues(JACK, -3, 0);
  EXPECT_TRUE(state->checkRelationshipTransitions(JACK));
  EXPECT_EQ(state->getRelationship(JACK), 2) << "target 1 with negative friendship";
  EXPECT_FALSE(state->checkRelationshipTransitions(JACK)) << "values were reset";
  state->changeRelationshipValues(MARCEL, -1, 0);
  EXPECT_TRUE(state->meetZib(MARCEL));
  EXPECT_EQ(state->getRelationship(MARCEL), 2);
  EXPECT_FALSE(state->meetZib(MARCEL)) << "only strangers are met";
  EXPECT_EQ(state->countKnownZibs(), 2);
  EXPECT_EQ(state->getKnownZib(0), JACK);
  EXPECT_EQ(state->getKnownZib(1), MARCEL);
  EXPECT_EQ(state->getKnownZib(2), -1);
  EXPECT_EQ(ZibState::getRelStateMask(12), 0x2000);
  EXPECT_EQ(ZibState::getRelStateMask(99), 0x2) << "an invalid state reads as a stranger";
}

// The list is bounded by the caller's array and always ends with -1.
TEST_F(SocialTest, ProgressListFitsTheCallersArray) {
  state->setRelationshipState(JACK, 1);  // to 3 on friendship 15, to 5 on romance 8, to 2 on -8
  state->changeRelationshipValues(JACK, 6, 2);
  array<int32_t> wide(10);
  EXPECT_EQ(state->getRelationshipProgress(JACK, wide), 2);
  const int32_t expected[5] = {3, 6 * ONE / 15, 5, 2 * ONE / 8, -1};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(wide[i], expected[i]) << i;
  array<int32_t> narrow(4);
  narrow[3] = 77;
  EXPECT_EQ(state->getRelationshipProgress(JACK, narrow), 1);
  EXPECT_EQ(narrow[0], 3);
  EXPECT_EQ(narrow[2], -1);
  EXPECT_EQ(narrow[3], 77) << "nothing written past the end marker";
  array<int32_t> one(1);
  EXPECT_EQ(state->getRelationshipProgress(JACK, one), 0);
  EXPECT_EQ(one[0], -1);
  state->changeRelationshipValues(JACK, -20, 0);  // friendship -14: down, not up
  EXPECT_EQ(state->getRelationshipProgress(JACK, wide), 2);
  EXPECT_EQ(wide[0], 5);
  EXPECT_EQ(wide[2], 2);
  EXPECT_EQ(wide[3], -14 * ONE / -8);
  EXPECT_EQ(wide[4], -1);
}

TEST_F(SocialTest, CountersDecayEvery3000MsAndThePartnersTickerFollowsTheChange) {
  placeZib(JACK);
  state->setRelationshipState(JACK, 1);
  state->setSocialFlag(JACK, 0x1);
  game->clearRequests();
  social(0, JACK, INSULT);  // counter 2 (insulted) +40 becomes dominant at once
  EXPECT_EQ(state->getDominantSocialCounter(JACK), 2);
  EXPECT_EQ(requestCount("ticker"), 1);
  EXPECT_TRUE(state->hasZibFlag(JACK, 0x40) && state->hasZibFlag(JACK, 0x4000));
  game->setFrameTimeMs(0);  // the partner stays recent
  state->updateRelationships(2990);
  EXPECT_EQ(state->getSocialCounter(JACK, 2), 40 * ONE);
  state->updateRelationships(20);  // past 3000: the timer restarts at 0 and the decay runs
  EXPECT_EQ(state->getSocialCounter(JACK, 2), 35 * ONE);
  for (int i = 0; i < 6; ++i) state->updateRelationships(3001);
  EXPECT_EQ(state->getSocialCounter(JACK, 2), 5 * ONE);
  EXPECT_EQ(requestCount("ticker"), 1);
  state->updateRelationships(3001);  // the last 5.0 goes: no counter above 0, dominant 3
  EXPECT_EQ(state->getDominantSocialCounter(JACK), 3);
  EXPECT_EQ(requestCount("ticker"), 2);
  EXPECT_EQ(game->getRequests().back().a, -12);

  // Without a recent partner the change shows nothing.
  social(0, JACK, INSULT);
  game->setFrameTimeMs(10000);
  state->updateRelationships(0);
  EXPECT_EQ(state->getRecentPartner(), -1);
  int32_t tickers = requestCount("ticker");
  for (int i = 0; i < 10; ++i) state->updateRelationships(3001);
  EXPECT_EQ(state->getDominantSocialCounter(JACK), 3);
  EXPECT_EQ(requestCount("ticker"), tickers);
}

TEST_F(SocialTest, PersonAndHouseFlagsCompleteTheirGoals) {
  state->setLifetimeWish(5);  // CRAZY: toilets, showers, creeping out, watching sleep
  for (int32_t p : {1, 2}) state->setSocialFlag(p, 0x100);
  EXPECT_FALSE(app.isDreamFulfilled(58));
  state->setSocialFlag(3, 0x100);
  EXPECT_TRUE(app.isDreamFulfilled(58)) << "CRAZY_WATCHSLEEP at three or more";

  // Every house's toilet: k = -1 completes CRAZY_USETOILETS.
  for (int32_t house = 3; house <= 11; ++house) state->markHouseFlag(house, 0x4);
  EXPECT_FALSE(app.isDreamFulfilled(55));
  state->markHouseFlag(12, 0x4);
  EXPECT_TRUE(app.isDreamFulfilled(55));

  // Beds: each house counts once, by its last resident, and moved-in persons not at all.
  EXPECT_EQ(state->countHousesWithFlag(0x200), 0);
  state->markHouseFlag(3, 0x200);  // Ruth and Lucy
  state->markHouseFlag(4, 0x200);  // Bernie and Sam
  EXPECT_EQ(state->countHousesWithFlag(0x200), 2);
  state->markHouseFlag(5, 0x400);
  EXPECT_EQ(state->countHousesWithFlag(0x400), 1);
  state->setSocialFlag(13, 0x2);  // Sam moves in: house 4 is counted by Bernie no longer
  EXPECT_EQ(state->getZibHouse(13), 0);
  EXPECT_EQ(state->countHousesWithFlag(0x200), 1);
}

// Partners: housemates of the person table (Ruth and Lucy), until one of them has a
// romantic relationship with the player; a person who lives alone has none.
TEST_F(SocialTest, PartnersAreHousematesUntilThePlayerRomancesOne) {
  constexpr int32_t LUCY = 8;
  struct Row {
    int32_t person, partner;
  };
  auto check = [&](std::initializer_list<Row> rows, const char* when) {
    for (const Row& r : rows) EXPECT_EQ(state->getPartner(r.person), r.partner) << r.person << " " << when;
  };
  check({{0, -1}, {RUTH, LUCY}, {LUCY, RUTH}, {KIA, -1}, {-1, -1}, {99, -1}}, "at the start");
  state->setRelationshipState(LUCY, 9);  // dating the player
  check({{0, LUCY}, {LUCY, 0}, {RUTH, -1}}, "while dating");
  state->setRelationshipState(LUCY, 3);  // friends again
  check({{0, -1}, {RUTH, LUCY}, {LUCY, RUTH}}, "as friends");
}

TEST_F(SocialTest, TheLastPassingRowWinsAndEachTestCanFailIt) {
  state->setRelationshipState(JACK, 1);
  // CHAT: row 0 always, row 1 friendly states, row 2 a SHY player.
  EXPECT_EQ(state->chooseSocialOutcome(JACK, CHAT), 1);
  state->addPlayerTrait(0);
  EXPECT_EQ(state->chooseSocialOutcome(JACK, CHAT), 2) << "the complemented mask 1 matches every state";
  state->setRelationshipState(JACK, 4);  // an enemy is not friendly
  state->removePlayerTrait(0);
  EXPECT_EQ(state->chooseSocialOutcome(JACK, CHAT), 0);
  // A trait of the target: TELLJOKE's row 1 needs NSOH; repetition (row 2) needs two of the
  // first four recent actions.
  EXPECT_EQ(state->chooseSocialOutcome(JACK, TELLJOKE), 0);
  EXPECT_EQ(state->chooseSocialOutcome(7 /*PETE: NSOH*/, TELLJOKE), 1);
  social(0, JACK, TELLJOKE);
  EXPECT_EQ(state->chooseSocialOutcome(JACK, TELLJOKE), 0) << "one earlier joke";
  EXPECT_EQ(state->getRecentAction(JACK, 0), TELLJOKE);
  social(0, JACK, TELLJOKE);
  EXPECT_EQ(state->chooseSocialOutcome(JACK, TELLJOKE), 2) << "two earlier jokes";
  for (int i = 0; i < 3; ++i) social(0, JACK, CHAT);
  EXPECT_TRUE(state->wasActionRepeated(JACK, TELLJOKE, 2, 5));
  EXPECT_FALSE(state->wasActionRepeated(JACK, TELLJOKE, 2, 4)) << "outside the window";
  // The raise: only with a career below the top whose next level's requirements hold.
  state->setRelationshipState(2, 1);
  EXPECT_EQ(state->chooseSocialOutcome(2, ASKFORRAISE), 0) << "no career: the refusal row";
  state->setCareer(1 /*BUSINESS*/, 0);  // level 1 asks for 5 shifts and 2 friends
  EXPECT_EQ(state->chooseSocialOutcome(2, ASKFORRAISE), 0);
  for (int i = 0; i < 5; ++i) state->payShift();
  state->setRelationshipState(6, 3);
  state->setRelationshipState(7, 3);
  EXPECT_EQ(state->chooseSocialOutcome(2, ASKFORRAISE), 1);
  EXPECT_TRUE(state->isSocialAccepted(0, 2, ASKFORRAISE));
  EXPECT_EQ(state->chooseSocialOutcome(0, GREET), -1) << "the player is nobody's target here";
}

TEST_F(SocialTest, SocialsBetweenEveryPairAndASleepingTarget) {
  // A character greets the player.
  state->setNeed(NEED_SOCIAL, fx(10));
  Result r = social(JACK, 0, GREET);
  EXPECT_EQ(r.flags, 19);
  EXPECT_EQ(r.response, 13);
  EXPECT_EQ(state->getNeed(NEED_SOCIAL), fx(30));
  EXPECT_EQ(state->getRecentPartner(), JACK);
  EXPECT_EQ(state->getRelationship(JACK), 1) << "met";
  EXPECT_EQ(social(JACK, 0, SCOLD).response, 14);
  EXPECT_EQ(social(JACK, 0, SCOLD).flags, 35);
  // Two characters.
  r = social(JACK, MARCEL, CHAT);
  EXPECT_EQ(r.flags, 20);
  EXPECT_EQ(r.response, 13);
  EXPECT_EQ(state->getRelationship(MARCEL), 0);
  // The player on a sleeping character: WATCHSLEEP has no response, so nothing moves.
  MapObjectZib* sleeper = placeZib(MARCEL);
  sleeper->setCurrentAction(126);
  sleeper->setPosture(5);
  r = social(0, MARCEL, WATCHSLEEP);
  EXPECT_EQ(r.flags, 0x10 | 3);
  EXPECT_EQ(r.response, -1);
  EXPECT_EQ(state->getSocialCounter(MARCEL, 1), 0);
  EXPECT_EQ(state->getRelationship(MARCEL), 0) << "watching is no first meeting";
  EXPECT_EQ(state->getRecentAction(MARCEL, 0), WATCHSLEEP);
  // A slap on a sleeper has a response and counts in full.
  r = social(0, MARCEL, SLAP);
  EXPECT_EQ(r.response, 14);
  EXPECT_EQ(state->getRelationship(MARCEL), 2);
  EXPECT_TRUE(r.flags & 0x10) << "a state change reads as neutral";
}

TEST_F(SocialTest, AcceptanceWithoutAnOutcomeReadsNoRow) {
  // EMBRACE's rows are a refusal for anyone and an acceptance for romantic states.
  state->setRelationshipState(JACK, 1);
  EXPECT_FALSE(state->isSocialAccepted(0, JACK, 86));
  state->setRelationshipState(JACK, 9);
  EXPECT_TRUE(state->isSocialAccepted(0, JACK, 86));
  EXPECT_TRUE(state->isSocialAccepted(JACK, 0, 86)) << "only the player can be refused";
  // An action without outcome rows: nothing chosen, nothing refuses (row -1 is not read).
  EXPECT_EQ(state->chooseSocialOutcome(JACK, 0), -1);
  EXPECT_TRUE(state->isSocialAccepted(0, JACK, 0));
}

TEST_F(SocialTest, TheThirdExposureRevealsATraitOnce) {
  // Jack is LAZY (trait 10).
  EXPECT_FALSE(state->exposeTrait(JACK, 10));
  EXPECT_FALSE(state->exposeTrait(JACK, 10));
  EXPECT_FALSE(state->isTraitKnown(JACK, 10));
  EXPECT_TRUE(state->exposeTrait(JACK, 10));
  EXPECT_TRUE(state->isTraitKnown(JACK, 10));
  EXPECT_EQ(requestCount("ticker"), 1);
  EXPECT_FALSE(state->exposeTrait(JACK, 10));
  EXPECT_EQ(requestCount("ticker"), 1);
  EXPECT_FALSE(state->exposeTrait(JACK, 14)) << "a trait the person lacks";
}

TEST_F(SocialTest, MoveInOutAndTheRaiseGoThroughTheScene) {
  state->setRelationshipState(MARCEL, 12);
  state->setSocialFlag(MARCEL, 0x1);
  social(0, MARCEL, ASKTOMOVEIN);
  EXPECT_TRUE(state->hasZibFlag(MARCEL, 0x2));
  EXPECT_EQ(state->getZibHouse(MARCEL), 0);
  EXPECT_EQ(game->getRequests().back().a, 2884);
  EXPECT_EQ(game->getRequests().back().b, 2883);
  social(0, MARCEL, ASKTOMOVEOUT);
  EXPECT_FALSE(state->hasZibFlag(MARCEL, 0x2));
  EXPECT_EQ(game->getRequests().back().a, 2885);
  // Refused raise: text 2727 titled with the boss's name.
  state->setCareer(1, 0);
  state->setRelationshipState(2, 1);
  social(0, 2, ASKFORRAISE);
  EXPECT_EQ(game->getRequests().back().a, 2727);
  EXPECT_EQ(game->getRequests().back().b, state->getZibNameId(2));
  for (int i = 0; i < 5; ++i) state->payShift();
  state->setRelationshipState(6, 3);
  state->setRelationshipState(7, 3);
  social(0, 2, ASKFORRAISE);
  EXPECT_EQ(game->getRequests().back().what, "jobOffer");
  EXPECT_EQ(game->getRequests().back().a, 1);
  EXPECT_EQ(game->getRequests().back().b, 1);
}

// Each of the chooser's tests, alone on a row after a default row: the row is chosen
// only once its condition is brought about.
TEST(SocialOutcomes, EachTestHoldsBackItsRowUntilItsConditionHolds) {
  constexpr int32_t ACTION = 63;  // a talk action without rows of its own
  struct Case {
    const char* name;
    contentc::Outcome row;
    void (*setUp)(ZibState&);
  };
  auto row = [](int8_t counter, int8_t trait, int32_t mask, int32_t flags) {
    contentc::Outcome o;
    o.favouriteTopic = counter;
    o.trait = trait;
    o.stateMask = mask;
    o.conditions = flags;
    return o;
  };
  const Case cases[] = {
      {"dominant counter", row(2, -1, 0, 0),
       [](ZibState& s) {
         array<int32_t> out(3);
         s.performSocial(out, 0, JACK, INSULT);
       }},
      {"player's trait", row(-1, 0, 0, 0x1000), [](ZibState& s) { s.addPlayerTrait(0); }},
      {"both traits", row(-1, 10, 0, 0x3000), [](ZibState& s) { s.addPlayerTrait(10); }},
      {"state mask", row(-1, -1, 0x4, 0), [](ZibState& s) { s.setRelationshipState(JACK, 1); }},
      {"repetition 3 of 6", row(-1, -1, 0, 0x2),
       [](ZibState& s) {
         array<int32_t> out(3);
         for (int i = 0; i < 3; ++i) s.performSocial(out, 0, JACK, ACTION);
       }},
      {"skill 1 at 1.0", row(-1, -1, 0, 0x40), [](ZibState& s) { s.setSkillPoints(1, ONE); }},
      {"skill 3 at 3.0", row(-1, -1, 0, 0x300), [](ZibState& s) { s.setSkillPoints(3, 3 * ONE); }},
      {"hungry buff", row(-1, -1, 0, 0x400), [](ZibState& s) { s.setNeed(NEED_HUNGER, fx(20)); }},
  };
  for (const Case& c : cases) {
    contentc::GameData d = sampleData();
    d.actions[ACTION].outcomes = {row(-1, -1, 0, 0), c.row};
    AppEngine app;
    std::unique_ptr<ZibState> s = stateFrom(&app, compile(d));
    ASSERT_TRUE(s->isLoaded()) << s->getLoadError();
    s->setSkillPoints(3, 3 * ONE - 1);
    EXPECT_EQ(s->chooseSocialOutcome(JACK, ACTION), 0) << c.name;
    c.setUp(*s);
    EXPECT_EQ(s->chooseSocialOutcome(JACK, ACTION), 1) << c.name;
  }
}
