/*
 * Takes an application from launch to exit and tells its delegate of each change of state.
 * applicationMain finds the delegate through a registry of factories, launches an Application
 * around it and stays in the main run loop until that is stopped. Desktop window events pass
 * through windowFocusChanged and windowVisibilityChanged, which look at the current state before
 * they call the lifecycle methods. A process-wide list of windows, ordered by when each was last
 * made key, lets the key status go back when a window leaves.
 */
#include "host/uikit/Application.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <mutex>

#include "host/device/Device.h"
#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"

namespace host::uikit {
namespace {

// The mutex guards both the factories and the main interface's name.
struct DelegateRegistry {
  std::mutex mutex;
  std::map<std::string, DelegateFactory> factories;
  std::string mainInterfaceDelegate;
};

DelegateRegistry& registry() {
  static DelegateRegistry r;
  return r;
}

Application* gShared = nullptr;
int gDeviceOrientation = 0;

// A piece that does not start with a number counts as 0, so "8.x" gives 8, 0 and an empty text
// gives a single 0.
std::vector<long> versionParts(const std::string& v) {
  std::vector<long> parts;
  size_t i = 0;
  // The bound includes the end of the text, so a trailing dot still yields a last part: "8." gives
  // 8, 0.
  while (i <= v.size()) {
    size_t dot = v.find('.', i);
    std::string piece = v.substr(i, dot == std::string::npos ? std::string::npos : dot - i);
    parts.push_back(std::strtol(piece.c_str(), nullptr, 10));
    if (dot == std::string::npos) break;
    i = dot + 1;
  }
  return parts;
}

}  // namespace

void registerDelegateClass(const std::string& name, DelegateFactory factory) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().factories[name] = std::move(factory);
}

std::shared_ptr<ApplicationDelegate> makeDelegate(const std::string& name) {
  DelegateFactory factory;
  {
    std::lock_guard<std::mutex> lock(registry().mutex);
    auto it = registry().factories.find(name);
    if (it == registry().factories.end()) return nullptr;
    // The factory is copied and then called with the lock released, so it may itself use the
    // registry; std::mutex cannot be locked again by the thread that holds it.
    factory = it->second;
  }
  return factory();
}

void setMainInterfaceDelegateClass(const std::string& name) {
  std::lock_guard<std::mutex> lock(registry().mutex);
  registry().mainInterfaceDelegate = name;
}

int compareVersions(const std::string& a, const std::string& b) {
  std::vector<long> pa = versionParts(a), pb = versionParts(b);
  const size_t n = std::max(pa.size(), pb.size());
  // Filling up with zeros makes "8" equal to "8.0" and less than "8.0.1".
  pa.resize(n, 0);
  pb.resize(n, 0);
  for (size_t i = 0; i < n; ++i)
    if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
  return 0;
}

bool systemVersionAtLeast(const std::string& v) { return compareVersions(host::systemVersion(), v) >= 0; }

Rect mainScreenBounds() {
  const double w = host::screenWidthPoints(), h = host::screenHeightPoints();
  return {0, 0, std::min(w, h), std::max(w, h)};
}

double mainScreenScale() { return host::screenScale(); }

int deviceOrientation() { return gDeviceOrientation; }
void setDeviceOrientation(int orientation) { gDeviceOrientation = orientation; }

Application::Application(std::shared_ptr<ApplicationDelegate> delegate) : delegate_(std::move(delegate)) {}

Application::~Application() {
  if (gShared == this) gShared = previous_;
}

Application* Application::shared() { return gShared; }

bool Application::launch(const nlohmann::json* options) {
  // Launching the running application again must not store it as its own previous_, or the
  // destructor would leave gShared pointing at the object being destroyed.
  if (gShared != this) {
    previous_ = gShared;
    gShared = this;
  }
  state_ = ApplicationState::Inactive;
  const bool answer = delegate_->didFinishLaunching(*this, options);
  // The delegate may ask for the exit while it launches; the application is then not made active.
  if (!exitRequested_) becomeActive();
  return answer;
}

