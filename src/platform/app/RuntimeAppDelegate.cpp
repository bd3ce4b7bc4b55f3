/*
 * Turns the platform's application events into calls on the game's runtime, audio, display, store
 * and online layers. Start-up runs in a fixed order: storage check, notifications, store observer,
 * audio session, window and GL view, and then the MIDlet; an unusable bundle or a missing GL view
 * ends the process instead. Later events pause and resume what start-up built, and audio is held
 * back by separate suspend bits for inactivity, background and interruption. Notifications are
 * reduced to a badge number and incoming URLs to a path. The storage guard runs at start-up and on
 * each return to the foreground, with alertView_ remembering whether its warning is up.
 */
#include "platform/app/RuntimeAppDelegate.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "App/CoreMain.h"
#include "App/OnlineLifecycle.h"
#include "host/audio/AudioSession.h"
#include "host/device/Device.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/Log.h"
#include "host/foundation/UserDefaults.h"
#include "host/uikit/FileSystem.h"
#include "host/uikit/ViewsTestScreen.h"
#include "platform/AccelerometerIPhone.h"
#include "platform/Manager.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/RuntimeIPhone.h"
#include "platform/app/AppBridges.h"
#include "platform/app/DebugGameScreens.h"
#include "platform/engine/GameMIDlet.h"
#include "platform/view/DisplayIPhone.h"
#include "platform/view/EAGLView.h"
#include "runtime/Timer.h"

using host::uikit::Application;

bool InterfaceOrientationLocked = false;

namespace {
// A second owner beside the delegate's eaglView_. The host view, and the GL view it deletes, live
// until both have let go.
std::shared_ptr<EAGLViewHost> gStoredEAGLView;
}  // namespace

// Status bar orientation 1 is portrait and 3 is landscape. Only a portrait bar is turned, without
// animation; unlocking later clears the flag and does not turn it back.
void LockInterfaceOrientation() {
  InterfaceOrientationLocked = true;
  if (Application* app = Application::shared())
    if (app->statusBarOrientation() == 1) app->setStatusBarOrientation(3, false);
}

void UnlockInterfaceOrientation() { InterfaceOrientationLocked = false; }

EAGLViewHost::EAGLViewHost(host::uikit::Rect frame, EAGLView* view) : View(frame), view_(view) {
  setName("EAGLView");
  setGLSurface(true);  // the game's frame hides whatever stands behind this view
}

// The host owns the raw EAGLView given to its constructor, so nobody else may delete it once the
// host exists.
EAGLViewHost::~EAGLViewHost() { delete view_; }

void SetEAGLView(std::shared_ptr<EAGLViewHost> view) { gStoredEAGLView = std::move(view); }
// The pointer is borrowed, and null until SetEAGLView has been given a view or after it was given
// null.
EAGLViewHost* GetEAGLView() { return gStoredEAGLView.get(); }

void MediaPollTask::run() { midp::Manager::pollPlayers(); }

RuntimeAppDelegate::RuntimeAppDelegate() = default;

RuntimeAppDelegate::~RuntimeAppDelegate() {
  if (interruptionListener_) host::AudioSession::shared().removeListener(interruptionListener_);
  if (routeListener_) host::AudioSession::shared().removeListener(routeListener_);
  if (eaglView_) eaglView_->removeFromSuperview();
  // The global is cleared only while it still holds this delegate's view, so a view set by someone
  // else in the meantime stays.
  if (GetEAGLView() == eaglView_.get()) SetEAGLView(nullptr);
}

bool RuntimeAppDelegate::didFinishLaunching(Application& app, const nlohmann::json* options) {
  // The result is dropped: a start-up that fails asks for the process to end through exitProcess,
  // and the platform is told true either way.
  startAppWithOptions(options, app);
  return true;
}

