#pragma once
// The application delegate: the start-up sequence that brings the process from launch to
// a visible window with the GL view and the game's MIDlet registered with the runtime,
// then the lifecycle callbacks, remote notifications, incoming URLs and the storage guard.
// Everything here runs on the main thread.
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "host/uikit/AlertView.h"
#include "host/uikit/Application.h"
#include "host/uikit/View.h"
#include "platform/RuntimeIPhone.h"  // the screen's sides, written during start-up
#include "runtime/TimerTask.h"

class EAGLView;

namespace midp {
class Runtime;
class Timer;
}  // namespace midp

// While set, the root view controller offers no orientation.
extern bool InterfaceOrientationLocked;
void LockInterfaceOrientation();
void UnlockInterfaceOrientation();

// The GL view's place in the view tree: the view that stands in front of the launch image
// and carries the text-entry overlay. The GL view itself paints; this view only stands.
class EAGLViewHost : public host::uikit::View {
 public:
  EAGLViewHost(host::uikit::Rect frame, EAGLView* view);
  ~EAGLViewHost() override;
  EAGLView* glView() const { return view_; }

 private:
  EAGLView* view_;  // owned
};

// The stored GL view (the text entry adds its field to it).
void SetEAGLView(std::shared_ptr<EAGLViewHost> view);
EAGLViewHost* GetEAGLView();

// The root view controller from system 8.3 on: it keeps the view in its portrait shape.
class RVController : public host::uikit::ViewController {
 public:
  bool shouldAutorotate() const override { return true; }
  // 3 (orientations 0 and 1), 0 while the interface orientation is locked.
  uint32_t supportedInterfaceOrientations() const override { return InterfaceOrientationLocked ? 0 : 3; }
};

// Polls the media players every 100 ms.
class MediaPollTask : public midp::TimerTask {
 public:
  void run() override;
};

class RuntimeAppDelegate : public host::uikit::ApplicationDelegate, public host::uikit::AlertViewDelegate {
 public:
  static constexpr int kLowDiskSpaceAlertTag = 1337;
  static constexpr uint64_t kLowFreeSpaceBytes = 10240;
  // Telemetry events of the lifecycle.
  static constexpr int kEventBackground = 20003;
  static constexpr int kEventForeground = 10004;

  RuntimeAppDelegate();
  ~RuntimeAppDelegate() override;

  // The launch: runs startAppWithOptions and answers true.
  bool didFinishLaunching(host::uikit::Application& app, const nlohmann::json* options) override;
  // The start-up sequence. Answers false when start-up stopped (no GL view): the error is
  // logged and the run ends with status 1.
  bool startAppWithOptions(const nlohmann::json* options, host::uikit::Application& app);
  static void StartRuntime(midp::Runtime* runtime, host::uikit::Application& app);
  // Notification registration of a launch without payload.
  static void registerForNotifications(host::uikit::Application& app);
  // The mask of the "UIRemoteNotificationType" words (Badge 1, Sound 2, Alert 4).
  static uint32_t notificationTypeMask(const std::string& value);

  // Lifecycle.
  void didBecomeActive(host::uikit::Application& app) override;
  void willResignActive(host::uikit::Application& app) override;
  void didEnterBackground(host::uikit::Application& app) override;
  void willEnterForeground(host::uikit::Application& app) override;
  void willTerminate(host::uikit::Application& app) override;
  void didReceiveMemoryWarning(host::uikit::Application& app) override;

  // Notifications and URLs.
  void didRegisterUserNotificationSettings(host::uikit::Application& app, uint32_t types) override;
  void didRegisterForRemoteNotifications(host::uikit::Application& app,
                                         const std::vector<uint8_t>& token) override;
  void didFailToRegisterForRemoteNotifications(host::uikit::Application&, const std::string&) override {}
  void didReceiveRemoteNotification(host::uikit::Application& app, const nlohmann::json& payload) override;
  void handleAction(host::uikit::Application& app, const std::string& identifier,
                    const nlohmann::json& payload, const std::function<void()>& completion) override;
  bool handleOpenURL(host::uikit::Application& app, const std::string& url) override;
  // The path handed to the URL router for a URL text: from the "/" that ends the first
  // "://" to the end; empty when there is none.
  static std::string routedPath(const std::string& url);
  // The badge a payload's "badge" value asks for: 0 when absent, the integer value of a
  // number or a string (clamped to the int range), nullopt for any other kind.
  static std::optional<int> badgeFromPayload(const nlohmann::json& payload);

  // Storage guard.
  void checkLowFreeSpace();
  void showLowDiskSpaceAlert();
  void alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) override;
  // The row of the low-storage texts for a language: {title, message}.
  static std::pair<std::string, std::string> lowDiskSpaceTexts(const std::string& language);
  const std::shared_ptr<host::uikit::AlertView>& alertView() const { return alertView_; }

  // Launch image.
  static std::string launchImageKey(int longSide, int shortSide, int scale, int systemMajor, char letter);
  static std::string launchImageName(const std::string& key);  // "" when not in the table
  static std::shared_ptr<host::cg::Image> launchImage();
  static std::shared_ptr<host::cg::Image> rotate(const std::shared_ptr<host::cg::Image>& image,
                                                 int orientation);

  const std::shared_ptr<host::uikit::Window>& window() const { return window_; }
  void setWindow(std::shared_ptr<host::uikit::Window> window) override { window_ = std::move(window); }
  const std::shared_ptr<EAGLViewHost>& eaglView() const { return eaglView_; }
  const std::shared_ptr<host::uikit::ImageView>& launchImageView() const { return launchImageView_; }

 private:
  std::shared_ptr<host::uikit::Window> window_;
  std::shared_ptr<EAGLViewHost> eaglView_;
  std::shared_ptr<host::uikit::ImageView> launchImageView_;
  std::shared_ptr<host::uikit::AlertView> alertView_;
  int interruptionListener_ = 0;
  int routeListener_ = 0;
};
