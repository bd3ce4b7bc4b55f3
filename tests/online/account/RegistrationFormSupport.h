#pragma once
// The registration form on a started online core whose identity service is the fake
// server: the text tables in the bundle, a phone's screen, the form made as the flow makes
// it (delegate, view, parameters) inside a window, and a flow that records what the form
// asks of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/OnlineTestSupport.h"
#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "fakeservices/RegistrationRoutes.h"
#include "host/device/Device.h"
#include "host/gl/FrameSink.h"
#include "host/uikit/TextField.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"
#include "online/social/IdentityModule.h"

namespace registrationtest {

// What the form asked of the flow, in order.
class RecordingFlow : public RegistrationViewControllerProtocol {
 public:
  host::uikit::ViewController* getSubState() override { return nullptr; }
  void gotoScreen(int screen, const nlohmann::json& parameters) override {
    heard.push_back("goto " + std::to_string(screen) + " " + parameters.dump());
  }
  void showLoadingAlert(const std::string& title, int requestId) override {
    heard.push_back("loading " + title + " " + std::to_string(requestId));
  }
  void dismissLoadingAlert() override { heard.push_back("dismiss"); }
  void cancelRegistration() override { heard.push_back("cancel"); }
  void showGenericNetworkAlertWithErrorCode(int code) override { heard.push_back("network " + std::to_string(code)); }
  void showAlert(const std::optional<std::string>& message) override { heard.push_back("alert " + message.value_or("")); }
  void showAlert(const std::optional<std::string>& message, const std::optional<std::string>&) override {
    showAlert(message);
  }
  bool validateEmail(const std::string& email) override { return IsValidEmailAddress(email); }
  std::string getString(int key) override { return KORVA_Text(key); }
  void logKORVATrackingFunnelEvent(const std::string& name, int step, const std::string& label) override {
    heard.push_back("funnel " + name + " " + std::to_string(step) + " " + label);
  }
  std::vector<std::string> heard;
};

class RegistrationFormTest : public onlinetest::FakeServerCoreTest {
 protected:
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    for (const char* table : {"English Text.plist", "French Text.plist"})
      std::filesystem::copy_file(std::filesystem::path(ZIBS_KORVA_BUNDLE) / "res" / table, bundle / "res" / table,
                                 std::filesystem::copy_options::overwrite_existing);
    // Result images told apart by their sizes.
    writeMarkerImage("error.png", 11);
    writeMarkerImage("confirm_verify.png", 13);
    phone.emplace(phoneConfig());
    KORVA_UniversalUtilities::resetForTesting();
    KORVA_UniversalUtilities::setOrientation(1);
    fakeservices::addRegistrationRoutes(server, routes);
    startKnownCore({"user", "m2u"});
    IdentityModuleInit();
    KORVA_StringManager::getSharedInstance().setLanguage(0);
    KORVA_StringManager::resetLanguage();
    RegisterEventListener(
        [this](int event, int requestId, const nlohmann::json& data) {
          events.push_back(event);
          if (form) form->handleEventCallBackWithEvent(event, requestId, data);
        },
        RegistrationViewController::kListenerId);
  }
  void TearDown() override {
    UnregisterEventListener(RegistrationViewController::kListenerId);
    if (window) window->endEditing();
    form.reset();
    window.reset();
    SetKorvaUIMainViewController(nullptr);
    root.reset();
    KORVA_UniversalUtilities::resetForTesting();
    phone.reset();
    FakeServerCoreTest::TearDown();
  }
  void writeMarkerImage(const char* name, int side) {
    host::gl::FrameImage image;
    image.width = image.height = side;
    image.rgba.assign(size_t(side) * side * 4, 0xFF);
    ASSERT_TRUE(host::gl::writePng(image, (bundle / "res" / name).string()));
  }
  // The sample bundle's own pictures, for tests that draw the form.
  void copyBundleImages() {
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(ZIBS_KORVA_BUNDLE) / "res"))
      if (entry.path().extension() == ".png")
        std::filesystem::copy_file(entry.path(), bundle / "res" / entry.path().filename(),
                                   std::filesystem::copy_options::overwrite_existing);
  }
  static host::DeviceConfig phoneConfig() {
    host::DeviceConfig config = host::deviceConfig();
    config.idiom = host::DeviceIdiom::Phone;
    config.screenWidth = 320;
    config.screenHeight = 480;
    return config;
  }
  // From here on the device is a 768 x 1024 tablet.
  void becomeTablet() {
    host::DeviceConfig config = host::deviceConfig();
    config.idiom = host::DeviceIdiom::Tablet;
    config.screenWidth = 768;
    config.screenHeight = 1024;
    phone.reset();
    phone.emplace(config);
    KORVA_UniversalUtilities::resetForTesting();
  }
  // The form as the flow shows it: in a window below the overlay's bars, in that layout
  // mode, with the parameters (none when null).
  RegistrationViewController& open(const nlohmann::json& parameters = {{"email", "newbie@example.org"}}, int mode = 0) {
    root = std::make_shared<KORVAUIMainViewController>();
    root->setKORVAUIMode(mode);
    SetKorvaUIMainViewController(root.get());
    window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 320, 480});
    form = std::make_shared<RegistrationViewController>();
    form->setRootControllerDelegate(&flow);
    form->loadViewIfNeeded();
    auto view = form->view();
    view->setFrame({0, 110, 320, 370});
    window->addSubview(view);
    form->setParameters(parameters);
    form->viewWillAppear(false);
    return *form;
  }
  // Runs the loop until the service has answered that many user-name checks.
  bool awaitChecks(size_t count) {
    return await([&] { return checksAnswered() >= count; });
  }
  size_t checksAnswered() const {
    size_t n = 0;
    for (int e : events) n += e == RegistrationViewController::kUsernameAvailableDone ||
                              e == RegistrationViewController::kUsernameAvailableError;
    return n;
  }
  size_t checksSent() const { return server.requestCount(fakeservices::kUsernameAvailablePath); }
  std::string lastCheckTarget() const {
    std::string target;
    for (const auto& r : server.requests())
      if (r.path == fakeservices::kUsernameAvailablePath) target = r.target;
    return target;
  }
  // The field takes the keyboard and the text is typed into it.
  static void typeInto(host::uikit::TextField& field, const std::string& typed) {
    field.becomeFirstResponder();
    host::uikit::keyboard::typeText(typed);
  }
  static std::string text(int key) { return KORVA_Text(key); }

  fakeservices::RegistrationRoutesOptions routes;
  std::optional<host::ScopedDeviceConfig> phone;
  RecordingFlow flow;
  std::shared_ptr<KORVAUIMainViewController> root;
  std::shared_ptr<host::uikit::Window> window;
  std::shared_ptr<RegistrationViewController> form;
  std::vector<int> events;
};

}  // namespace registrationtest