// An exit asked for during launch comes before the loop has started, so the flag keeps the loop
// from being entered at all.
int Application::run() {
  // The run also ends when something else stops the loop (a termination signal).
  if (!exitRequested_) RunLoop::main().run();
  state_ = ApplicationState::NotRunning;
  return exitStatus_;
}

void Application::exitProcess(int status) {
  // The first status stands: after exitProcess(3), terminate's 0 only stops the loop again.
  if (!exitRequested_) {
    exitRequested_ = true;
    exitStatus_ = status;
  }
  RunLoop::main().stop();
}

void Application::becomeActive() {
  // The state changes before the callback here and in the other lifecycle steps, so the delegate
  // reads the new one.
  state_ = ApplicationState::Active;
  delegate_->didBecomeActive(*this);
}

void Application::resignActive() {
  state_ = ApplicationState::Inactive;
  delegate_->willResignActive(*this);
}

void Application::enterBackground() {
  state_ = ApplicationState::Background;
  delegate_->didEnterBackground(*this);
}

void Application::enterForeground() {
  state_ = ApplicationState::Inactive;
  delegate_->willEnterForeground(*this);
}

void Application::moveToBackground() {
  // When losing the focus has already made the application inactive, skipping this keeps
  // willResignActive from coming twice.
  if (state_ == ApplicationState::Active) resignActive();
  enterBackground();
}

void Application::returnToForeground() {
  enterForeground();
  becomeActive();
}

// If a minimised window reports the focus loss first, that resigns and the hiding then goes to the
// background. On return, whichever event comes first makes the application active, and the other
// finds nothing to do.
void Application::windowFocusChanged(bool focused) {
  if (!focused) {
    if (state_ != ApplicationState::Active) return;
    ZLOG_INFO("window: another window has the focus; the application resigns active");
    resignActive();
  } else if (state_ == ApplicationState::Inactive) {
    ZLOG_INFO("window: focused again; the application is active");
    becomeActive();
  } else if (state_ == ApplicationState::Background) {
    ZLOG_INFO("window: focused again; the application comes back from the background");
    returnToForeground();
  }
}

void Application::windowVisibilityChanged(bool visible) {
  if (!visible) {
    // Before launch, after the run and when already in the background, hiding the window delivers
    // nothing.
    if (state_ != ApplicationState::Active && state_ != ApplicationState::Inactive) return;
    ZLOG_INFO("window: minimised or hidden; the application goes to the background");
    moveToBackground();
  } else if (state_ == ApplicationState::Background) {
    ZLOG_INFO("window: shown again; the application comes back from the background");
    returnToForeground();
  }
}

void Application::terminate() {
  delegate_->willTerminate(*this);
  exitProcess(0);
}

void Application::receiveMemoryWarning() { delegate_->didReceiveMemoryWarning(*this); }

bool Application::openURL(const std::string& url) { return delegate_->handleOpenURL(*this, url); }

void Application::receiveRemoteNotification(const nlohmann::json& payload) {
  delegate_->didReceiveRemoteNotification(*this, payload);
}

void Application::deliverDeviceToken(const std::vector<uint8_t>& token) {
  delegate_->didRegisterForRemoteNotifications(*this, token);
}

void Application::failRemoteRegistration(const std::string& error) {
  delegate_->didFailToRegisterForRemoteNotifications(*this, error);
}

void Application::handleNotificationAction(const std::string& identifier, const nlohmann::json& payload) {
  // The completion passed on is empty, as nothing here waits for the action to finish.
  delegate_->handleAction(*this, identifier, payload, [] {});
}

namespace {
// The windows in the order they were last made key, the latest last; a window leaves the
// list as it goes, so each entry is alive. Main thread only; kept to the process's end, as
// windows held by other statics may go after it.
std::vector<Window*>& keyOrder() {
  static auto* order = new std::vector<Window*>();
  return *order;
}

void forgetKeyOrder(Window* window) {
  auto& order = keyOrder();
  order.erase(std::remove(order.begin(), order.end(), window), order.end());
}
}  // namespace

