#pragma once
// The more-games gallery: the entry functions the online core calls to open, refresh,
// pause and close it; VXGController, which owns the gallery's window and screen, builds
// the page address and reads the gallery's texts; the one-time guest login; the image
// download queue; and the offline copy of the last page ("cachedPage" in Caches).
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace host {
class Timer;
}
namespace host::net {
class UrlConnection;
}
namespace host::uikit {
class Window;
}

class VXGViewController;

// The listener id under which the gallery hears the tracking flush it forces.
inline constexpr int kVXGListenerId = 3;
inline constexpr int kVXGExitEvent = 34;

class VXGController : public std::enable_shared_from_this<VXGController> {
 public:
  VXGController();
  ~VXGController();

  std::shared_ptr<host::uikit::Window> window;
  std::shared_ptr<VXGViewController> vxgView;
  nlohmann::json strings;  // the text table; null when none was read
  int mHardwareID = 0;
  int mProductID = 0;
  int mApplicationSellID = 0;
  std::string mLangCode;
  std::string mApplicationVersion;
  std::string mContext;
  std::optional<std::string> mTargetURL;
  bool exitedVXG = false;
  int mClientType = 0;  // 1 on a tablet
  int mGameId = 0;
  bool openingBrowser = false;
  bool alertPresent = false;
  int prevOrientation = 1;

  void enterVXG();
  void refreshView();
  void refreshViewAgain() { refreshView(); }
  void exitVXG();
  static std::string serverAddress();
  // Builds the page address for the category and shows it.
  void loadWeb(const std::string& category);
  void loadJSONFiles();
  std::optional<nlohmann::json> getFileContents(const std::string& path, const std::string& keyName) const;
  std::optional<std::string> getString(const std::string& key) const;
  void onPostEventsDone();
  std::string getNetworkConnectionType() const;
  void logServer(int type, int keyType1, const std::string& value1, int keyType2, const std::string& value2);
  // The address the last loadWeb built.
  const std::string& lastPageAddress() const { return lastPageAddress_; }

 private:
  std::string lastPageAddress_;
};

class VXGLogin {
 public:
  ~VXGLogin();
  void sendLoginRequest(int gameId);
  static void saveLoginFlag();
  static bool loadLoginFlag();
  // The en0 hardware address as "%02X-..."; "" when none.
  static std::string macAddress();
  bool inFlight() const { return connection_ != nullptr; }

 private:
  std::string receivedData;
  std::shared_ptr<host::net::UrlConnection> connection_;
};

class VXGImageLoader {
 public:
  ~VXGImageLoader();
  void addImage(const std::string& address, const std::string& fileName);
  void run();
  bool downloadImage();
  bool imgLoadingFinished() const { return imgLoadingFinished_; }
  void setImgLoadingFinished(bool finished) { imgLoadingFinished_ = finished; }
  int attempts() const { return noOfAttempts; }
  size_t queued() const { return cachedImagesList.size(); }

 private:
  void finished(int status);
  void failed();
  std::vector<std::pair<std::string, std::string>> cachedImagesList;  // file name, address
  std::shared_ptr<host::Timer> cacheTimer;
  std::string fileName, prevFileName, imgURL;
  bool exitLoader = false;
  bool requestStarted = false;
  std::string loadedData;
  int noOfAttempts = 0;
  bool imgLoadingFinished_ = false;
  std::shared_ptr<host::net::UrlConnection> connection_;
};

// Loads the gallery's archived page ("cachedPage" in Caches); an unreadable one is dropped.
void VXGLoadCachedPage();
const std::optional<std::string>& VXGCachedPage();
void VXGDropCachedPage();

// The gallery's event callback (event, request id, data).
using VXGClientCallback = std::function<void(int event, int requestId, const nlohmann::json& data)>;
bool VXGSetClientCallback(VXGClientCallback callback);
const VXGClientCallback& VXGGetClientCallback();
// Whether the gallery is open (set by its entry, cleared when it closes).
bool IsGalleryOpen();
void SetGalleryOpen(bool open);
// The gallery's guest login for its id, once per installation.
void VXGStartLogin(int galleryId);
void VXGReleaseLogin();
VXGLogin* VXGCurrentLogin();
// Fresh ids for the open gallery: the page is loaded again.
void VXGReenterWithIds(int hwId, int productId, int sellId, const std::string& appVersion, int galleryId);
// Opens the gallery for the request id with the game's ids and the context text ("menu",
// "store"); it reports leaving with event 34 under that id.
bool VXGEnter(int requestId, int hwId, int productId, int sellId, const std::string& language,
              const std::string& appVersion, int galleryId, const std::string& context);
// Closes the open gallery; false when none is open.
bool VXGExit();
// Listener 3: the forced tracking flush ended (events 1 and 2).
void VXGPostEventsCallback(int event, int requestId, const nlohmann::json& data);
VXGController* VXGCurrentController();
VXGImageLoader* VXGCurrentImageLoader();
// The life-cycle hooks: pause and resume do nothing; the window comes back when the
// application becomes active; the page is saved on going to the background, and saved and
// released at shut-down.
void VXGPauseApp();
void VXGResumeApp();
void VXGShowWindow();
void VXGEnterBackground();
void VXGShutdown();
// Writes the cached page once the image loader says its page is rewritten.
void VXGSaveCachedPage(bool release = false);
void VXGArchiveCachedPage();
// The screen's rewritten page: it becomes the cached page, and the loader's page is done.
void VXGSetCachedPage(const std::string& page);

// A page image saved in the background under Caches/images/<name>: only a 2xx answer with
// a body, written to a temporary file and renamed. Nothing happens unless the address
// holds "http" and no file of that name exists.
void VXGSaveImage(const std::string& address, const std::string& name);
// Image saves still under way (tests wait for none).
size_t VXGPendingImageSaves();
std::string VXGImagesDirectory();

// The entry calls in order (the core's tests check which hooks ran).
struct VXGCall {
  std::string name;
  std::vector<std::string> args;
};
const std::vector<VXGCall>& VXGCalls();
void ResetVXGForTesting();
