// The day around the player: the simulation's clock, the life of the shown map (persons
// coming home, visitors, passers-by, cars), the ambient sounds, the day transitions that
// hide sleep, passing out, a shift and a home upgrade, and the work and story dialogs.
#include <string>
#include <vector>

#include "game/assets/TextManager.h"
#include "game/life/LifeRules.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "platform/engine/AppEngine.h"
#include "runtime/Graphics.h"

namespace {
constexpr int32_t kActionSleep = 126, kActionLongSleep = 127, kActionUpgradeHouse = 149;
constexpr int32_t kActionIdleBad = 6;
constexpr int32_t kBedKind = 6, kSofaBedKind = 13;
constexpr int32_t kTypeTownZib = 1;   // NPC_ZIB
constexpr int32_t kDayStreetSide = 183;  // the zoomed map no passer-by enters
// Want bits the map tick gives.
constexpr int32_t kWantWork = 2, kWantVisit = 4, kWantSleepHome = 8, kWantChat = 16, kWantRoam = 32,
                  kWantLeave = 64, kWantPlay = 128, kWantGoHome = 512;
constexpr int32_t kPassOutMinutes = 120;
constexpr int32_t kQuitTitleFallback = 2452;
}  // namespace

// ---- the frame

bool SceneGame::isPlayPaused() const {
  // An open media menu or popup pauses play whatever the state; without them the tutorial counts
  // as play.
  if (mediaMenuOpen || popupShowing) return true;
  return gameState != STATE_PLAY && gameState != STATE_TUTORIAL;
}

// The clock moves first, so the update of the shown map already reads work status and needs at the
// new time.
void SceneGame::updateDay(int32_t dt) {
  updateSimulation(dt);
  if (isMacroMap())
    updateTownMap(dt);
  else if (isZoomMap())
    updateZoomMap(dt);
  else
    updateHouseMap(dt);
  if (!ambientSounds.empty()) updateAmbientSound(dt, ambientInterval, ambientSounds);
}

// A pending jump replaces the frame's own time instead of adding to it. The simulation is fed 1000
// ms per minute, so the 120 minutes of passing out become 120000. Fast forward multiplies the
// frame by 16, 20 ms becoming 320, but leaves a jump as it is.
void SceneGame::updateSimulation(int32_t dt) {
  ZibState* sim = getSimulation();
  if (!sim || !sim->isLoaded()) return;
  if (pendingMinutes > 0) {
    const int32_t minutes = pendingMinutes;
    // Cleared before the update runs, so that a jump requested during it is kept for the next
    // frame.
    pendingMinutes = 0;
    sim->update(minutes * 1000);
    if (ZibWorld* world = mapWorld()) world->requestLightingUpdate();
  } else {
    sim->update(sim->isFastForward() ? dt * 16 : dt);
  }
  updateWorkTickers();
}

void SceneGame::updateWorkTickers() {
  ZibState* sim = getSimulation();
  if (!sim || !sim->isLoaded()) return;
  if (isActiveZibAtWork()) {
    clearWorkTickers();
    return;
  }
  const int32_t status = sim->getWorkStatusNow(0);
  // This runs every simulated frame; leaving a running ticker alone keeps it from being started
  // over each time.
  if (isTickerRunning()) return;
  // Bit 1 wins when both bits are set.
  if (status & 1)
    showTicker(2729, -1);
  else if (status & 2)
    showTicker(2730, -1);
}

void SceneGame::updateAmbientSound(int32_t dt, int32_t interval, const std::vector<int32_t>& sounds) {
  ambientTimer += dt;
  if (ambientTimer <= interval || sounds.empty()) return;
  ambientTimer = 0;
  AppEngine* a = getApp();
  // Both ends of the range can be drawn, hence size - 1.
  const int32_t i = a ? a->randomRange(0, static_cast<int32_t>(sounds.size()) - 1) : 0;
  playSound(sounds[static_cast<size_t>(i)]);
}

// ---- the life of the shown map

