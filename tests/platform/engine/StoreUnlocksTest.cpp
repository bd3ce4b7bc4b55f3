// A store purchase with nothing to download reaches the game: the unlock the store bridge
// hands over opens the held-back furniture in the running game, and a later start reads it
// back from Documents.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "EngineTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "game/world/ZibWorld.h"

using midp::ReferenceCountedPointer;

TEST(StoreUnlocksInGame, AnUnlockOpensHeldBackFurnitureAtOnceAndAfterTheNextStart) {
  enginetest::Folders folders;
  std::vector<std::pair<int32_t, bool>> reports;
  MTXStoreManager::setItemReportForTesting([&](int32_t sellId, bool installed) {
    reports.push_back({sellId, installed});
    return true;
  });
  {
    ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    ZibWorld* world = engine->getZibWorld();
    ASSERT_NE(world, nullptr);
    // A new game is at the first progress stage: both stage locks hold.
    EXPECT_EQ(world->getLockedStageMask(), OBJECT_FLAG_LOCKED_STAGE1 | OBJECT_FLAG_LOCKED_STAGE2);

    // Nothing to unlock: nothing changes and the store is told it was not delivered.
    MTXStoreManager::onSdkEvent(14, 0, {{"itemSellId", "0"}});
    EXPECT_NE(world->getLockedStageMask(), 0);

    MTXStoreManager::onSdkEvent(14, 0, {{"itemSellId", "2007"}});
    EXPECT_EQ(world->getLockedStageMask(), 0);
    EXPECT_EQ(reports, (std::vector<std::pair<int32_t, bool>>{{0, false}, {2007, true}}));
  }
  {
    ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
    EXPECT_EQ(engine->getZibWorld()->getLockedStageMask(), 0);
  }
  MTXStoreManager::setItemReportForTesting(nullptr);

  // Another player's home without the record: the locks hold again.
  enginetest::Folders other;
  ReferenceCountedPointer<AppEngine> engine(AppEngine::create(nullptr));
  EXPECT_NE(engine->getZibWorld()->getLockedStageMask(), 0);
}