// Returns false only at the two points that also call exitProcess(1). The return keeps the later
// steps from running on half-built state.
bool RuntimeAppDelegate::startAppWithOptions(const nlohmann::json* options, Application& app) {
  ZLOG_INFO("start-up: 1 shake-to-edit off");
  app.applicationSupportsShakeToEdit = false;

  ZLOG_INFO("start-up: 2 storage check");
  checkLowFreeSpace();

  const nlohmann::json* payload = nullptr;
  if (options && options->is_object()) {
    // The payload pointer refers into the options and is used only during this call. A missing key
    // or a null value counts as an ordinary launch.
    auto it = options->find(host::uikit::kLaunchOptionsRemoteNotificationKey);
    if (it != options->end() && !it->is_null()) payload = &*it;
  }
  if (payload) {
    ZLOG_INFO("start-up: 3 launched from a remote notification");
    midp::RuntimeIPhone::setLaunchedFromNotification(true);
    didReceiveRemoteNotification(app, *payload);
  } else {
    ZLOG_INFO("start-up: 3 notification registration");
    registerForNotifications(app);
  }

  ZLOG_INFO("start-up: 4 store observer and online layer");
  // Called again on every activation and every return to the foreground, so it has to bear
  // repeated calls.
  AddStoreTransactionObserver();
  if (!IsBundleIdentityUsable()) {
    // The online layer logged which key of the Info.plist is unusable.
    ZLOG_INFO("start-up: stopping for the bundle's Info.plist");
    app.exitProcess(1);
    return false;
  }

  ZLOG_INFO("start-up: 5 audio session");
  host::AudioSession& session = host::AudioSession::shared();
  // Interruptions have their own bit, 8, so the end of a phone call does not undo the suspension
  // for being inactive (2) or in the background (4). The lambda captures nothing and so does not
  // depend on this delegate.
  interruptionListener_ = session.addInterruptionListener([](bool began) {
    // The platform's interruption states: 1 begins, 0 ends.
    if (began)
      midp::SetAudioSuspendBit(8);
    else
      midp::ClearAudioSuspendBit(8);
  });
  // A listener that cannot be added is logged and the start goes on, but the route listener is
  // tried only after the first one succeeded.
  if (interruptionListener_ <= 0) {
    ZLOG_ERROR("ERROR INITIALIZING AUDIO SESSION!");
  } else {
    routeListener_ = session.addRouteChangeListener([](host::AudioRouteChangeReason reason) {
      ZLOG_DEBUG("audio route changed (reason %d)", static_cast<int>(reason));
    });
    if (routeListener_ <= 0) ZLOG_ERROR("ERROR ADDING AUDIO SESSION PROP LISTENER!");
  }
  midp::ClearAudioSuspendBit(1);
  PlayerIPhoneOpenAL::initAudio();

  ZLOG_INFO("start-up: 6 window");
  const host::uikit::Rect bounds = host::uikit::mainScreenBounds();
  // The frame is upright however the bounds are reported: 1024 by 768 becomes 768 wide and 1024
  // high. The window, the launch image and the GL view all use it.
  const host::uikit::Rect frame{bounds.x, bounds.y, std::min(bounds.width, bounds.height),
                                std::max(bounds.width, bounds.height)};
  ScreenLongSide = static_cast<int32_t>(frame.height);
  ScreenShortSide = static_cast<int32_t>(frame.width);
  // From system 8.3 on, the GL view becomes the root view controller's view; on older systems it
  // is added straight to the window. root stays null in the older case and is used only under this
  // flag.
  const bool mainInterface = host::uikit::systemVersionAtLeast("8.3");
  std::shared_ptr<RVController> root;
  if (!mainInterface) {
    window_ = std::make_shared<host::uikit::Window>(frame);
  } else {
    if (!window_) window_ = std::make_shared<host::uikit::Window>(frame);  // the main interface's
    root = std::make_shared<RVController>();
    window_->setRootViewController(root);
  }

  // Having no launch image is no error. The view pointer then stays null, which is why each later
  // use tests it.
  if (auto image = launchImage()) {
    launchImageView_ = std::make_shared<host::uikit::ImageView>(image, frame);
    launchImageView_->setName("LaunchImageView");
    launchImageView_->setContentMode(host::uikit::ContentMode::ScaleToFill);
    window_->addSubview(launchImageView_);
  }

  ZLOG_INFO("start-up: 7 GL view %dx%d", static_cast<int>(frame.width), static_cast<int>(frame.height));
  EAGLView* gl =
      EAGLView::initWithFrame(static_cast<int32_t>(frame.width), static_cast<int32_t>(frame.height));
  // Deleting null does nothing, so both failures can share this branch. No host view owns gl yet,
  // hence the delete by hand.
  if (!gl || !gl->getDisplay()) {
    // Nothing can be drawn without the view and its display peer: stop here rather than
    // give the game a null display.
    delete gl;
    ZLOG_ERROR("start-up: the OpenGL ES view could not be made; stopping");
    app.exitProcess(1);
    return false;
  }
  gl->layoutSubviews();
  // From here on the host view owns gl.
  eaglView_ = std::make_shared<EAGLViewHost>(frame, gl);
  if (mainInterface) {
    root->setView(eaglView_);
    window_->setRootViewController(root);
    // The order of the two calls matters: the launch image is sent back last and so ends up behind
    // the GL view. The other branch and willEnterForeground keep the same stacking.
    window_->sendSubviewToBack(eaglView_.get());
    if (launchImageView_) window_->sendSubviewToBack(launchImageView_.get());
  } else {
    window_->addSubview(eaglView_);
    window_->sendSubviewToBack(eaglView_.get());
    if (launchImageView_) window_->sendSubviewToBack(launchImageView_.get());
  }
  // Must come before StartRuntime, so that GetEAGLView already has a view to give when the MIDlet
  // starts.
  SetEAGLView(eaglView_);

  ZLOG_INFO("start-up: 8 runtime and MIDlet");
  StartRuntime(midp::RuntimeIPhone::getInstance(), app);

  ZLOG_INFO("start-up: 9 window visible");
  window_->makeKeyAndVisible();
  return true;
}

