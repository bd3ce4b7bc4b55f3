#pragma once
// The open store: its controller (configuration texts, the item screen, the loading and
// error messages, the 0.025 s screen timer and the flags of the visit) and its info (the
// catalogue lists the store callback receives and the state of every item, kept in the
// "itemState" archive across runs).
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/RunLoop.h"
#include "host/uikit/AlertView.h"
#include "host/uikit/View.h"
#include "StoreUI/MTXStoreViewController.h"

// Text of a UTF-16 file (a byte-order mark chooses the order; none: little-endian) as
// UTF-8; nullopt when it is not UTF-16 (odd length, unpaired surrogate).
std::optional<std::string> DecodeUtf16Text(const std::string& bytes);
// The table under keyName ("strings", "image_names") of a parsed configuration file: the
// first element of the value under the language in the first entry that has it, else
// the same under "en".
std::optional<nlohmann::json> StoreConfigTable(const nlohmann::json& root, const std::string& keyName,
                                               const std::string& language);

class MTXStoreInfo {
 public:
  // Whether the game still holds a delivered item (its pack loaded, or its unlock kept).
  // Set by the game's bridge; none: the stored states are trusted.
  using DeliveryCheck = std::function<bool(int sellId, bool downloadable)>;
  static void setDeliveryCheck(DeliveryCheck check);

  MTXStoreInfo();
  ~MTXStoreInfo();
  MTXStoreInfo(const MTXStoreInfo&) = delete;
  MTXStoreInfo& operator=(const MTXStoreInfo&) = delete;

  // The keyed form of every field (class "MTXStoreInfo", keys named as the fields).
  nlohmann::json encode() const;
  // A store info read back from its keyed form; nullptr when the form is not one. Fields
  // missing or of the wrong kind keep their starting values; the ticker list keeps only
  // tickers (a subclass's entry becomes a plain ticker) and the banner only a banner.
  // Decoded and copied store infos are snapshots: they neither read nor write the
  // "itemState" archive, which stays the store's own info's.
  static std::unique_ptr<MTXStoreInfo> decode(const nlohmann::json& coded);
  std::unique_ptr<MTXStoreInfo> copy() const;

  int findItemIndex(int sellId) const;
  int getItemStatus(int sellId);
  void updateItemStatus(int sellId, int state);
  std::vector<std::string> getDownloadedItemsList() const;
  bool launchURL(const std::string& url);
  void SaveStatusData();
  void LoadStatusData();
  // Reads the item states (entry 0) and versions (entry 1) of an unarchived "itemState"
  // into the maps; false (and both kept) for anything that is not such an array.
  static bool readStatusArchive(const nlohmann::json& data, std::map<std::string, std::string>& states,
                                std::map<std::string, std::string>& versions);

  std::map<std::string, std::string> mtxItemState;    // sell id -> state
  std::map<std::string, std::string> mtxItemVersion;  // sell id -> version
  nlohmann::json mtxItemsList = nlohmann::json::array();
  nlohmann::json mtxCatsList = nlohmann::json::array();
  nlohmann::json mtxThumbsList = nlohmann::json::array();
  nlohmann::json mtxTickerList = nlohmann::json::array();
  nlohmann::json mtxBanner;
  std::string m_LangCode = "en";
  std::string m_CurrCat = "New";
  std::vector<std::string> m_VisitedCats;

 private:
  struct Snapshot {};
  explicit MTXStoreInfo(Snapshot) : keepsArchive_(false) {}
  const nlohmann::json* listedItem(int sellId) const;
  bool keepsArchive_ = true;
};

class MTXStoreController : public std::enable_shared_from_this<MTXStoreController> {
 public:
  MTXStoreController();
  ~MTXStoreController();

  // Shows the window and starts the first load; a second call on an open store does
  // nothing (one screen timer per visit).
  void Enter();
  void startAnimation();
  void Run();
  // Ends the visit: the status-bar orientation comes back and the timer stops at once.
  void stopTimer();
  bool timerRunning() const { return timer_ && timer_->isValid(); }
  bool loadJSONFiles();
  // The table under key ("strings", "image_names") of a UTF-16 JSON file, in the store
  // language, else in "en".
  std::optional<nlohmann::json> getFileContents(const std::string& path, const std::string& keyName) const;
  void showError(int code, bool reload);
  // The error table's text for a code, in the store language.
  std::optional<std::string> errorText(int code) const;
  void startLoading(int kind);
  void stopLoading();
  std::optional<std::string> getString(const std::string& key) const;
  std::optional<std::string> getImageName(const std::string& key) const;
  const std::optional<std::string>& getHelpText() const { return helpText; }
  void enterBackground();
  void enterForeground();
  // Takes the window off the screen and gives the key back to the window that had it, so
  // that nothing draws or touches the store's window once it is released.
  void leaveScreen();
  void pauseApp() {}
  void resumeApp() {}

  std::shared_ptr<host::uikit::Window> window;
  std::shared_ptr<MTXStoreViewController> storeView;
  bool m_bExitFromStore = false;
  bool m_bMGLaunchedInternal = false;
  int loadingState = -1;
  bool showingError = false;
  bool m_bLoadStoreFirstTime = false;
  bool m_bLowVersionError = false;
  bool m_bLowVersionMessage = false;
  std::optional<std::string> helpText;
  nlohmann::json errorMessages;
  nlohmann::json strings;
  nlohmann::json imageNames;
  std::string context;
  bool m_bAppPaused = false;
  int m_currRequestId = -1;
  bool m_ForceStopLoading = false;
  std::vector<std::string> m_ExcludedItems;
  int prevOrientation = 1;
  int m_InitialHighlightRow = 0;
  nlohmann::json mRestoredData;

 private:
  host::TimerRef timer_;
  bool entered_ = false;
  std::weak_ptr<host::uikit::View> previousKeyWindow_;
};
