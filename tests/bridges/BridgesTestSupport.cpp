/*
 * Puts state that outlives a single test into a known condition around each one: the base fixture
 * comes up first and goes down last, with the store, image and telemetry resets in between. Images
 * requested by resource name become NamedImage objects, and their names collect in one static list
 * that SetUp empties.
 */
#include "BridgesTestSupport.h"

#include <algorithm>

#include "App/LogServer.h"
#include "runtime/String.h"

namespace bridgetest {

std::vector<std::string>& BridgeTest::imagesMade() {
  static std::vector<std::string> names;
  return names;
}

void BridgeTest::SetUp() {
  OnlineCoreTest::SetUp();
  imagesMade().clear();
  midp::Image::Platform platform;
  platform.createImageFromResource = [](midp::String* name) -> midp::Image* {
    // A null name is recorded as an empty string, so the list grows by one for each request.
    imagesMade().push_back(name ? name->toUtf8() : std::string());
    return new NamedImage(imagesMade().back());
  };
  midp::Image::installPlatform(platform);
  store().resetForTesting();
  store().setConfiguration(77, 88, 1001, "1.3.156");
  MTXStoreManager::setItemReportForTesting(nullptr);
  ResetLoggedServerEventsForTesting();
}

void BridgeTest::TearDown() {
  MTXStoreManager::setItemReportForTesting(nullptr);
  store().resetForTesting();
  midp::Image::installPlatform({});
  ResetLoggedServerEventsForTesting();
  OnlineCoreTest::TearDown();
}

std::vector<QZSpywareManager::Record> BridgeTest::sent(std::initializer_list<int> only) {
  std::vector<QZSpywareManager::Record> out;
  for (const auto& r : QZSpywareManager::getInstance()->getSentRecords())
    if (only.size() == 0 || std::find(only.begin(), only.end(), r.eventId) != only.end()) out.push_back(r);
  return out;
}

}  // namespace bridgetest
