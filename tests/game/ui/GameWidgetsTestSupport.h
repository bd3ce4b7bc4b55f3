#pragma once
// A running engine on the sample bundle (game data, atlas, texts) with a new game, for the
// tests of the widgets that show the game's contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "game/life/GameTables.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"

#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace gamewidgets {

// The home of this test process, emptied when it ends: the content packs a test installs
// there come from this build's bundle, never from another run's.
inline std::string gameHome() {
  static const struct Home {
    std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("zibs-ui-game-home-" + std::to_string(::getpid()));
    ~Home() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } home;
  return home.path.string();
}

struct BundleRoots {
  host::DirectoryRoots previous = host::directoryRoots();
  BundleRoots() { host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, gameHome()}); }
  ~BundleRoots() { host::setDirectoryRoots(previous); }
};

// The first buy category holding at least n objects (-1 when none does).
inline int32_t categoryWithAtLeast(ZibWorld* world, int32_t n) {
  for (int32_t c = 0; c < 64; ++c)
    if (world->countCatalogueObjects(c) >= n) return c;
  return -1;
}

// The texts an action wheel can list: the actions of a person (flag 2) and of each thing's
// own list, repairing and walking there, their groups, the empty menu's text, the people to
// call and the things (seeds, recipes) to use.
inline std::vector<int32_t> wheelItemTexts(ZibState* zs, ZibWorld* world) {
  const GameTables& gd = zs->getTables();
  std::vector<int32_t> actions = {115, 111};
  for (int32_t a = 0; a < zs->getActionCount(); ++a)
    if (gd.actionFlags[a] & 2) actions.push_back(a);
  for (int32_t type = 0; type < world->getObjectDefCount(); ++type)
    for (int32_t i = 0; i < world->getObjectActionCount(type); ++i) actions.push_back(world->getObjectAction(type, i));
  std::vector<int32_t> texts = {2357};
  for (int32_t a : actions) {
    if (a < 0 || a >= zs->getActionCount()) continue;
    texts.push_back(gd.actionNameIds[a]);
    if (gd.actionGroupIds[a] != 2048) texts.push_back(gd.actionGroupIds[a]);
  }
  for (int32_t p = 1; p < zs->getZibCount(); ++p) texts.push_back(zs->getZibNameId(p));
  for (int32_t i = 0; i < world->getItemDefCount(); ++i)
    if (world->getItemCategories(i) & (1 | 4)) texts.push_back(world->getItemNameId(i));
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  return texts;
}

}  // namespace gamewidgets
