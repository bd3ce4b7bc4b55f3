/*
 * Runs the web gallery: VXGEnter builds a controller with its own window, the controller loads its
 * texts and gives its view the page address, and VXGExit takes it down and tells the client. The
 * controller, the guest login, the image queue and the kept page hang off one shared state that
 * the free functions reach. Objects that may be released from inside their own callbacks are
 * handed to the main run loop and die a turn later. The page is archived only while the image
 * queue reports its pictures as loaded.
 */
#include "StoreUI/VXGController.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/CoreIdentity.h"
#include "App/LogServer.h"
#include "App/ServerSwitches.h"
#include "App/ServerURLs.h"
#include "StoreUI/MTXStoreController.h"
#include "StoreUI/VXGPage.h"
#include "StoreUI/VXGViewController.h"
#include "host/device/Device.h"
#include "host/device/DeviceNetwork.h"
#include "host/device/Reachability.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/KeyedArchive.h"
#include "host/foundation/Log.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/RunLoop.h"
#include "host/net/UrlConnection.h"
#include "host/uikit/Application.h"
#include "host/uikit/View.h"

namespace {

struct VXGState {
  VXGClientCallback callback;
  std::shared_ptr<VXGController> controller;
  std::unique_ptr<VXGLogin> login;
  std::unique_ptr<VXGImageLoader> loader;
  std::optional<std::string> cachedPage;
  bool open = false;
  int requestId = 0;
  std::vector<VXGCall> calls;
};
VXGState& vxgState() {
  static VXGState state;
  return state;
}

// Image saves in flight, by connection (they end on the main run loop).
std::vector<std::shared_ptr<host::net::UrlConnection>>& vxgImageSaves() {
  static std::vector<std::shared_ptr<host::net::UrlConnection>> saves;
  return saves;
}

void vxgRecord(const char* name, std::vector<std::string> args = {}) {
  vxgState().calls.push_back({name, std::move(args)});
}

std::string vxgDeviceId() {
  const std::string id = GetQZDeviceId();
  return id.empty() ? std::string("0") : id;
}

// Writes bytes as Caches/images/<name> when the answer was a 2xx with a body: an error
// page or an empty answer must never become the picture the offline copy shows.
bool vxgStoreImage(const std::string& name, int status, const std::string& bytes) {
  if (status < 200 || status >= 300 || bytes.empty()) {
    ZLOG_WARN("gallery: image %s not saved (status %d, %zu bytes)", name.c_str(), status, bytes.size());
    return false;
  }
  const std::string dir = VXGImagesDirectory();
  if (!host::createPrivateDirectories(dir)) return false;
  return host::writeFileReplacing(host::joinPath(dir, name), bytes);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The controller.

VXGController::VXGController() {
  auto* app = host::uikit::Application::shared();
  prevOrientation = app ? app->statusBarOrientation() : 1;
  // 1 on a tablet, 0 on anything else. The value picks the settings list ("_ipad" or "_iphone"),
  // and only 0 sends the category and puts the status bar orientation back on exit.
  mClientType = host::deviceIdiom() == host::DeviceIdiom::Tablet ? 1 : 0;
  vxgView = std::make_shared<VXGViewController>();
  window = std::make_shared<host::uikit::Window>(host::uikit::mainScreenBounds());
  window->setName("VXGWindow");
  window->setBackgroundColor(0xFFFFFFFF);
}

VXGController::~VXGController() {
  if (window) window->setRootViewController(nullptr);
}

// The controller must be owned by a shared_ptr, as VXGEnter makes it: shared_from_this throws on
// one that is not. VXGReenterWithIds runs this again on a live controller, so each step has to
// stand being repeated; the texts are loaded before the view is set up.
void VXGController::enterVXG() {
  loadJSONFiles();
  vxgView->initVXGView(shared_from_this());
  refreshView();
  logServer(30001, 4, mContext, 0, "");
}

void VXGController::refreshView() {
  if (!window || !vxgView) return;
  if (vxgView->view()) vxgView->view()->removeFromSuperview();
  window->setRootViewController(vxgView);
  vxgView->placeInWindow();
  window->makeKeyAndVisible();
}

void VXGController::exitVXG() {
  exitedVXG = true;
  if (vxgView) {
    vxgView->saveCachedPage();
    if (vxgView->view()) vxgView->view()->removeFromSuperview();
  }
  if (mClientType == 0)
    if (auto* app = host::uikit::Application::shared()) app->setStatusBarOrientation(prevOrientation, false);
}

std::string VXGController::serverAddress() {
  std::string base = GetVXGServerURL();
  // The directory gives module addresses with a trailing slash; the page paths add one.
  while (!base.empty() && base.back() == '/') base.pop_back();
  return base;
}

void VXGController::loadWeb(const std::string& category) {
  VXGPageRequest r;
  r.baseUrl = serverAddress();
  r.gameId = mGameId;
  r.language = mLangCode;
  r.country = host::localeCountryCode();
  r.deviceId = vxgDeviceId();
  r.sellId = mApplicationSellID;
  r.width = VXGLayoutValues().galleryWidth;
  r.height = VXGLayoutValues().galleryHeight;
  r.hardwareId = mHardwareID;
  if (mClientType == 0) r.category = category;
  lastPageAddress_ = VXGPageAddress(r);
  ZLOG_INFO("VXG: Load Web: URL: %s", host::net::loggableUrl(lastPageAddress_).c_str());
  if (vxgView) vxgView->displayWebView(lastPageAddress_);
}

void VXGController::loadJSONFiles() {
  const std::string listName = std::string("/vxgconfig") + (mClientType == 1 ? "_ipad" : "_iphone") + ".plist";
  const auto config = host::readPropertyListFile(host::joinPath(host::bundleDirectory(), listName.substr(1)));
  if (!config || !config->is_object() || config->empty())
    ZLOG_WARN("Error!!!!!!Default asset settings file not found: \"%s\".", listName.c_str());
  std::string stringsFile;
  if (config && config->is_object() && config->contains("StringsFile") && (*config)["StringsFile"].is_string())
    stringsFile = (*config)["StringsFile"].get<std::string>();
  const std::string path = host::joinPath(host::bundleDirectory(), stringsFile);
  // An empty file name would leave the path pointing at the bundle directory itself, so nothing is
  // read then. A failure here ends with `strings` as a null value, for which getString returns
  // nothing.
  auto table = stringsFile.empty() ? std::nullopt : getFileContents(path, "strings");
  strings = table ? *table : nlohmann::json();
  if (!table) ZLOG_WARN("Error!!!!!!Error messages file or targeted language not found: %s", path.c_str());
}

std::optional<nlohmann::json> VXGController::getFileContents(const std::string& path, const std::string&) const {
  const auto bytes = host::readWholeFile(path);
  if (!bytes) return std::nullopt;
  return VXGTextTable(*bytes, mLangCode);
}

std::optional<std::string> VXGController::getString(const std::string& key) const {
  if (!strings.is_object() || !strings.contains(key) || !strings[key].is_string()) return std::nullopt;
  return strings[key].get<std::string>();
}

void VXGController::onPostEventsDone() {
  if (vxgView) vxgView->openTargetURL();
}

std::string VXGController::getNetworkConnectionType() const {
  const auto flags = host::device::reachabilityFlagsForDefaultRoute();
  if (!flags) ZLOG_WARN("Error. Could not recover network reachability flags");
  return VXGNetworkTypeFromFlags(flags);
}

void VXGController::logServer(int type, int keyType1, const std::string& value1, int keyType2,
                              const std::string& value2) {
  LogServer(type, keyType1, value1, keyType2, value2, host::nowWallMs());
}

// ---------------------------------------------------------------------------------------
// The guest login.

VXGLogin::~VXGLogin() {
  if (connection_) connection_->cancel();
}

// Ends in VXGReleaseLogin on each path: at once when the flag is saved or no connection starts,
// otherwise from onFinish or onFail. The handlers hold a bare `this`; that works because the
// destructor cancels the connection and the release waits for the next turn.
void VXGLogin::sendLoginRequest(int gameId) {
  if (loadLoginFlag()) {
    VXGReleaseLogin();  // done once per installation
    return;
  }
  const std::string url = VXGController::serverAddress() + "/frimbo-rest/auth/login";
  // The hardware-address switch counts as on until the server sent it.
  const std::string password = IsSendMacAddressOn() ? GetMACAddress(true) : std::string();
  host::net::UrlRequest request;
  request.url = url;
  request.method = "POST";
  request.body = VXGLoginBody(vxgDeviceId(), password, gameId);
  request.timeout = std::chrono::seconds(120);
  request.headers.push_back({"Content-Type", "application/x-www-form-urlencoded"});
  QRLNLog("VXGLogin: URL: " + url);
  // The body is built a second time for the log with "<cut>" for the password, so the hardware
  // address does not end up there; an empty password stays visibly empty.
  QRLNLog("VXGLogin: Post Data: " + VXGLoginBody(vxgDeviceId(), password.empty() ? "" : "<cut>", gameId));
  host::net::UrlConnection::Handlers handlers;
  handlers.onResponse = [this](int status, const std::string&) {
    QRLNLog("VXGLogin: Http Response Code: " + std::to_string(status));
    // Only a 200 saves the flag here, as soon as the status arrives and before the body. Another
    // answer leaves it alone, and a later VXGStartLogin that finds no flag posts again.
    if (status == 200) saveLoginFlag();
    receivedData.clear();
  };
  handlers.onData = [this](const std::string& chunk) { receivedData += chunk; };
  handlers.onFinish = [this] {
    QRLNLog("VXGLogin: Done Connection: " + receivedData);
    VXGReleaseLogin();
  };
  handlers.onFail = [](const host::net::UrlError& error) {
    QRLNLog("VXGLogin: Connection Fail -- " + error.description);
    VXGReleaseLogin();
  };
  connection_ = host::net::UrlConnection::start(request, std::move(handlers));
  if (!connection_) VXGReleaseLogin();
}

void VXGLogin::saveLoginFlag() { SaveDataForKey("loggedIn", "NSString", "1", true, false); }

bool VXGLogin::loadLoginFlag() {
  const auto bytes = host::readWholeFile(PathForKey("loggedIn", true));
  return bytes && !bytes->empty();
}

std::string VXGLogin::macAddress() {
  const auto address = host::device::hardwareAddress("en0");
  if (!address) return std::string();
  // Six bytes as two hex digits each, five dashes and the closing zero: 12 + 5 + 1 = 18.
  char text[18];
  std::snprintf(text, sizeof text, "%02X-%02X-%02X-%02X-%02X-%02X", (*address)[0], (*address)[1], (*address)[2],
                (*address)[3], (*address)[4], (*address)[5]);
  return text;
}

// ---------------------------------------------------------------------------------------
// The image queue.

VXGImageLoader::~VXGImageLoader() {
  exitLoader = true;
  if (cacheTimer) cacheTimer->invalidate();
  if (connection_) connection_->cancel();
}

// Queues an image by name: a name already waiting only gets the new address, so a file is not
// queued twice. Clearing the finished mark here is what keeps VXGSaveCachedPage from archiving a
// page whose pictures are still on their way. The first call starts the 50 ms timer that drives
// run().
void VXGImageLoader::addImage(const std::string& address, const std::string& name) {
  if (!cacheTimer)
    cacheTimer = host::RunLoop::main().scheduleTimer(std::chrono::milliseconds(50), true,
                                                     [this](host::Timer&) { run(); });
  imgLoadingFinished_ = false;
  for (auto& entry : cachedImagesList)
    if (entry.first == name) {
      entry.second = address;
      return;
    }
  cachedImagesList.push_back({name, address});
}

// One tick of the queue, with one download at a time. The front entry stays in the list while it
// loads, and finished() or the last failed() takes it out, so the list is empty only when nothing
// is left to fetch; the next tick then sets the finished mark.
void VXGImageLoader::run() {
  if (!requestStarted) {
    if (!cachedImagesList.empty()) {
      // A name still here means the last attempt failed and was not given up; failed() compares
      // the two names to tell a repeat from a first failure.
      if (!fileName.empty()) prevFileName = fileName;
      fileName = cachedImagesList.front().first;
      imgURL = cachedImagesList.front().second;
      downloadImage();
    } else {
      imgLoadingFinished_ = true;
    }
  }
  if (exitLoader && cacheTimer) {
    cacheTimer->invalidate();
    cacheTimer.reset();
  }
}

bool VXGImageLoader::downloadImage() {
  host::net::UrlRequest request;
  request.url = imgURL;
  request.timeout = std::chrono::seconds(120);
  auto status = std::make_shared<int>(0);
  host::net::UrlConnection::Handlers handlers;
  handlers.onResponse = [this, status](int code, const std::string&) {
    *status = code;
    loadedData.clear();
  };
  handlers.onData = [this](const std::string& chunk) { loadedData += chunk; };
  handlers.onFinish = [this, status] { finished(*status); };
  handlers.onFail = [this](const host::net::UrlError&) { failed(); };
  requestStarted = true;
  loadedData.clear();
  connection_ = host::net::UrlConnection::start(request, std::move(handlers));
  if (!connection_) {
    failed();
    return false;
  }
  return true;
}

namespace {
// A connection is let go on the next turn: its own callback is still running.
void vxgRetire(std::shared_ptr<host::net::UrlConnection> connection) {
  if (connection) host::RunLoop::main().performOnMain([connection] {});
}
}  // namespace

// The entry leaves the queue whatever the status: a 404 is neither stored nor tried again, and
// only a broken connection goes through failed() and its retries. Clearing both names lets the
// next image start with a fresh failure count.
void VXGImageLoader::finished(int status) {
  vxgRetire(std::move(connection_));
  vxgStoreImage(fileName, status, loadedData);
  for (auto it = cachedImagesList.begin(); it != cachedImagesList.end(); ++it)
    if (it->first == fileName) {
      cachedImagesList.erase(it);
      break;
    }
  fileName.clear();
  prevFileName.clear();
  requestStarted = false;
}

// A failed image stays at the front and is tried again on a later tick. The first failure sets
// noOfAttempts to 0, the second to fourth raise it to 1, 2 and 3, and the fifth finds 3 and drops
// the entry, so one dead address cannot hold up the rest for good.
void VXGImageLoader::failed() {
  vxgRetire(std::move(connection_));
  if (!prevFileName.empty() && prevFileName == fileName) {
    // The same image failed on its previous attempt too: at the fifth failure it goes.
    if (noOfAttempts >= 3) {
      for (auto it = cachedImagesList.begin(); it != cachedImagesList.end(); ++it)
        if (it->first == fileName) {
          cachedImagesList.erase(it);
          break;
        }
      fileName.clear();
      prevFileName.clear();
    }
    ++noOfAttempts;
  } else {
    noOfAttempts = 0;
  }
  requestStarted = false;
}

// ---------------------------------------------------------------------------------------
// The cached page.

void VXGLoadCachedPage() {
  // Cleared first, so a missing, empty or unreadable archive leaves no page rather than an earlier
  // one.
  vxgState().cachedPage.reset();
  const auto bytes = host::readWholeFile(PathForKey("cachedPage", false));
  if (!bytes || bytes->empty()) return;
  const auto archived = host::unarchiveData(*bytes);
  if (!archived || !archived->root.is_string()) {
    ZLOG_WARN("Exception unarchiving 'cachedPage'!");
    return;
  }
  vxgState().cachedPage = archived->root.get<std::string>();
}

const std::optional<std::string>& VXGCachedPage() { return vxgState().cachedPage; }
void VXGDropCachedPage() { vxgState().cachedPage.reset(); }

void VXGSetCachedPage(const std::string& page) {
  vxgState().cachedPage = page;
  if (!vxgState().loader) vxgState().loader = std::make_unique<VXGImageLoader>();
  // A page without queued pictures counts as complete. addImage takes the mark back, so the
  // pictures of this page have to be queued after this call, not before it.
  vxgState().loader->setImgLoadingFinished(true);
}

void VXGArchiveCachedPage() {
  if (vxgState().cachedPage) SaveDataForKey("cachedPage", "NSString", *vxgState().cachedPage, false, true);
  if (vxgState().login) VXGLogin::saveLoginFlag();
}

// Called with false on the way to the background, where the page stays in memory, and with true at
// shutdown. The copy in memory is dropped only after it was archived, and without a loader a page
// counts as incomplete.
void VXGSaveCachedPage(bool release) {
  VXGState& s = vxgState();
  // Only the more-games gallery's page is kept here (never the player's game): a run that
  // never opened the gallery has none, which is nothing to report.
  if (s.loader && s.loader->imgLoadingFinished() && s.cachedPage) {
    VXGArchiveCachedPage();
    if (release) s.cachedPage.reset();
    ZLOG_INFO("gallery: the more-games page was kept for the next start");
  } else if (s.cachedPage) {
    ZLOG_INFO("gallery: the more-games page is not kept: its pictures are still loading");
  } else {
    ZLOG_DEBUG("gallery: no more-games page to keep");
  }
}

// ---------------------------------------------------------------------------------------
// Page images.

std::string VXGImagesDirectory() { return host::joinPath(host::cachesDirectory(), "images"); }

// Fetches one image outside the queue: at once, beside other saves and without a retry. A file
// already under that name is kept and ends the call; if the check itself fails, exists returns
// false and the image is fetched.
void VXGSaveImage(const std::string& address, const std::string& name) {
  if (address.find("http") == std::string::npos) return;
  std::error_code ec;
  if (std::filesystem::exists(host::joinPath(VXGImagesDirectory(), name), ec)) return;
  host::net::UrlRequest request;
  request.url = VXGUnquotedAddress(address);
  request.timeout = std::chrono::seconds(120);
  auto status = std::make_shared<int>(0);
  auto body = std::make_shared<std::string>();
  // The handlers are made before the connection exists, so they find it through this holder,
  // filled after the start. It is weak so that the handlers do not keep their own connection
  // alive.
  auto self = std::make_shared<std::weak_ptr<host::net::UrlConnection>>();
  auto done = [self] {
    auto& saves = vxgImageSaves();
    auto connection = self->lock();
    saves.erase(std::remove(saves.begin(), saves.end(), connection), saves.end());
    vxgRetire(std::move(connection));
  };
  host::net::UrlConnection::Handlers handlers;
  handlers.onResponse = [status](int code, const std::string&) { *status = code; };
  handlers.onData = [body](const std::string& chunk) { *body += chunk; };
  handlers.onFinish = [status, body, name, done] {
    vxgStoreImage(name, *status, *body);
    done();
  };
  handlers.onFail = [name, done](const host::net::UrlError& error) {
    ZLOG_WARN("gallery: image %s not fetched: %s", name.c_str(), error.description.c_str());
    done();
  };
  auto connection = host::net::UrlConnection::start(request, std::move(handlers));
  if (!connection) return;
  *self = connection;
  vxgImageSaves().push_back(connection);
}

size_t VXGPendingImageSaves() { return vxgImageSaves().size(); }

// ---------------------------------------------------------------------------------------
// Entry functions.

bool VXGSetClientCallback(VXGClientCallback callback) {
  vxgState().callback = std::move(callback);
  return true;
}
const VXGClientCallback& VXGGetClientCallback() { return vxgState().callback; }
bool IsGalleryOpen() { return vxgState().open; }
void SetGalleryOpen(bool open) { vxgState().open = open; }
VXGController* VXGCurrentController() { return vxgState().controller.get(); }
VXGImageLoader* VXGCurrentImageLoader() { return vxgState().loader.get(); }
VXGLogin* VXGCurrentLogin() { return vxgState().login.get(); }

void VXGStartLogin(int galleryId) {
  vxgRecord("VXGStartLogin", {std::to_string(galleryId)});
  // A login in flight is replaced: its callbacks go with it.
  vxgState().login = std::make_unique<VXGLogin>();
  // The login has to be in the shared state before this call: when the flag is already saved or no
  // connection starts, sendLoginRequest goes straight to VXGReleaseLogin, which finds the object
  // only there.
  vxgState().login->sendLoginRequest(galleryId);
}

void VXGReleaseLogin() {
  // Released on the next turn: this is called from the login's own callbacks.
  if (!vxgState().login) return;
  // The slot is empty from here on, so VXGCurrentLogin returns null and a second call does nothing
  // while the old object waits for its turn.
  std::shared_ptr<VXGLogin> gone(vxgState().login.release());
  host::RunLoop::main().performOnMain([gone] {});
}

// Reuses the open gallery's controller with new ids. The language, the context, the request id and
// the recorded orientation stay as they were; with no gallery open only the call is recorded.
void VXGReenterWithIds(int hwId, int productId, int sellId, const std::string& appVersion, int galleryId) {
  vxgRecord("VXGReenterWithIds", {std::to_string(hwId), std::to_string(productId), std::to_string(sellId),
                                  appVersion, std::to_string(galleryId)});
  VXGController* c = VXGCurrentController();
  if (!c) return;
  c->mHardwareID = hwId;
  c->mProductID = productId;
  c->mApplicationSellID = sellId;
  c->mApplicationVersion = appVersion;
  c->mGameId = galleryId;
  c->enterVXG();
}

bool VXGEnter(int requestId, int hwId, int productId, int sellId, const std::string& language,
              const std::string& appVersion, int galleryId, const std::string& context) {
  vxgRecord("VXGEnter", {std::to_string(requestId), std::to_string(hwId), std::to_string(productId),
                         std::to_string(sellId), language, appVersion, std::to_string(galleryId), context});
  VXGState& s = vxgState();
  s.open = true;
  RegisterEventListener(VXGPostEventsCallback, kVXGListenerId);
  if (!s.loader) s.loader = std::make_unique<VXGImageLoader>();
  // A gallery still open gives the game its orientation back first: the new one records the
  // game's, not the upright one the open gallery set.
  if (s.controller) s.controller->exitVXG();
  auto controller = std::make_shared<VXGController>();
  controller->mHardwareID = hwId;
  controller->mProductID = productId;
  controller->mGameId = galleryId;
  controller->mApplicationSellID = sellId;
  controller->mLangCode = language;
  controller->mApplicationVersion = appVersion;
  controller->mContext = context;
  s.requestId = requestId;
  s.controller = controller;
  controller->enterVXG();
  return true;
}

bool VXGExit() {
  vxgRecord("VXGExit");
  VXGState& s = vxgState();
  s.open = false;
  UnregisterEventListener(kVXGListenerId);
  if (!s.controller) return false;
  // Moved out first, so VXGCurrentController is null during the rest, and a nested VXGExit returns
  // false without running the exit or the client callback twice.
  std::shared_ptr<VXGController> controller = std::move(s.controller);
  controller->exitVXG();
  if (controller->window) {
    controller->window->setRootViewController(nullptr);
    // The window goes with the controller; hidden now, it gives the screen (the key window)
    // back to the game's at once.
    controller->window->setHidden(true);
  }
  // The screen calls this from its own button and web callbacks: the controller goes once
  // they have returned.
  host::RunLoop::main().performOnMain([controller] {});
  // Comes last, when the state no longer holds a gallery: if the client opens the next one from
  // inside this call, nothing here tears it down again.
  if (s.callback) s.callback(kVXGExitEvent, s.requestId, nlohmann::json());
  return true;
}

void VXGPostEventsCallback(int event, int, const nlohmann::json&) {
  if (event != 1 && event != 2) return;
  if (VXGController* c = VXGCurrentController()) c->onPostEventsDone();
}

void VXGPauseApp() { vxgRecord("VXGPauseApp"); }
void VXGResumeApp() { vxgRecord("VXGResumeApp"); }

void VXGShowWindow() {
  vxgRecord("VXGShowWindow");
  if (VXGController* c = VXGCurrentController(); c && c->window) c->window->makeKeyAndVisible();
}

void VXGEnterBackground() {
  vxgRecord("VXGEnterBackground");
  VXGSaveCachedPage(false);
}

void VXGShutdown() {
  vxgRecord("VXGShutdown");
  // Must come before the loader goes: the save reads the loader's finished mark, and without a
  // loader the page would not be kept.
  VXGSaveCachedPage(true);
  vxgState().loader.reset();
}

const std::vector<VXGCall>& VXGCalls() { return vxgState().calls; }

void ResetVXGForTesting() {
  VXGState& s = vxgState();
  if (s.controller && s.controller->window) s.controller->window->setRootViewController(nullptr);
  // A fresh state also destroys the login and the loader, whose destructors cancel their
  // connections. The image saves live outside the state, so they are cancelled separately below.
  s = VXGState();
  for (auto& c : vxgImageSaves()) c->cancel();
  vxgImageSaves().clear();
}
