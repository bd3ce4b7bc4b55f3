#pragma once
// Overlay tests on the virtual loop that read the sample bundle's overlay files (texts,
// images, view factories) in English; the directory roots come back afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Directories.h"
#include "online/social/PictureImageCache.h"
#include "support/TestSupport.h"

namespace korvatest {

class OverlayBundleTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    previous = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_KORVA_BUNDLE, previous.home});
    KORVA_StringManager::getSharedInstance().setLanguage(2);
  }
  void TearDown() override {
    host::setDirectoryRoots(previous);
    VirtualLoopTest::TearDown();
  }
  // Runs the loop (real time passing for the downloads) until every address is in the
  // picture cache and its answers are delivered.
  bool picturesArrive(const std::vector<std::string>& urls) {
    auto ready = [&] {
      for (const auto& url : urls) {
        const ImageCacheEntry* e = PictureImageCache::sharedPictureImageCache().entry(url);
        if (!e || !e->isImageReady()) return false;
      }
      return true;
    };
    const bool all = loop().runUntil(ready, std::chrono::seconds(30));
    advanceMs(100);  // the answers, queued on the main loop
    return all;
  }
  host::DirectoryRoots previous;
};

}  // namespace korvatest