void Application::makeKeyWindow(Window* window) {
  const bool changed = keyWindow_ != window;
  // This writes through the old pointer, so the old key window must still exist; windowLeaves
  // clears keyWindow_ in time for that.
  if (keyWindow_ && changed) keyWindow_->key_ = false;
  keyWindow_ = window;
  if (window) {
    window->key_ = true;
    // Taken out first, so a window stands in the list once, at its latest place.
    forgetKeyOrder(window);
    keyOrder().push_back(window);
  }
  if (changed) invalidateWholeScreen();
}

void Application::windowLeaves(Window* window, bool gone) {
  // A destroyed window leaves the list even when no application is running or another window is
  // key, since its pointer is about to go stale. A hidden one keeps its place and can become key
  // again later.
  if (gone) forgetKeyOrder(window);
  Application* app = shared();
  if (!app || app->keyWindow_ != window) return;
  window->key_ = false;
  // Cleared before the search, so makeKeyWindow sees a change and redraws, and does not touch the
  // leaving window.
  app->keyWindow_ = nullptr;
  const auto& order = keyOrder();
  // Searches from the latest back: with A, B and C made key in that order and B hidden, C's
  // leaving makes A key.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if (*it != window && !(*it)->isHidden()) {
      ZLOG_DEBUG("window \"%s\" leaves; \"%s\" is the key window again", window->name().c_str(),
                 (*it)->name().c_str());
      app->makeKeyWindow(*it);
      // makeKeyWindow has just reordered the list being walked, which invalidates the iterator, so
      // the loop must end here.
      return;
    }
  invalidateWholeScreen();
}

void Application::setStatusBarOrientation(int orientation, bool /*animated*/) {
  statusBarOrientation_.store(orientation);
}

bool Application::respondsToRegisterUserNotificationSettings() const { return systemVersionAtLeast("8.0"); }

void Application::registerUserNotificationSettings(uint32_t types) {
  notificationTypes_ = types;
  userSettingsRegistered_ = true;
  // The answer comes later, as the platform's did; the delegate lives as long as the loop runs.
  std::weak_ptr<bool> alive = alive_;
  // alive_ goes with the application, so an answer still queued after that finds the weak pointer
  // empty and does not use this. Each registration is answered with its own types, even if a later
  // one has changed notificationTypes_.
  RunLoop::main().performOnMain([this, alive, types] {
    if (alive.lock()) delegate_->didRegisterUserNotificationSettings(*this, types);
  });
}

void Application::registerForRemoteNotifications() { remoteRegistered_ = true; }

void Application::registerForRemoteNotificationTypes(uint32_t types) {
  notificationTypes_ = types;
  remoteRegistered_ = true;
}

int applicationMain(const std::string& delegateClassName, const nlohmann::json* launchOptions,
                    const std::function<void(Application&)>& runEnded) {
  std::string name = delegateClassName;
  const bool fromMainInterface = name.empty();
  if (fromMainInterface) {
    // The lock covers only this block, because makeDelegate takes the same mutex and would
    // otherwise deadlock.
    std::lock_guard<std::mutex> lock(registry().mutex);
    name = registry().mainInterfaceDelegate;
  }
  std::shared_ptr<ApplicationDelegate> delegate = makeDelegate(name);
  if (!delegate) {
    ZLOG_ERROR("applicationMain: no application delegate class \"%s\"", name.c_str());
    return 1;
  }
  Application app(delegate);
  // Handed over before the launch, so the delegate has its window when didFinishLaunching runs.
  if (fromMainInterface) delegate->setWindow(std::make_shared<Window>(mainScreenBounds()));
  // The launch's answer does not decide whether the loop runs; only an exit request made on the
  // way does.
  app.launch(launchOptions);
  const int status = app.run();
  // The application still exists here and is passed on, so the callback can read its final state.
  if (runEnded) runEnded(app);
  return status;
}

}  // namespace host::uikit
