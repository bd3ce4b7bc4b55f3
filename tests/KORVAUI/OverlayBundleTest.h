#pragma once
// Overlay tests on the virtual loop that read the sample bundle's overlay files (texts,
// images, view factories) in English; the directory roots come back afterwards.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_StringManager.h"
#include "host/foundation/Directories.h"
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
  host::DirectoryRoots previous;
};

}  // namespace korvatest
