#include "StoreUI/MTXTransObserver.h"

namespace {
std::unique_ptr<MTXTransObserver>& transObserverSlot() {
  static std::unique_ptr<MTXTransObserver> slot;
  return slot;
}
}  // namespace

MTXTransObserver& MTXTransObserver::getInstance() {
  auto& slot = transObserverSlot();
  if (!slot) slot = std::make_unique<MTXTransObserver>();
  return *slot;
}

bool MTXTransObserver::hasInstance() { return transObserverSlot() != nullptr; }

void MTXTransObserver::destroyInstance() { transObserverSlot().reset(); }