void SceneGame::bringVisitor(MapObjectZib*& created, int32_t person, int32_t type, MapObject* at) {
  // Every map is expected to hold its arrival point; without one nobody arrives.
  if (!at) {
    ZLOG_WARN("no town object! person %d does not arrive", person);
    return;
  }
  // The result is written only on this path, so callers set their pointer to null first and test
  // it afterwards.
  created = spawnZibAtObject(type, at, person);
}

// Two parts at different paces: every 3 s, or 1.5 s in fast forward, a round hands wants to the
// other persons and lets residents come home; the player's own wishes are looked at on every call.
// The persons only receive want bits here; nothing in the round carries them out.
void SceneGame::updateHouseMap(int32_t dt) {
  ZibState* sim = getSimulation();
  AppEngine* a = getApp();
  ZibWorld* world = mapWorld();
  if (!sim || !sim->isLoaded() || !a) return;
  mapTimer += dt;
  if (mapTimer > (sim->isFastForward() ? 1500 : 3000)) {
    mapTimer = 0;
    // Every level of the player's home is house 0 to the household that lives there.
    const int32_t house = world ? world->getCurrentHouse() : 0;
    const int32_t n = sim->getZibCount();
    // Index 0 is the player, whose wishes are handled further down, so the round starts at 1.
    for (int32_t p = 1; p < n; ++p) {
      const int32_t status = sim->getWorkStatusNow(p);
      MapObjectZib* z = findZibByIndex(p);
      const bool home = sim->getZibHouse(p) == house;
      if (z) {
        // The three work bits lead to the same want. Bit 16 sends a resident to bed here and
        // anyone else home.
        if (status & (1 | 2 | 4)) z->addWants(kWantWork);
        if (status & 16) z->addWants(home ? kWantSleepHome : kWantGoHome);
      } else if ((status & 8) && home && canHostVisitor()) {
        MapObjectZib* came = nullptr;
        // A resident who is not on the map comes in at the town object, and each of five wants is
        // then given with an even chance, so it may arrive with none.
        bringVisitor(came, p, kTypeTownZib, findMapObjectOfType(MapObject::TYPE_TOWN));
        if (came)
          for (int32_t want : {kWantVisit, kWantChat, kWantPlay, kWantLeave, kWantRoam})
            if (a->randomPercent() < 50) came->addWants(want);
      }
    }
    // A random idle visitor or resident gets something to do, as often as persons stand
    // on the map. Adding wants changes no one's place on the map: the scene's own list is
    // read as it is.
    const std::vector<MapObjectZib*>& persons = getZibs();
    for (size_t k = 0; k < persons.size(); ++k) {
      // Draws are independent: with four persons there are four draws, and one person may come up
      // twice while another is passed over.
      MapObjectZib* z = persons[static_cast<size_t>(a->randomRange(0, static_cast<int32_t>(persons.size()) - 1))];
      if (z == playerZib || !z->isOnMap() || !z->isAvailable()) continue;
      static constexpr int32_t kWants[][2] = {
          {kWantVisit, 50}, {kWantChat, 25}, {kWantPlay, 50}, {kWantRoam, 25}, {kWantLeave, 60}};
      // Each want is rolled separately, so a person may get several or none.
      int32_t bits = 0;
      for (const auto& w : kWants)
        if (a->randomPercent() < w[1]) bits |= w[0];
      // Visiting and roaming are kept for those who live in this house. The slot is tested first
      // because a person without one has no household to look up.
      if (z->getSlot() < 0 || sim->getZibHouse(z->getSlot()) != house) bits &= ~(kWantVisit | kWantRoam);
      z->addWants(bits);
    }
  }
  // The player's own wishes once it has stood idle for a while.
  if (!playerZib) return;
  const int32_t foodWant = sim->getNeedWantBits(NEED_HUNGER);
  const bool hungry = (sim->getNeedWants() & foodWant) != 0;
  // True only on the frame the hunger want appears. playerWasHungry is kept up to date even with
  // free will off, so switching it on later does not count old hunger as new.
  const bool hungerCameNow = hungry && !playerWasHungry;
  playerWasHungry = hungry;
  // With free will off, the wants are wiped on every call, so none set elsewhere lasts past the
  // next one.
  if (!a->isAutonomyEnabled()) {
    playerZib->clearWants();
  } else if (hungerCameNow) {
    // Hunger going under its line is tried at once, without the wait that lets the player's
    // own orders come first: it is the need that ends a game, and a busy player may not
    // see it fall. Free will takes it up as soon as the player has nothing to do.
    playerZib->addWants(foodWant);
  } else if (playerIdleMs > 20000 && (playerZib->isIdle() || playerZib->getMode() == MapObjectZib::MODE_IDLE)) {
    // Resting where a sit ended (on the sofa, at the table) counts as idle here: the free
    // will that sat the player down gets it up again for what it needs.
    int32_t bits = sim->getNeedWants();
    // Away from house 0, and without flag 1, the player may also wish to leave.
    if (world && world->getCurrentHouse() != 0 && !sim->hasZibFlag(0, 1)) bits |= kWantLeave;
    playerZib->addWants(bits);
  } else {
    // The counter also grows while the player is busy; being idle is asked for separately in the
    // branch above.
    playerIdleMs += dt;
  }
  // Near a shift a sleep would end as it began (the wake time is capped before the shift):
  // free will does not lie the player down then, whatever wish for sleep it holds.
  if (a->isAutonomyEnabled() && sim->getCareer(0) >= 0 && sim->computeWakeUpTime(0, false) <= sim->getTime())
    playerZib->clearWant(sim->getNeedWantBits(NEED_ENERGY));
}