void RuntimeAppDelegate::StartRuntime(midp::Runtime* runtime, Application&) {
  AccelerometerIPhone::getInstance()->setFilterFactor(0.12f);
  runtime->startMIDlet(GameMIDlet::create(), DisplayIPhone::getInstance());
  auto* timer = new midp::Timer();
  // The first poll comes after 100 ms and the next ones every 100 ms.
  timer->schedule(new MediaPollTask(), 100, 100);
}

// Looks for the three words anywhere in the value, case-sensitively. "Badge,Sound" gives the badge
// and sound bits, and a value with none of them gives 0.
uint32_t RuntimeAppDelegate::notificationTypeMask(const std::string& value) {
  uint32_t mask = 0;
  if (value.find("Badge") != std::string::npos) mask |= host::uikit::kNotificationTypeBadge;
  if (value.find("Sound") != std::string::npos) mask |= host::uikit::kNotificationTypeSound;
  if (value.find("Alert") != std::string::npos) mask |= host::uikit::kNotificationTypeAlert;
  return mask;
}

void RuntimeAppDelegate::registerForNotifications(Application& app) {
  const auto value = host::infoPlistString("UIRemoteNotificationType");
  // Without the key in the Info.plist the app does not register at all.
  if (!value) return;
  const uint32_t mask = notificationTypeMask(*value);
  // From system 8.0 registration takes two steps: the settings are asked for here, and
  // didRegisterUserNotificationSettings then asks for the remote token. The older call does both
  // at once.
  if (host::uikit::systemVersionAtLeast("8.0") && app.respondsToRegisterUserNotificationSettings())
    app.registerUserNotificationSettings(mask);
  else
    app.registerForRemoteNotificationTypes(mask);
}

// ---- lifecycle

