#pragma once
// A running engine on the sample bundle (game data, atlas, texts) with a new game, for the
// tests of the widgets that show the game's contents.
#include <gtest/gtest.h>

#include <filesystem>

#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "platform/engine/AppEngine.h"

#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif

namespace gamewidgets {

struct BundleRoots {
  host::DirectoryRoots previous = host::directoryRoots();
  BundleRoots() {
    host::setDirectoryRoots(
        {ZIBS_SAMPLE_BUNDLE, (std::filesystem::temp_directory_path() / "zibs-ui-game-home").string()});
  }
  ~BundleRoots() { host::setDirectoryRoots(previous); }
};

// The first buy category holding at least n objects (-1 when none does).
inline int32_t categoryWithAtLeast(ZibWorld* world, int32_t n) {
  for (int32_t c = 0; c < 64; ++c)
    if (world->countCatalogueObjects(c) >= n) return c;
  return -1;
}

}  // namespace gamewidgets
