#pragma once
// The application tests' fixture: a virtual main loop, empty bundle and home folders, a
// device with plenty of free storage, and the application started through the real
// delegate when a test asks for it.
#include <gtest/gtest.h>

#include <memory>

#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "platform/RuntimeIPhone.h"
#include "platform/app/AppBridges.h"
#include "platform/app/AppMain.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/GameMIDlet.h"
#include "support/TestSupport.h"

namespace apptest {

class AppTest : public testsupport::VirtualLoopTest {
 protected:
  void SetUp() override {
    VirtualLoopTest::SetUp();
    tmp_.write("bundle/res/.keep", "");
    host::setDirectoryRoots({(tmp_ / "bundle").string(), (tmp_ / "home").string()});
    config_.freeDiskFromSystem = false;
    config_.freeDiskBytes = uint64_t{1} << 30;
    device_ = std::make_unique<host::ScopedDeviceConfig>(config_);
    setPlist(nlohmann::json::object());
    appbridges::clearRecords();
    host::uikit::AlertView::resetForTesting();
    midp::RuntimeIPhone::resetAudioStateForTesting();
    InstallApplicationPlatform();
  }

  void TearDown() override {
    // Ending every MIDlet takes the engine and its frame timer with it.
    midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
    while (runtime->getMIDletCount() > 0) runtime->destroyCurrent(true);
    app_.reset();
    delegate_.reset();
    EXPECT_EQ(AppEngine::getInstance(), nullptr) << "the engine outlived its MIDlet";
    loop().runPending();
    host::uikit::AlertView::resetForTesting();
    host::reloadInfoPlist();
    device_.reset();
    VirtualLoopTest::TearDown();
  }

  // The bundle's Info.plist: the keys every launch needs, and the extra ones.
  static void setPlist(const nlohmann::json& extra) {
    nlohmann::json plist = {{"CFBundleIdentifier", "org.zibs.test"},
                            {"CFBundleVersion", "1.0.0"},
                            {"CFBundleDisplayName", "Zibs"},
                            {"EAGLRenderingAPI", 2}};
    if (extra.is_object()) plist.update(extra);
    host::setInfoPlistForTesting(plist);
  }

  // Poses as another device (on top of the fixture's).
  void setDevice(const std::function<void(host::DeviceConfig&)>& change) {
    change(config_);
    host::setDeviceConfig(config_);
  }

  // The application object with the real delegate, not yet launched.
  host::uikit::Application& makeApp(std::shared_ptr<RuntimeAppDelegate> delegate = nullptr) {
    delegate_ = delegate ? std::move(delegate) : std::make_shared<RuntimeAppDelegate>();
    app_ = std::make_unique<host::uikit::Application>(delegate_);
    return *app_;
  }

  GameMIDlet* midlet() const {
    return static_cast<GameMIDlet*>(midp::RuntimeIPhone::getInstance()->getCurrentMIDlet());
  }

  testsupport::TempDir tmp_;
  host::DeviceConfig config_;
  std::unique_ptr<host::ScopedDeviceConfig> device_;
  std::shared_ptr<RuntimeAppDelegate> delegate_;
  std::unique_ptr<host::uikit::Application> app_;
};

}  // namespace apptest