// Every 5 s, or 2.5 s in fast forward, four random persons are looked at: those present may be
// sent to work or home, and at most one absent person is brought in.
void SceneGame::updateZoomMap(int32_t dt) {
  ZibState* sim = getSimulation();
  AppEngine* a = getApp();
  if (!sim || !sim->isLoaded() || !a) return;
  mapTimer += dt;
  if (mapTimer <= (sim->isFastForward() ? 2500 : 5000)) return;
  mapTimer = 0;
  // A copy taken before anyone arrives: spawning can change the live list, and the closing loop is
  // meant for those who were already here.
  const std::vector<MapObjectZib*> before = getZibs();
  // The map fills slowly: with two or more persons present, a candidate's chance to appear drops
  // from 50 to 5 in 100.
  const int32_t chance = before.size() >= 2 ? 5 : 50;
  const int32_t n = sim->getZibCount();
  bool brought = false;
  // With n = 1 there is nobody but the player and the range 1 to n - 1 would be empty.
  for (int32_t k = 0; k < 4 && n > 1; ++k) {
    const int32_t p = a->randomRange(1, n - 1);
    const int32_t status = sim->getWorkStatusNow(p);
    if (MapObjectZib* z = findZibByIndex(p)) {
      if (status & (1 | 2 | 4)) z->addWants(kWantWork);
      if (status & 16) z->addWants(kWantGoHome);
    } else if (a->getOutdoorLocation() != kDayStreetSide && (status & 8) && !(status & 16) && !brought &&
               canHostVisitor()) {
      if (a->randomPercent() < chance) {
        MapObjectZib* came = nullptr;
        bringVisitor(came, p, kTypeTownZib, findMapObjectOfType(MapObject::TYPE_TOWN));
        if (came) {
          came->addWants(kWantLeave);
          brought = true;
        }
      }
    }
  }
  // Whoever was here when the round began, other than the player, is told to leave, so passers-by
  // do not pile up.
  for (MapObjectZib* z : before)
    if (z != playerZib && z->isOnMap()) z->addWants(kWantLeave);
}

