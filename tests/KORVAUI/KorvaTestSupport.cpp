/*
 * Shared set-up for tests that run against a started core and the real data manager. The fixture
 * copies the text tables, starts the core, resets the shared managers and then collects the data
 * manager's notifications until TearDown. Tests sign in through signIn, then look up pending
 * requests or posted notifications with the two query helpers. The device helpers only build a
 * configuration and leave applying it to the caller.
 */
#include "KorvaTestSupport.h"

#include <filesystem>

#include "App/ServiceFunctions.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "online/social/IdentityModule.h"

namespace korvatest {

namespace {
// Starts from the current configuration, so fields other than idiom and size keep their values.
host::DeviceConfig screenConfig(host::DeviceIdiom idiom, double width, double height) {
  host::DeviceConfig config = host::deviceConfig();
  config.idiom = idiom;
  config.screenWidth = width;
  config.screenHeight = height;
  return config;
}
}  // namespace

host::DeviceConfig phoneConfig(double width, double height) {
  return screenConfig(host::DeviceIdiom::Phone, width, height);
}

host::DeviceConfig tabletConfig(double width, double height) {
  return screenConfig(host::DeviceIdiom::Tablet, width, height);
}

void DataLayerTest::SetUp() {
  OnlineCoreTest::SetUp();
  // The tables have to be in the test's bundle before the core starts; a missing source file makes
  // copy_file throw.
  for (const char* table : {"English Text.plist", "French Text.plist"})
    std::filesystem::copy_file(std::filesystem::path(ZIBS_KORVA_BUNDLE) / "res" / table,
                               bundle / "res" / table, std::filesystem::copy_options::overwrite_existing);
  startCore();
  dm().resetForTesting();
  KORVA_StringManager::getSharedInstance().setLanguage(0);
  KORVA_StringManager::resetLanguage();
  KORVA_PopupMessageManager::getSharedInstance().resetForTesting();
  // The callback captures this, so TearDown must remove it before the fixture is destroyed.
  host::NotificationCenter::defaultCenter().addNotificationObserver(this, "",
                                                                    [this](const host::Notification& n) {
                                                                      if (n.name.rfind("DM_", 0) == 0)
                                                                        notifications.push_back(n);
                                                                    });
}

void DataLayerTest::TearDown() {
  host::NotificationCenter::defaultCenter().removeObserver(this, "");
  dm().resetForTesting();
  OnlineCoreTest::TearDown();
}

SocialUser DataLayerTest::signIn() {
  SocialUser self;
  self.velmarId = "1001";
  self.qzmobileUserId = "U1";
  self.username = "ann";
  self.avatar = std::make_shared<IdentityAvatar>();
  // The cache knows users by numeric user ids; the core's is the signed-in user's.
  userInfo().m_QZUID = "555";
  IdentityModuleInit();
  IdentityModuleSetSignedIn(self, std::string("tok"));
  // The signed-in user as the core answers it (its user id is the core's).
  return GetCurrentSocialUserForUI();
}

int DataLayerTest::requestFor(int errorEvent) const {
  int newest = -1;
  // Ids are stored as text and compared as numbers, so 10 counts as newer than 9. The result is -1
  // when no request carries the event.
  for (const auto& [id, event] : KORVA_DataManager::getSharedInstance().requestIdCallbacks)
    if (event == std::to_string(errorEvent)) newest = std::max(newest, std::stoi(id));
  return newest;
}

// Returns copies in the order they arrived, or an empty list if none has exactly this name.
std::vector<host::Notification> DataLayerTest::posted(const std::string& name) const {
  std::vector<host::Notification> out;
  for (const auto& n : notifications)
    if (n.name == name) out.push_back(n);
  return out;
}

}  // namespace korvatest
