#pragma once
// The bridges over a fresh online core: the store bridge configured and listening, the
// telemetry records cleared, and bundle images that record their names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "OnlineTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "bridges/QZSpywareManager.h"
#include "runtime/Image.h"

namespace bridgetest {

// An image that only knows the resource name it was made for.
class NamedImage : public midp::Image {
 public:
  explicit NamedImage(std::string resource) : Image(false), name(std::move(resource)) {}
  void getRGB(const midp::array<int32_t>&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void getRGBRaw(int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  std::string name;
};

class BridgeTest : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  MTXStoreManager& store() { return *MTXStoreManager::getInstance(); }
  // The bundle images made so far, by name.
  static std::vector<std::string>& imagesMade();
  // Records whose event id is in the set (or all), as LogServer saw them.
  static std::vector<QZSpywareManager::Record> sent(std::initializer_list<int> only = {});
};

}  // namespace bridgetest
