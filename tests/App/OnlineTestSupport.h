#pragma once
// A fresh online core per test: a virtual clock and run loop, temporary bundle and home
// folders, and an Info.plist written into the bundle.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "App/CoreController.h"
#include "App/CoreMain.h"
#include "App/CoreUserInfo.h"
#include "support/TestSupport.h"

namespace onlinetest {

class OnlineCoreTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The Info.plist the core reads on its first start (tests change it before starting).
  virtual nlohmann::json infoPlist() const;
  void writeInfoPlist(const nlohmann::json& plist);
  CoreController& startCore();
  CoreController& controller() { return *GetCoreController(); }
  CoreUserInfo& userInfo() { return *GetCoreUserInfo(); }
  // A queued record for the rewriting tests.
  static nlohmann::json record(int state, int requestId, const std::string& url, const char* body = nullptr);

  testsupport::TempDir bundle;
  testsupport::TempDir home;
};

}  // namespace onlinetest
