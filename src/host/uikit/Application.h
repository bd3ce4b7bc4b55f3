#pragma once
// The application object: owns the delegate, runs the main run loop, keeps the window
// list, the status bar, notification registration and the badge number, and delivers the
// lifecycle events. Each lifecycle entry delivers exactly the callback it names and moves
// the state; moveToBackground and returnToForeground chain them as the platform does.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/uikit/View.h"

namespace host::uikit {

class Application;

// Launch-option key of a remote-notification payload.
inline constexpr const char* kLaunchOptionsRemoteNotificationKey =
    "UIApplicationLaunchOptionsRemoteNotificationKey";

// Notification type bits.
inline constexpr uint32_t kNotificationTypeBadge = 1;
inline constexpr uint32_t kNotificationTypeSound = 2;
inline constexpr uint32_t kNotificationTypeAlert = 4;

class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;
  // options: the launch options (an object), or null.
  virtual bool didFinishLaunching(Application& app, const nlohmann::json* options) = 0;
  virtual void didBecomeActive(Application&) {}
  virtual void willResignActive(Application&) {}
  virtual void didEnterBackground(Application&) {}
  virtual void willEnterForeground(Application&) {}
  virtual void willTerminate(Application&) {}
  virtual void didReceiveMemoryWarning(Application&) {}
  virtual void didRegisterUserNotificationSettings(Application&, uint32_t /*types*/) {}
  virtual void didRegisterForRemoteNotifications(Application&, const std::vector<uint8_t>& /*token*/) {}
  virtual void didFailToRegisterForRemoteNotifications(Application&, const std::string& /*error*/) {}
  virtual void didReceiveRemoteNotification(Application&, const nlohmann::json& /*payload*/) {}
  virtual void handleAction(Application&, const std::string& /*identifier*/,
                            const nlohmann::json& /*payload*/, const std::function<void()>& completion) {
    completion();
  }
  virtual bool handleOpenURL(Application&, const std::string& /*url*/) { return false; }
  // The window the main interface supplies (from system 8.3 on).
  virtual void setWindow(std::shared_ptr<Window>) {}
};

using DelegateFactory = std::function<std::shared_ptr<ApplicationDelegate>()>;
// Delegate classes by name, as the launch names them.
void registerDelegateClass(const std::string& name, DelegateFactory factory);
std::shared_ptr<ApplicationDelegate> makeDelegate(const std::string& name);
// The main interface: names the delegate class; the launch makes a window of the screen's
// bounds and hands it to the delegate.
void setMainInterfaceDelegateClass(const std::string& name);

enum class ApplicationState { NotRunning, Inactive, Active, Background };

// Compares dotted version texts number by number ("8.10" > "8.3"); missing parts count 0.
int compareVersions(const std::string& a, const std::string& b);
// The device's system version compared with v.
bool systemVersionAtLeast(const std::string& v);

// The main screen in points, portrait (width the shorter side), and its scale.
Rect mainScreenBounds();
double mainScreenScale();
// The physical orientation of the device: 0 unknown, 1 portrait, 2 upside down, 3 and 4
// landscape, 5 and 6 face up and down.
int deviceOrientation();
void setDeviceOrientation(int orientation);

class Application {
 public:
  explicit Application(std::shared_ptr<ApplicationDelegate> delegate);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // The running application (the one whose launch began last), or null.
  static Application* shared();

  ApplicationDelegate& delegate() { return *delegate_; }
  const std::shared_ptr<ApplicationDelegate>& delegatePointer() const { return delegate_; }
  ApplicationState state() const { return state_; }

  // didFinishLaunching with the options, then becomes active. Answers the delegate's answer.
  bool launch(const nlohmann::json* options = nullptr);
  // Runs the main run loop until exitProcess; answers the exit status.
  int run();
  // Ends the process's run with a status: the loop stops and run() returns it.
  void exitProcess(int status);
  bool exitRequested() const { return exitRequested_; }
  int exitStatus() const { return exitStatus_; }

  // Lifecycle driver.
  void becomeActive();
  void resignActive();
  void enterBackground();
  void enterForeground();
  void moveToBackground();    // resign (when active), then background
  void returnToForeground();  // foreground, then active
  void terminate();           // willTerminate, then the run ends with status 0
  // A desktop window stands for the phone's screen. Focusing another window is the lock
  // button's first step (resign); minimising or hiding it is the home button (resign, then
  // background). Focus back, or the window shown again, returns as the phone does. Each
  // acts only from the state the phone's event would come in, so the window's own
  // doubles (shown, then focused) change nothing more.
  void windowFocusChanged(bool focused);
  void windowVisibilityChanged(bool visible);
  void receiveMemoryWarning();
  bool openURL(const std::string& url);
  void receiveRemoteNotification(const nlohmann::json& payload);
  void deliverDeviceToken(const std::vector<uint8_t>& token);
  void failRemoteRegistration(const std::string& error);
  void handleNotificationAction(const std::string& identifier, const nlohmann::json& payload);

  // Windows. The screen shows the key window: making another one key redraws all of it.
  void makeKeyWindow(Window* window);
  Window* keyWindow() const { return keyWindow_; }
  // A window hidden, or going (gone: from its destructor). When it is the running
  // application's key window, the window made key before it that is still there and shown
  // becomes key again (none when there is none), as the platform hands the key status
  // back: the key window never points at a window that has gone.
  static void windowLeaves(Window* window, bool gone);

  // Status bar (orientation numbers as the device's; 1 portrait, 3 landscape right).
  int statusBarOrientation() const { return statusBarOrientation_.load(); }
  void setStatusBarOrientation(int orientation, bool animated);
  bool isStatusBarHidden() const { return statusBarHidden_.load(); }
  void setStatusBarHidden(bool hidden) { statusBarHidden_.store(hidden); }

  bool applicationSupportsShakeToEdit = true;
  int applicationIconBadgeNumber = 0;

  // Notifications. The user-settings registration answers through the delegate on the
  // next run-loop pass; remote registration is recorded, its token comes through
  // deliverDeviceToken (there is no push service here).
  bool respondsToRegisterUserNotificationSettings() const;
  void registerUserNotificationSettings(uint32_t types);
  void registerForRemoteNotifications();
  void registerForRemoteNotificationTypes(uint32_t types);
  uint32_t registeredNotificationTypes() const { return notificationTypes_; }
  bool userNotificationSettingsRegistered() const { return userSettingsRegistered_; }
  bool remoteNotificationsRegistered() const { return remoteRegistered_; }

 private:
  std::shared_ptr<ApplicationDelegate> delegate_;
  ApplicationState state_ = ApplicationState::NotRunning;
  Window* keyWindow_ = nullptr;
  // Set on the main thread, read by the game's frame thread on the model whose loop has one.
  std::atomic<int> statusBarOrientation_{1};
  std::atomic<bool> statusBarHidden_{false};
  uint32_t notificationTypes_ = 0;
  bool userSettingsRegistered_ = false;
  bool remoteRegistered_ = false;
  bool exitRequested_ = false;
  int exitStatus_ = 0;
  Application* previous_ = nullptr;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // for answers posted to the loop
};

// The platform's main entry: makes the delegate (by class name, or through the main
// interface when the name is empty, which also supplies a window), launches with the
// options, and runs the main loop. Answers the exit status; 1 when no delegate can be made.
// runEnded, when given, runs after the loop ended and before the delegate goes.
int applicationMain(const std::string& delegateClassName, const nlohmann::json* launchOptions = nullptr,
                    const std::function<void(Application&)>& runEnded = {});

}  // namespace host::uikit