// Each 5 s round concerns one random person: if absent, it appears at the building of its house,
// and if idle it is sent walking. Fast forward does not shorten the wait.
void SceneGame::updateTownMap(int32_t dt) {
  ZibState* sim = getSimulation();
  AppEngine* a = getApp();
  ZibWorld* world = mapWorld();
  if (!sim || !sim->isLoaded() || !a || !world) return;
  mapTimer += dt;
  if (mapTimer <= 5000) return;
  mapTimer = 0;
  const int32_t n = sim->getZibCount();
  if (n < 2) return;
  const int32_t p = a->randomRange(1, n - 1);
  MapObjectZib* z = findZibByIndex(p);
  if (!z) {
    const int32_t house = sim->getZibHouse(p);
    // The house's name id doubles as the object type of its building. The range test keeps a
    // person without a valid house from indexing the house table; -1 then means no building.
    const int32_t type = house >= 0 && house < world->getHouseCount() ? world->getHouseNameId(house) : -1;
    MapObject* building = type >= 0 ? findMapObjectOfType(type) : nullptr;
    if (!building) {
      ZLOG_WARN("town map: no building of house %d, person %d stays away", house, p);
      return;
    }
    z = spawnZibAtObject(kTypeTownZib, building, p);
  }
  if (z && z->isIdle())
    if (MapObject* to = pickDestination()) z->startAction(life::ACTION_WALKTO, to, 0, 0);
}

// ---- day transitions

void SceneGame::setTransitionPhase(int32_t phase) {
  // Phase 0 is no transition, 1 the bars closing, 2 full darkness, 3 the bars opening. Phases 2
  // and 3 both start the timer at kTransitionCloseMs, the value for closed bars: phase 2 counts up
  // from there to kTransitionHoldMs, so darkness lasts the difference of the two, and phase 3
  // counts down to 0.
  transitionPhase = phase;
  if (phase == 0) {
    transitionTimer = 0;
  } else if (phase == 1) {
    if (ZibState* sim = getSimulation()) sim->startUpdateHold();
    transitionTimer = 0;
  } else {
    transitionTimer = kTransitionCloseMs;
  }
}

void SceneGame::startTransition() {
  // A second start while the bars move (the sleep step asks every frame) changes nothing.
  if (transitionPhase != 0) return;
  closeActionMenuIfOpen();
  // Noted now because the player's action may be another one by the time the bars have closed;
  // both the dark step and the closing step go by this value.
  transitionAction = playerZib ? playerZib->getCurrentAction() : -1;
  setTransitionPhase(1);
}

void SceneGame::continueTransition() {
  closeActionMenuIfOpen();
  // Enters straight at darkness. performTransitionAction runs only on the way from phase 1 to 2,
  // so it is skipped here, while finishTransitionAction still runs at the end with the action
  // noted earlier.
  setTransitionPhase(2);
}

void SceneGame::updateTransition(int32_t dt) {
  // Until the camera has settled the timer stands still, and paintTransitionBars draws nothing
  // under the same condition.
  if (transitionPhase == 0 || !cameraSettled) return;
  ZibState* sim = getSimulation();
  // The hold is asked for again on each frame of the transition, not just at its start.
  if (sim) sim->startUpdateHold();
  switch (transitionPhase) {
    case 1:
      transitionTimer += dt;
      if (transitionTimer >= kTransitionCloseMs) {
        setTransitionPhase(2);
        performTransitionAction();
      }
      break;
    case 2:
      transitionTimer += dt;
      if (transitionTimer >= kTransitionHoldMs) {
        // Requested while the screen is still dark, so the change of light is not seen happening.
        if (ZibWorld* world = mapWorld()) world->requestLightingUpdate();
        setTransitionPhase(3);
      }
      break;
    case 3:
      transitionTimer -= dt;
      if (transitionTimer <= 0) {
        // Phase 0 must be set first: startTransition ignores calls in any other phase, so a
        // follow-up transition begun by the closing step would be lost.
        setTransitionPhase(0);
        finishTransitionAction();
      }
      break;
    default:
      break;
  }
}

int32_t SceneGame::getTransitionBarHeight() const {
  if (transitionPhase == 0) return 0;
  // The timer passes kTransitionCloseMs during darkness; the cap keeps the bars from growing past
  // half the screen.
  const int32_t t = transitionTimer < kTransitionCloseMs ? transitionTimer : kTransitionCloseMs;
  // Each bar takes half the height plus one pixel, so the two meet even when the height is odd: at
  // 321 closed bars are 161 each, 322 together. Halfway through closing at height 320 a bar is 81.
  return (t * viewport[3] / kTransitionCloseMs) / 2 + 1;
}

