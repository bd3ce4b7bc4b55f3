#pragma once
// The overlay's data layer on a started online core: the data manager fresh for each test,
// the built text tables in the test's bundle, and the notifications it posts.
#include <any>
#include <string>
#include <vector>

#include "KORVAUI/KORVA_DataManager.h"
#include "OnlineTestSupport.h"
#include "host/device/Device.h"
#include "host/foundation/NotificationCenter.h"

namespace korvatest {

// The device settings of a phone with a screen of that size in points.
host::DeviceConfig phoneConfig(double width = 320, double height = 480);
// The same for a tablet.
host::DeviceConfig tabletConfig(double width = 768, double height = 1024);

class DataLayerTest : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  KORVA_DataManager& dm() { return KORVA_DataManager::getSharedInstance(); }
  // Signs a user in to the identity module (account "1001", name "ann"); answers the
  // current user as the core gives it.
  SocialUser signIn();
  // The newest request the manager registered with that error event (-1 when none).
  int requestFor(int errorEvent) const;
  int requestsRegistered() const {
    return static_cast<int>(KORVA_DataManager::getSharedInstance().requestIdCallbacks.size());
  }
  // The notifications posted with the name, in order.
  std::vector<host::Notification> posted(const std::string& name) const;
  template <typename T>
  static const T& result(const host::Notification& n, const std::string& function) {
    const T* value = n.objectFor<T>(function);
    if (!value) throw std::runtime_error("no result of that type under " + function);
    return *value;
  }

  std::vector<host::Notification> notifications;
};

}  // namespace korvatest