void RuntimeAppDelegate::didBecomeActive(Application&) {
  OnAppDidBecomeActive();
  AddStoreTransactionObserver();
  OnAppResume();
  // Undoes willResignActive. The bit is cleared before resumeAudio, so inactivity no longer holds
  // the audio back when it is told to resume.
  midp::ClearAudioSuspendBit(2);
  midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
  runtime->resumeAudio();
  runtime->resume();
  if (DisplayIPhone* display = DisplayIPhone::getInstance()) display->showNotify();
}

void RuntimeAppDelegate::willResignActive(Application&) {
  OnAppWillResignActive();
  midp::RuntimeIPhone::getInstance()->pause();
  midp::SetAudioSuspendBit(2);
  if (DisplayIPhone* display = DisplayIPhone::getInstance()) display->hideNotify();
}

void RuntimeAppDelegate::didEnterBackground(Application&) {
  appbridges::logTelemetryEvent(kEventBackground);
  OnAppDidEnterBackground();
  // The platform resigns the app before sending it to the background, so 2 and 4 are then both
  // set. On the way back willEnterForeground clears 4 and didBecomeActive clears 2, so neither
  // alone lifts the suspension.
  midp::SetAudioSuspendBit(4);
}

void RuntimeAppDelegate::willEnterForeground(Application&) {
  if (window_ && eaglView_) {
    window_->sendSubviewToBack(eaglView_.get());
    if (launchImageView_) window_->sendSubviewToBack(launchImageView_.get());
  }
  // The player may have freed or filled storage while the app was away; this check can take a
  // standing warning down or put one up.
  checkLowFreeSpace();
  appbridges::logTelemetryEvent(kEventForeground);
  // didBecomeActive calls this too, so one return from the background reaches it twice.
  OnAppResume();
  midp::ClearAudioSuspendBit(4);
  AddStoreTransactionObserver();
}

void RuntimeAppDelegate::willTerminate(Application&) {
  appbridges::logTelemetryEvent(kEventBackground);
  midp::RuntimeIPhone::getInstance()->destroyCurrent(true);
}

void RuntimeAppDelegate::didReceiveMemoryWarning(Application&) {
  ZLOG_INFO("- (void)applicationDidReceiveMemoryWarning:(UIApplication *)application");
  ZLOG_INFO("*** Low Memory Warning! ***");
}

// ---- notifications and URLs

void RuntimeAppDelegate::didRegisterUserNotificationSettings(Application& app, uint32_t) {
  app.registerForRemoteNotifications();
}

void RuntimeAppDelegate::didRegisterForRemoteNotifications(Application&, const std::vector<uint8_t>& token) {
  // The token is raw bytes, not text. Building the string from a range keeps zero bytes, and its
  // size carries the length.
  midp::RuntimeIPhone::getInstance()->storePushToken(std::string(token.begin(), token.end()));
  appbridges::registerPushToken();
}