void SceneGame::paintTransitionBars(midp::Graphics* g) {
  if (!g || transitionPhase == 0 || !cameraSettled) return;
  const int32_t b = getTransitionBarHeight();
  g->setColor(0);
  g->fillRect(viewport[0], viewport[1], viewport[2], b);
  g->fillRect(viewport[0], viewport[1] + viewport[3] - b, viewport[2], b);
}

void SceneGame::performTransitionAction() {
  ZibState* sim = getSimulation();
  ZLOG_INFO("SceneGame: day transition at full darkness, action %d", transitionAction);
  switch (transitionAction) {
    case kActionSleep:
    case kActionLongSleep:
      if (sim) {
        // The sleep step's end is the wake time; a player no longer asleep sleeps its usual night.
        int32_t wake = playerZib ? playerZib->getDuration() : 0;
        if (wake <= sim->getTime()) wake = sim->computeWakeUpTime(0, false);
        // The jump stops 15 short of the wake time and leaves the rest to the running clock: for a
        // wake time of 480 it goes to 465. If less than that is left, there is no jump.
        if (wake - 15 > sim->getTime()) sim->sleepUntil(wake - 15);
      }
      break;
    case kActionUpgradeHouse:
      rebuildUpgradedHome();
      // The rebuild may leave no active person; the player then takes that role.
      if (!activeZib) activeZib = playerZib;
      break;
    case life::ACTION_GOTOWORK:
      if (!playerZib || !playerZib->isAtWork()) {
        ZLOG_WARN("zib not working!");
        break;
      }
      if (sim) sim->doWorkShift();
      clearWorkTickers();
      playerZib->stopAction();
      break;
    case MapObjectZib::ACTION_PASSOUT: {
      AppEngine* a = getApp();
      ZibWorld* world = mapWorld();
      const bool ownHome = isHouseMap() && world && world->getCurrentHouse() == 0;
      // Passing out anywhere else first makes house 0 the current one and leaves this scene; the
      // bed, the lost time and the other persons are dealt with only at home.
      if (!ownHome) {
        if (a) a->setCurrentHouse(0);
        leaveNow(kSceneId, 96);
        break;
      }
      sendToBed(playerZib);
      // The clock does not move here: the next updateSimulation takes these minutes in one step.
      pendingMinutes = kPassOutMinutes;
      if (sim) sim->startUpdateHold();
      // A copy, because changing modes and actions while walking the live list could alter it
      // underfoot.
      const std::vector<MapObjectZib*> others = getZibs();
      for (MapObjectZib* z : others) {
        if (z == playerZib || !z->isOnMap()) continue;
        // Persons of other households leave. Residents, and persons without a slot, drop what they
        // were doing.
        if (sim && z->getSlot() >= 0 && sim->getZibHouse(z->getSlot()) != 0)
          z->setMode(MapObjectZib::MODE_LEAVING);
        else
          z->startAction(MapObjectZib::ACTION_IDLE, nullptr, 0, 0);
      }
      break;
    }
    default:
      break;
  }
}

// Runs once the bars are open again, for what the player should see: the hint, the camera sequence
// or the end of the work day. Sleep takes the default branch.
void SceneGame::finishTransitionAction() {
  ZibState* sim = getSimulation();
  switch (transitionAction) {
    case MapObjectZib::ACTION_PASSOUT:
      queueHint(13);
      if (sim) sim->startUpdateHold();
      break;
    case kActionUpgradeHouse:
      startCameraSequence(5);
      break;
    case life::ACTION_GOTOWORK:
      endWorkDay();
      break;
    default:
      if (sim) sim->startUpdateHold();
      break;
  }
}

void SceneGame::passOut() {
  if (!playerZib) return;
  playerZib->startActionOn(MapObjectZib::ACTION_PASSOUT, nullptr);
  // The action has to be started before this call, as startTransition notes the player's current
  // action. On the other maps this method starts no transition itself.
  if (isMacroMap()) startTransition();
}

