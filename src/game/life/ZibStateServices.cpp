#include "game/life/ZibStateServices.h"

#include "game/life/ZibState.h"

bool ZibStateServices::hasPerson(int32_t person) const {
  return state_->isLoaded() && person >= 0 && person < state_->getZibCount();
}

int32_t ZibStateServices::getMilestones() { return state_->getMilestones(); }
int32_t ZibStateServices::getProgressStage() { return state_->getProgressStage(); }
int32_t ZibStateServices::getCarObjectType(int32_t person) {
  return state_->isLoaded() ? state_->getCarObjectType(person != 0) : -1;
}
// The home (house 0) keys its objects by their slots.
void ZibStateServices::clearObjectData(int32_t house, int32_t slot) { state_->clearObjectData(house, slot); }
void ZibStateServices::moveObjectData(int32_t fromSlot, int32_t toSlot) { state_->moveObjectData(fromSlot, toSlot); }
void ZibStateServices::markHouseUpgraded() { state_->markHouseUpgraded(); }
int32_t ZibStateServices::getCatalogueCategory(int32_t person, int32_t slot) {
  return hasPerson(person) ? state_->getCatalogueCategory(person, slot) : inner_->getCatalogueCategory(person, slot);
}
int32_t ZibStateServices::getPartSlot(int32_t slot) { return ZibState::getPartSlot(slot); }
int32_t ZibStateServices::getAppearanceOptionIndex(int32_t person, int32_t slot) {
  return hasPerson(person) ? state_->getAppearanceOptionIndex(person, slot)
                           : inner_->getAppearanceOptionIndex(person, slot);
}
// The clock, the persons' houses and work, and the player's workplace for the map set-ups.
int32_t ZibStateServices::getMinuteOfDay() {
  return state_->isLoaded() ? state_->getMinuteOfDay() : inner_->getMinuteOfDay();
}
int32_t ZibStateServices::getPersonCount() { return state_->isLoaded() ? state_->getZibCount() : 0; }
int32_t ZibStateServices::getPersonHouse(int32_t person) {
  return hasPerson(person) ? state_->getZibHouse(person) : -1;
}
int32_t ZibStateServices::getWorkStatusNow(int32_t person) {
  return hasPerson(person) ? state_->getWorkStatusNow(person) : 0;
}
int32_t ZibStateServices::getPlayerWorkplaceType() {
  if (!hasPerson(0)) return -1;
  const int32_t career = state_->getCareer(0);
  return career < 0 ? -1 : state_->getCareerWorkplace(career);
}
