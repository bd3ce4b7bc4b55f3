#pragma once
// The data manager against the real core and identity module on the loopback fake
// server, signed in as user 1001: the set-up both server tests share, the data manager's
// notifications as they were posted, and the request ids it keeps.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "App/CoreController.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "OnlineTestSupport.h"
#include "host/foundation/NotificationCenter.h"
#include "online/social/IdentityModule.h"

namespace korvatest {

class DataManagerOnServerFixture : public onlinetest::FakeServerCoreTest {
 protected:
  // Starts the core with the given services, signs user 1001 in and listens to the data
  // manager's notifications; the routes are the caller's, added before.
  void startSignedIn(std::initializer_list<const char*> services) {
    startKnownCore(services);
    userInfo().m_LangCode = "en";
    controller().StartMTXTimer();
    IdentityModuleInit();
    IdentityModuleSetLoggedIn(true, 1001);
    IdentityModuleSetAuthToken(std::string("tok"));
    dm().resetForTesting();
    host::NotificationCenter::defaultCenter().addNotificationObserver(this, "",
                                                                      [this](const host::Notification& n) {
                                                                        if (n.name.rfind("DM_", 0) == 0)
                                                                          posted.push_back(n);
                                                                      });
  }
  // The overlay's text tables of the sample bundle, in the test's bundle.
  void copyOverlayTextTables() {
    for (const char* table : {"English Text.plist", "French Text.plist"})
      std::filesystem::copy_file(std::filesystem::path(ZIBS_KORVA_BUNDLE) / "res" / table, bundle / "res" / table,
                                 std::filesystem::copy_options::overwrite_existing);
  }
  void TearDown() override {
    host::NotificationCenter::defaultCenter().removeObserver(this, "");
    dm().resetForTesting();
    FakeServerCoreTest::TearDown();
  }
  KORVA_DataManager& dm() { return KORVA_DataManager::getSharedInstance(); }
  size_t count(const std::string& name) const {
    size_t n = 0;
    for (const auto& p : posted) n += p.name == name;
    return n;
  }
  std::vector<host::Notification> posted;
};

}  // namespace korvatest