// Tries beds in list order, taking the first the person manages to occupy, then sofa beds from the
// end of the list with a free use point. If neither is found, the player falls back to an idle
// action and anyone else is left as they are.
void SceneGame::sendToBed(MapObjectZib* person) {
  if (!person) return;
  MapObject* bed = nullptr;
  for (int32_t i = 0; i < mapObjects->size() && !bed; ++i) {
    MapObject* o = mapObjects->elementAt(i);
    // The kind is tested first, so occupy is tried on beds alone.
    if (o->getKind() == kBedKind && person->occupy(o)) bed = o;
  }
  if (!bed)
    for (int32_t i = mapObjects->size() - 1; i >= 0 && !bed; --i) {
      MapObject* o = mapObjects->elementAt(i);
      if (o->getKind() == kSofaBedKind && o->hasFreeUsePoint()) bed = o;
    }
  if (bed)
    person->sleep(bed);
  else if (person == playerZib)
    person->startAction(kActionIdleBad, nullptr, 0, 0);
}

void SceneGame::endWorkDay() {
  AppEngine* a = getApp();
  // About 5 work days in 100 end with a notice instead of the pay screen; without an engine it is
  // always the pay screen.
  if (!a || a->randomPercent() >= 5) {
    ZLOG_INFO("SceneGame: work day ended, pay");
    playSound(83);
    setState(STATE_SHIFT_PAY);
    return;
  }
  ZLOG_INFO("SceneGame: work day ended, notice");
  trackNamedEvent("career");
  ZibState* sim = getSimulation();
  showNotice(sim ? sim->getWorkDayTextId() : 2916);
}

// ---- attendance and the career dialogs

void SceneGame::checkWorkAttendance(int32_t oldTime, int32_t newTime) {
  ZibState* sim = getSimulation();
  if (!sim || sim->getCareer(0) < 0 || isActiveZibAtWork()) return;
  int32_t status = sim->getWorkStatus(0, oldTime);
  for (int32_t t = oldTime; t < newTime; ++t) {
    const int32_t next = sim->getWorkStatus(0, t + 1);
    if ((status & 2) && (next & 4)) {
      // One missed shift per clock jump, however many shifts it passes.
      sim->addWorkStrike();
      clearWorkTickers();
      // Read after the strike, which can cost the player the career; a negative career then
      // selects the texts for being fired.
      const bool fired = sim->getCareer(0) < 0;
      showMessageThen(fired ? 2734 : 2732, fired ? 2733 : 2731, 2);
      return;
    }
    status = next;
  }
}

// The offer is stored before any check, and three outcomes follow: no job to offer, requirements
// not met, or a question to confirm. skipRequirements passes over the second.
void SceneGame::offerCareer(int32_t career, int32_t level, bool skipRequirements) {
  closeActionMenuIfOpen();
  setOfferedCareer(career, level);
  ZibState* sim = getSimulation();
  if (career == -1) {
    showMessage(sim ? sim->getNoJobOfferTextId() : 2643, 2719);
    return;
  }
  if (!skipRequirements && sim && !sim->meetsPromotionRequirements(career, level)) {
    showPromotionRequirements(career, level);
    return;
  }
  const int32_t current = sim ? sim->getCareer(0) : -1;
  // The text depends on the present job: 2722 without one, 2724 for a step within the same career,
  // 2723 for a change of career.
  const int32_t body = current < 0 ? 2722 : current == career ? 2724 : 2723;
  Scene::showConfirmCentered(body, current == career ? 2721 : 2720);
  setState(STATE_CAREER_OFFER);
  logCareerOfferCard(career, level);
}

// The job offer card's facts, in the player's language, as the card shows them.
void SceneGame::logCareerOfferCard(int32_t career, int32_t level) {
  ZibState* sim = getSimulation();
  midp::TextManager* tm = getTextManager();
  if (!sim || !tm || career < 0 || career >= sim->getCareerCount()) return;
  // A negative id gives an empty string, so a missing name leaves a gap in the card instead of a
  // failed lookup.
  auto text = [&](int32_t id) { return id >= 0 ? tm->getString(id)->toUtf8() : std::string(); };
  ZibWorld* world = mapWorld();
  const int32_t workplace = sim->getCareerWorkplace(career), boss = sim->getCareerBoss(career);
  const std::string place =
      world && workplace >= 0 && workplace < world->getObjectTypeCount() ? text(world->getObjectNameId(workplace)) : "";
  ZLOG_INFO("SceneGame: job offer card: %s | %s %s | %s %s | %s %d | %s %s | %s %s | picture %d",
            text(2720).c_str(), text(2745).c_str(), text(sim->getCareerNameId(career)).c_str(), text(2746).c_str(),
            text(sim->getCareerLevelNameId(career, level)).c_str(), text(2747).c_str(),
            sim->getCareerSalary(career, level), text(2749).c_str(), place.c_str(), text(2750).c_str(),
            boss >= 0 ? text(sim->getZibNameId(boss)).c_str() : "", sim->getCareerDescId(career));
}