// A missing badge gives 0, which clears the icon's number. A value that is neither number nor
// string, such as null or true, gives no result and leaves the number as it is.
std::optional<int> RuntimeAppDelegate::badgeFromPayload(const nlohmann::json& payload) {
  auto it = payload.find("badge");
  if (it == payload.end()) return 0;
  const nlohmann::json& v = *it;
  auto clampToInt = [](long double d) -> int {
    // Converting NaN or an out-of-range value to int is undefined in C++, so these cases are
    // settled before the cast. The cast drops the fraction: 3.9 becomes 3.
    if (std::isnan(static_cast<double>(d))) return 0;
    if (d >= static_cast<long double>(INT_MAX)) return INT_MAX;
    if (d <= static_cast<long double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(d);
  };
  if (v.is_number_integer() || v.is_number_unsigned() || v.is_number_float())
    return clampToInt(v.get<long double>());
  if (v.is_string()) {
    // The integer value of the text: leading spaces, a sign and digits; anything else 0.
    const std::string& s = v.get_ref<const std::string&>();
    size_t i = s.find_first_not_of(" \t\n");
    if (i == std::string::npos) return 0;
    bool negative = false;
    // The comparison reads the sign and the increment then steps past it. " -12abc" gives -12, and
    // a lone "-" gives 0.
    if (s[i] == '+' || s[i] == '-') negative = s[i++] == '-';
    long double value = 0;
    // The cap keeps a very long run of digits from growing without end, and 1e12 is still far
    // above INT_MAX, so the clamp gives the same result.
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
      value = std::min(value * 10 + (s[i] - '0'), 1e12L);
    return clampToInt(negative ? -value : value);
  }
  return std::nullopt;
}

void RuntimeAppDelegate::didReceiveRemoteNotification(Application& app, const nlohmann::json& payload) {
  // The payload is outside data: only its top-level "badge" is read.
  const auto types = host::infoPlistString("UIRemoteNotificationType");
  // The badge is touched only if the Info.plist asks for badges, the same key that
  // registerForNotifications reads.
  if (!types || types->find("Badge") == std::string::npos) return;
  if (!payload.is_object()) return;
  if (auto badge = badgeFromPayload(payload)) app.applicationIconBadgeNumber = *badge;
}

// The completion has to run even though no action is taken, as the platform waits for it.
void RuntimeAppDelegate::handleAction(Application&, const std::string&, const nlohmann::json&,
                                      const std::function<void()>& completion) {
  // "declineAction", "answerAction" and any other identifier lead to nothing.
  if (completion) completion();
}

std::string RuntimeAppDelegate::routedPath(const std::string& url) {
  const size_t at = url.find("://");
  if (url.empty() || at == std::string::npos) return {};
  return url.substr(at + 2);
}

// Answers true for every URL, including those without a path, which are dropped here.
bool RuntimeAppDelegate::handleOpenURL(Application&, const std::string& url) {
  const std::string path = routedPath(url);
  if (path.empty()) return true;
#ifndef NDEBUG
  // Debug builds only: a screen of the platform views for trying them in the program.
  if (path == "/debug/views") {
    host::uikit::presentViewsTestScreen();
    return true;
  }
  // Scripted runs reach the game scene's screens without the walk there: a camera
  // sequence's picture (/debug/sequence/KIND) or a building type's shop (/debug/shop/TYPE).
  if (platformapp::openDebugGameScreen(path)) return true;
#endif
  appbridges::routeUrlPath(path);
  return true;
}

// ---- storage guard

void RuntimeAppDelegate::checkLowFreeSpace() {
  const std::string documents = host::documentsDirectory();
  const host::uikit::FileSystemAttributes attrs = host::uikit::fileSystemAttributes(documents);
  if (!attrs.ok) {
    ZLOG_WARN("Error Obtaining System Memory Info: Domain = %s, Code = %ld", attrs.errorDomain.c_str(),
              static_cast<long>(attrs.errorCode));
    // An unknown amount is not a shortage: stopping the game on a failed query would end
    // every run on a device whose file system does not answer.
    ZLOG_WARN("free storage unknown; counted as enough");
    return;
  }
  ZLOG_INFO("Memory Capacity of %llu MiB with %llu MiB Free memory available.",
            static_cast<unsigned long long>(attrs.totalBytes >> 20),
            static_cast<unsigned long long>(attrs.freeBytes >> 20));
  // Too little space shows the warning unless one is already up; enough space takes a standing one
  // down. Exactly kLowFreeSpaceBytes free counts as enough.
  if (attrs.freeBytes < kLowFreeSpaceBytes) {
    if (!alertView_) showLowDiskSpaceAlert();
  } else if (alertView_) {
    // Moving the pointer out empties the member before the dismissal, while the local copy keeps
    // the alert alive until that call returns.
    std::shared_ptr<host::uikit::AlertView> alert = std::move(alertView_);
    alertView_.reset();
    // Index 1 is not the OK button. alertViewClickedButtonAtIndex acts only on 0, so taking the
    // warning down cannot end the game.
    alert->dismissWithClickedButtonIndex(1, false);
  }
}

namespace {
struct LowDiskSpaceRow {
  const char* language;
  const char* title;
  const char* message;
};
// The first row is the fallback.
constexpr LowDiskSpaceRow kLowDiskSpaceTexts[] = {
    {"en", "Warning",
     "Not enough memory to save your game. Please free space on your device. The application will exit."},
    {"fr", "Attention",
     "Mémoire insuffisante pour sauvegarder. Libère de l’espace sur ton appareil. Tu vas quitter "
     "l’application."},
    {"it", "Attenzione",
     "Non c'è abbastanza memoria libera per creare un salvataggio del gioco. Libera dello spazio sul tuo "
     "dispositivo. Uscirai dall'applicazione."},
    {"de", "Achtung",
     "Zu wenig Speicherplatz zum Speichern des Spiels. Bitte sorge für zusätzlichen Speicherplatz. Die "
     "Anwendung wird geschlossen."},
    {"es", "Aviso",
     "No hay memoria suficiente para guardar tu partida. Libera espacio en tu dispositivo. Saldrás de la "
     "aplicación."},
    {"ja", "注意",
     "ゲームを保存するための空き容量が不足しています。デバイスの空き容量を確保してください。アプリケーション"
     "を終了します。"},
    {"ko", "주의",
     "메모리가 부족하여 게임을 저장할 수 없습니다. 기기의 저장 공간을 확보해 주십시오. 응용프로그램을 "
     "종료합니다."},
    {"zh", "警告", "没有足够的内存来保存你的游戏。请从你的装置上释放更多内存。应用程序将会离开。"},
    {"pt", "Aviso",
     "Não há memória suficiente para salvar o jogo. Por favor, libere espaço no aparelho. O aplicativo se "
     "fechará."},
};
}  // namespace

std::pair<std::string, std::string> RuntimeAppDelegate::lowDiskSpaceTexts(const std::string& language) {
  // "zh-Hans" is the one tag mapped to a shorter code. Codes are compared whole, and one without a
  // row, or an empty one, gets the English text.
  const std::string lang = language == "zh-Hans" ? "zh" : language;
  for (const LowDiskSpaceRow& row : kLowDiskSpaceTexts)
    if (lang == row.language) return {row.title, row.message};
  return {kLowDiskSpaceTexts[0].title, kLowDiskSpaceTexts[0].message};
}

void RuntimeAppDelegate::showLowDiskSpaceAlert() {
  // The stored AppleLanguages list goes first and the system's preferred languages second. If
  // neither has an entry, the language stays empty and the text is English.
  std::string language;
  const nlohmann::json languages = host::UserDefaults::standard().objectForKey("AppleLanguages");
  if (languages.is_array() && !languages.empty() && languages[0].is_string())
    language = languages[0].get<std::string>();
  else if (auto preferred = host::preferredLanguages(); !preferred.empty())
    language = preferred.front();
  const auto [title, message] = lowDiskSpaceTexts(language);
  alertView_ = std::make_shared<host::uikit::AlertView>(title, message, this, "OK");
  // The click handler knows this alert by its tag, so the tag is set before the alert can be
  // tapped.
  alertView_->setTag(kLowDiskSpaceAlertTag);
  alertView_->show();
}

void RuntimeAppDelegate::alertViewClickedButtonAtIndex(host::uikit::AlertView& alert, int buttonIndex) {
  if (alert.tag() != kLowDiskSpaceAlertTag || buttonIndex != 0) return;
  // This may release the last reference to the alert, so alert must not be used below this line.
  alertView_.reset();
  ZLOG_INFO("low storage: the player confirmed; ending");
  // Ends with code 0, as the player agreed to it; the failed start-ups end with 1.
  if (Application* app = Application::shared()) app->exitProcess(0);
}