void SceneGame::showPromotionRequirements(int32_t career, int32_t level) {
  // Stored here as well, so that the requirements can be shown without going through offerCareer.
  setOfferedCareer(career, level);
  ZibState* sim = getSimulation();
  const bool known = sim && career >= 0;
  const int32_t boss = known ? sim->getCareerBoss(career) : -1;
  // Without a simulation or a valid career the text id is -1. The boss's name serves as the title,
  // with 2720 when there is none.
  Scene::showMessageCentered(known ? sim->getPromotionNeedsTextId(career) : -1,
                             boss >= 0 ? sim->getZibNameId(boss) : 2720);
  setState(STATE_PROMOTION_NEEDS);
}

void SceneGame::confirmQuitCareer() {
  ZibState* sim = getSimulation();
  const int32_t career = sim ? sim->getCareer(0) : -1;
  // sim is used here only when career is 0 or more, which cannot happen with a null sim.
  showConfirm(2806,
              career >= 0 ? sim->getCareerLevelNameId(career, sim->getCareerLevel(0)) : kQuitTitleFallback);
  setState(STATE_QUIT_JOB);
}

void SceneGame::refreshPlayerVehicle() {
  // Only the town map shows the player in its vehicle.
  record("refreshVehicle", isMacroMap() ? 1 : 0, 0, 0);
  if (isMacroMap() && playerZib) playerZib->rebuildTownFigure();
}

// ---- story dialogs

void SceneGame::startEventDialog(int32_t event, int32_t person) {
  storyEvent = event;
  storyPerson = person;
  // No outcome is known until the question of step 0 is answered, and a quest left from an earlier
  // dialog is dropped.
  storyOutcome = -1;
  storyQuest = -1;
  setState(STATE_STORY);
  showEventDialogStep(0);
}

void SceneGame::startQuestDialog(int32_t quest, int32_t giver) {
  // Clearing the event marks this as a quest dialog; it enters at step 2, past the two event
  // steps.
  storyEvent = -1;
  storyQuest = quest;
  storyPerson = giver;
  setState(STATE_STORY);
  showEventDialogStep(2);
}

// Only notes the person and leaves the quest pending; the state does not change and no dialog
// opens here.
void SceneGame::queueQuestDialog(int32_t quest, int32_t person) {
  storyEvent = -1;
  storyPerson = person;
  setQuestDialogPending(quest);
}

// Steps 0 and 1 belong to an event, its question and then its outcome; steps 2 and 3 to a quest,
// its name and then its text. Any other step closes the story and returns to play. Without a
// person the title is 2932, and a missing event or quest gives text id -1.
void SceneGame::showEventDialogStep(int32_t step) {
  storyStep = step;
  ZibState* sim = getSimulation();
  const int32_t title = storyPerson >= 0 && sim ? sim->getZibNameId(storyPerson) : 2932;
  switch (step) {
    case 0:
      Scene::showConfirm(sim && storyEvent >= 0 ? sim->getEventTextId(storyEvent) : -1, title);
      break;
    case 1:
      Scene::showMessage(sim && storyEvent >= 0 ? sim->getEventOutcomeTextId(storyEvent, storyOutcome) : -1,
                         title);
      break;
    case 2:
      Scene::showMessage(sim && storyQuest >= 0 ? sim->getQuestNameId(storyQuest) : -1, title);
      break;
    case 3:
      Scene::showMessage(sim && storyQuest >= 0 ? sim->getQuestTextId(storyQuest) : -1, title);
      break;
    default:
      setState(STATE_PLAY);
      break;
  }
}
