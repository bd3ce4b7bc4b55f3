/*
 * Keeps the store's data and drives the store screen from entry to exit. MTXStoreInfo holds the
 * server's lists plus a state and a version for each item, both keyed by the item id as text and
 * saved under "itemState". MTXStoreController loads the texts, puts up its window, asks for the
 * new items and updates the view on a repeating timer. Setting m_bExitFromStore ends the timer
 * after the current update. Destroying the controller hides the window and gives the key window
 * back. The texts must be loaded before the view's dialog is set up.
 */
#include "StoreUI/MTXStoreController.h"

#include "App/CoreData.h"
#include "App/CoreEvents.h"
#include "App/HandleLaunchURL.h"
#include "App/RecordCoding.h"
#include "App/ServiceRecords.h"
#include "App/ServiceFunctions.h"
#include "StoreUI/MTXStoreMain.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "host/foundation/PropertyList.h"
#include "host/foundation/Values.h"
#include "host/uikit/Application.h"

namespace {

// 0.025 seconds gives 40 updates a second.
constexpr double kStoreTimerSeconds = 0.025;

// Appends one code point as one to four bytes: 0x20AC takes the three-byte branch and becomes E2
// 82 AC. The caller must not pass surrogates, which DecodeUtf16Text has already joined or refused.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// A store configuration file: UTF-16 text holding JSON; null when it is missing or not that.
nlohmann::json ReadStoreJson(const std::string& path) {
  const auto bytes = host::readWholeFile(path);
  if (!bytes) return nullptr;
  const auto text = DecodeUtf16Text(*bytes);
  if (!text) return nullptr;
  // With exceptions off, bad JSON gives a discarded value. It is not an object, so the callers'
  // is_object checks turn it away just like null.
  return nlohmann::json::parse(*text, nullptr, false);
}

// One leading slash is dropped, so names from the configuration may be written with or without it.
std::string StoreBundlePath(const std::string& name) {
  return host::joinPath(host::bundleDirectory(), name.empty() || name[0] != '/' ? name : name.substr(1));
}

std::string PlistText(const nlohmann::json& dict, const char* key) {
  return dict.is_object() && dict.contains(key) && dict[key].is_string() ? dict[key].get<std::string>() : "";
}

}  // namespace

// Converts UTF-16 to UTF-8, taking the byte order from a leading mark and assuming little-endian
// without one. An odd length or an unpaired surrogate fails the whole text rather than giving a
// partial result. Empty input gives empty text.
std::optional<std::string> DecodeUtf16Text(const std::string& bytes) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  bool big = false;
  size_t i = 0;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]), b1 = static_cast<unsigned char>(bytes[1]);
    if (b0 == 0xFE && b1 == 0xFF) big = true, i = 2;
    else if (b0 == 0xFF && b1 == 0xFE) i = 2;
  }
  // The bytes go through unsigned char because a negative char would spread its sign bits over the
  // other half of the unit.
  auto unit = [&](size_t at) {
    const auto a = static_cast<unsigned char>(bytes[at]), b = static_cast<unsigned char>(bytes[at + 1]);
    return static_cast<uint32_t>(big ? (a << 8 | b) : (b << 8 | a));
  };
  std::string out;
  out.reserve(bytes.size() / 2);
  for (; i < bytes.size(); i += 2) {
    uint32_t u = unit(i);
    if (u >= 0xD800 && u <= 0xDBFF) {
      // The low half occupies bytes i + 2 and i + 3, so both must exist before it is read.
      if (i + 3 >= bytes.size()) return std::nullopt;
      const uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. The extra
      // step of 2 below skips the low half already used.
      u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
      i += 2;
    } else if (u >= 0xDC00 && u <= 0xDFFF) {
      return std::nullopt;
    }
    AppendUtf8(out, u);
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// Store info.

namespace {
// One check is shared by all store infos. Being a local static, it is created on first use and
// doesn't depend on the order of static initialisation.
MTXStoreInfo::DeliveryCheck& deliveryCheck() {
  static MTXStoreInfo::DeliveryCheck check;
  return check;
}
}  // namespace

// Setting an empty function turns the check off, and getItemStatus then trusts the stored state.
void MTXStoreInfo::setDeliveryCheck(DeliveryCheck check) { deliveryCheck() = std::move(check); }

MTXStoreInfo::MTXStoreInfo() { LoadStatusData(); }

// Only an info with keepsArchive_ set writes the state file when destroyed, so others can't
// overwrite it.
MTXStoreInfo::~MTXStoreInfo() {
  if (keepsArchive_) SaveStatusData();
}

namespace {
namespace rc = recordcoding;

constexpr const char* kStoreInfoClass = "MTXStoreInfo";

nlohmann::json TextMap(const std::map<std::string, std::string>& m) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [k, v] : m) out[k] = v;
  return out;
}

// The text entries of a coded dictionary; nullopt when it is none.
std::optional<std::map<std::string, std::string>> ReadTextMap(const nlohmann::json& j) {
  if (!j.is_object()) return std::nullopt;
  std::map<std::string, std::string> m;
  for (const auto& [k, v] : j.items())
    if (v.is_string()) m[k] = v.get<std::string>();
  return m;
}

// A ticker entry as the store keeps it: a ticker as it is, a subclass's as a plain ticker,
// anything else dropped (null).
nlohmann::json PlainTicker(const nlohmann::json& entry) {
  const std::string cls = rc::classOf(entry);
  if (cls == "Ticker") return entry;
  if (cls == "QZMTX_Ticker") return Ticker::decode(entry).encode();
  return nullptr;
}

// Same rule as for tickers: the subclass is decoded and encoded again to get the plain class name,
// and any other class gives null.
nlohmann::json PlainBanner(const nlohmann::json& entry) {
  const std::string cls = rc::classOf(entry);
  if (cls == "Banner") return entry;
  if (cls == "QZMTX_Banner") return Banner::decode(entry).encode();
  return nullptr;
}
}  // namespace

// Writes the fields that decode reads back, under the same keys. A new field has to be added here,
// in decode and in copy, or it is lost on one of those paths.
nlohmann::json MTXStoreInfo::encode() const {
  nlohmann::json out = rc::begin(kStoreInfoClass);
  rc::putValue(out, "mtxItemState", TextMap(mtxItemState));
  rc::putValue(out, "mtxItemVersion", TextMap(mtxItemVersion));
  rc::putValue(out, "mtxItemsList", mtxItemsList);
  rc::putValue(out, "mtxCatsList", mtxCatsList);
  rc::putValue(out, "mtxThumbsList", mtxThumbsList);
  rc::putValue(out, "mtxTickerList", mtxTickerList);
  // A missing banner is left out, and decode turns the absent key back into null.
  if (!mtxBanner.is_null()) rc::putValue(out, "mtxBanner", mtxBanner);
  rc::putText(out, "m_LangCode", m_LangCode);
  rc::putText(out, "m_CurrCat", m_CurrCat);
  rc::putValue(out, "m_VisitedCats", m_VisitedCats);
  return out;
}

// Only a wrong class makes this fail. A field that is missing or of the wrong kind keeps its
// default, so partial data still gives a usable info. The Snapshot constructor is used in place of
// the default one, which reads the state file.
std::unique_ptr<MTXStoreInfo> MTXStoreInfo::decode(const nlohmann::json& coded) {
  if (rc::classOf(coded) != kStoreInfoClass) return nullptr;
  std::unique_ptr<MTXStoreInfo> info(new MTXStoreInfo(Snapshot{}));
  if (auto m = ReadTextMap(rc::getObject(coded, "mtxItemState"))) info->mtxItemState = std::move(*m);
  if (auto m = ReadTextMap(rc::getObject(coded, "mtxItemVersion"))) info->mtxItemVersion = std::move(*m);
  for (auto [key, list] : {std::pair{"mtxItemsList", &info->mtxItemsList}, std::pair{"mtxCatsList", &info->mtxCatsList},
                           std::pair{"mtxThumbsList", &info->mtxThumbsList}}) {
    const nlohmann::json read = rc::getValue(coded, key);
    if (read.is_array()) *list = read;
  }
  const nlohmann::json tickers = rc::getValue(coded, "mtxTickerList");
  if (tickers.is_array())
    for (const auto& entry : tickers)
      if (nlohmann::json t = PlainTicker(entry); !t.is_null()) info->mtxTickerList.push_back(std::move(t));
  info->mtxBanner = PlainBanner(rc::getValue(coded, "mtxBanner"));
  if (auto t = rc::getText(coded, "m_LangCode")) info->m_LangCode = *t;
  if (auto t = rc::getText(coded, "m_CurrCat")) info->m_CurrCat = *t;
  const nlohmann::json visited = rc::getValue(coded, "m_VisitedCats");
  if (visited.is_array())
    for (const auto& cat : visited)
      if (cat.is_string()) info->m_VisitedCats.push_back(cat.get<std::string>());
  return info;
}

// Copies member by member into an info made with the Snapshot constructor, so changes to the
// copy's lists and maps don't reach this one.
std::unique_ptr<MTXStoreInfo> MTXStoreInfo::copy() const {
  std::unique_ptr<MTXStoreInfo> out(new MTXStoreInfo(Snapshot{}));
  out->mtxItemState = mtxItemState;
  out->mtxItemVersion = mtxItemVersion;
  out->mtxItemsList = mtxItemsList;
  out->mtxCatsList = mtxCatsList;
  out->mtxThumbsList = mtxThumbsList;
  out->mtxTickerList = mtxTickerList;
  out->mtxBanner = mtxBanner;
  out->m_LangCode = m_LangCode;
  out->m_CurrCat = m_CurrCat;
  out->m_VisitedCats = m_VisitedCats;
  return out;
}

// The pointer leads into mtxItemsList, so it is valid only until that list changes. With duplicate
// ids the first entry wins.
const nlohmann::json* MTXStoreInfo::listedItem(int sellId) const {
  if (!mtxItemsList.is_array()) return nullptr;
  for (const auto& item : mtxItemsList)
    if (item.is_object() && host::intValue(item.value("sellId", nlohmann::json(0))) == sellId) return &item;
  return nullptr;
}

int MTXStoreInfo::findItemIndex(int sellId) const {
  if (!mtxItemsList.is_array()) return -1;
  int index = 0;
  for (const auto& item : mtxItemsList) {
    if (item.is_object() && host::intValue(item.value("sellId", nlohmann::json(0))) == sellId) return index;
    // Entries that are not objects are counted too, so the result is a true position in
    // mtxItemsList.
    ++index;
  }
  return -1;
}

// Returns 0 for an item with no record, 2 when it has to be downloaded, 3 when it is installed, or
// else the stored number. Reading can also write: an item the server marks as granted and that has
// no record yet is stored as 2 here.
int MTXStoreInfo::getItemStatus(int sellId) {
  const std::string key = std::to_string(sellId);
  auto state = mtxItemState.find(key);
  auto version = mtxItemVersion.find(key);
  const nlohmann::json* item = listedItem(sellId);
  if (state == mtxItemState.end() && item && host::boolValue(item->value("granted", nlohmann::json(false)))) {
    updateItemStatus(sellId, 2);
    return 2;
  }
  if (state == mtxItemState.end()) return 0;
  const int stored = host::intValue(state->second);
  // A changed version only affects the answer, not the record. With "1" stored and "2" listed this
  // returns 2 on each call until updateItemStatus stores the new version.
  if (stored == 3 && item && version != mtxItemVersion.end() &&
      host::describe(item->value("version", nlohmann::json(""))) != version->second)
    return 2;  // a newer version must be downloaded
  // An item whose pack no longer loads (damaged, or Caches emptied) is installed again.
  if (stored == 3 && item && deliveryCheck() &&
      !deliveryCheck()(sellId, host::boolValue(item->value("downloadable", nlohmann::json(false)))))
    return 2;
  return stored;
}

// Also stores the listed version, which getItemStatus later compares. For an item that isn't in
// the list the state is saved but the version stays as it was, so the list should be filled first.
void MTXStoreInfo::updateItemStatus(int sellId, int state) {
  const std::string key = std::to_string(sellId);
  const nlohmann::json* item = listedItem(sellId);
  // A consumable item never stays installed: its 3 is stored as 1, so it is not among the
  // downloaded items.
  if (state == 3 && item && host::boolValue(item->value("consumable", nlohmann::json(false)))) state = 1;
  mtxItemState[key] = std::to_string(state);
  if (item) mtxItemVersion[key] = host::describe(item->value("version", nlohmann::json("")));
}

// The ids come in text order, so "10" is before "9".
std::vector<std::string> MTXStoreInfo::getDownloadedItemsList() const {
  std::vector<std::string> out;
  for (const auto& [key, state] : mtxItemState)
    if (state == "3") out.push_back(key);
  return out;
}

bool MTXStoreInfo::launchURL(const std::string& url) { return HandleLaunchURL(url); }

void MTXStoreInfo::SaveStatusData() {
  // The position gives the meaning: states first, versions second, as readStatusArchive expects.
  const nlohmann::json data = nlohmann::json::array({mtxItemState, mtxItemVersion});
  if (!SaveDataForKey("itemState", "NSArray", data, true, false)) QRLNLog("Item states could not be saved");
}

void MTXStoreInfo::LoadStatusData() {
  // A missing file is not damage; a file that is not an array of dictionaries is.
  if (!LoadBytesForKey("itemState", true)) return;
  const auto data = LoadDataForKey("itemState", true);
  if (!data || !readStatusArchive(*data, mtxItemState, mtxItemVersion)) QRLNLog("Exception unarchiving 'itemState'");
}

// Both maps are read before either output is written, so a failure leaves both outputs unchanged.
// An array of states followed by a number returns false and doesn't hand over the states. Shorter
// arrays are accepted, and the output for a missing part keeps its value.
bool MTXStoreInfo::readStatusArchive(const nlohmann::json& data, std::map<std::string, std::string>& stateOut,
                                     std::map<std::string, std::string>& versionOut) {
  auto readMap = [](const nlohmann::json& j) -> std::optional<std::map<std::string, std::string>> {
    if (!j.is_object()) return std::nullopt;
    std::map<std::string, std::string> m;
    for (const auto& [k, v] : j.items())
      if (v.is_string()) m[k] = v.get<std::string>();
    return m;
  };
  if (!data.is_array()) return false;
  std::optional<std::map<std::string, std::string>> states, versions;
  if (!data.empty() && !(states = readMap(data[0]))) return false;
  if (data.size() > 1 && !(versions = readMap(data[1]))) return false;
  if (states) stateOut = std::move(*states);
  if (versions) versionOut = std::move(*versions);
  return true;
}

// ---------------------------------------------------------------------------------------
// Store controller.

MTXStoreController::MTXStoreController() {
  // Remembered now because stopTimer puts this orientation back when the store closes.
  if (auto* app = host::uikit::Application::shared()) prevOrientation = app->statusBarOrientation();
  storeView = std::make_shared<MTXStoreViewController>();
  window = std::make_shared<host::uikit::Window>(host::uikit::mainScreenBounds());
}

// The timer goes first so that no update runs during teardown, then the message is taken down and
// the window leaves the screen.
MTXStoreController::~MTXStoreController() {
  if (timer_) timer_->invalidate();
  if (storeView) storeView->showMessage(std::nullopt, false);
  leaveScreen();
}

void MTXStoreController::leaveScreen() {
  if (!window) return;
  window->setHidden(true);
  // The screen draws the key window: it must never be left pointing at a freed one.
  auto* app = host::uikit::Application::shared();
  // If another window has become key meanwhile, it is left alone.
  if (!app || app->keyWindow() != window.get()) return;
  // The earlier window is held weakly and may be gone by now. The result is then null and no
  // window is key.
  auto previous = std::dynamic_pointer_cast<host::uikit::Window>(previousKeyWindow_.lock());
  app->makeKeyWindow(previous && previous != window ? previous.get() : nullptr);
}

// Runs once for each controller, and later calls do nothing.
void MTXStoreController::Enter() {
  if (entered_) return;
  entered_ = true;
  // This must happen before the store's window becomes key, or the store would remember itself as
  // the window to return to.
  if (auto* app = host::uikit::Application::shared(); app && app->keyWindow())
    previousKeyWindow_ = app->keyWindow()->weak_from_this();
  window->setHidden(false);
  window->makeKeyAndVisible();
  startAnimation();
}

void MTXStoreController::startAnimation() {
  m_bLoadStoreFirstTime = true;
  // Loaded before initDlg so that views built there can look up their texts and image names.
  loadJSONFiles();
  storeView->initDlg();
  window->setRootViewController(storeView);
  storeView->placeInWindow(window->bounds());
  storeView->loadMtxProductsList();
  startLoading(0);
  m_currRequestId = GetNewItemsForListener(true, 1);  // with the packs: the cards show their screenshots
  // A repeated start would otherwise leave two timers updating the same view.
  if (timer_) timer_->invalidate();
  // The timer holds the controller weakly: the store's exit frees it at once.
  std::weak_ptr<MTXStoreController> weak = weak_from_this();
  // 0.025 seconds becomes 25,000,000 nanoseconds. The lock keeps the controller alive for the
  // length of one update, and once it is gone the timer stops itself. The controller must be owned
  // by a shared_ptr, or the lock fails at the first tick.
  timer_ = host::RunLoop::main().scheduleTimer(
      host::Duration(static_cast<int64_t>(kStoreTimerSeconds * 1e9)), true, [weak](host::Timer& t) {
        if (auto self = weak.lock())
          self->Run();
        else
          t.invalidate();
      });
}

// The exit flag is tested after the update, so an exit requested during it takes effect in the
// same tick.
void MTXStoreController::Run() {
  storeView->update();
  if (m_bExitFromStore) stopTimer();
}

// Restores the status bar and ends the updates, but leaves the window up until leaveScreen runs in
// the destructor. The flag is cleared so that a later start doesn't stop at its first tick.
void MTXStoreController::stopTimer() {
  if (auto* app = host::uikit::Application::shared()) app->setStatusBarOrientation(prevOrientation, false);
  m_bExitFromStore = false;
  if (timer_) timer_->invalidate();
  timer_.reset();
}

// Returns false only when the configuration itself can't be read, and then the earlier texts stay
// in place. A missing table or help text logs a warning and still returns true.
bool MTXStoreController::loadJSONFiles() {
  const std::string configName = StoreLandscape() ? "/storeconfig.plist" : "/storeconfig_port.plist";
  const nlohmann::json config = host::readPropertyListDictionary(StoreBundlePath(configName));
  if (!config.is_object() || config.empty()) {
    ZLOG_WARN("Error!!!!!!Default asset settings file not found: \"storeconfig.plist\".");
    return false;
  }
  // Each row gives the configuration key naming the file, the table to fill and the member to read
  // inside that file.
  struct Table {
    const char* key;
    nlohmann::json* table;
    const char* member;
  } tables[] = {{"ErrorMessagesFile", &errorMessages, "strings"},
                {"StringsFile", &strings, "strings"},
                {"ImageNamesFile", &imageNames, "image_names"}};
  for (const auto& t : tables) {
    const std::string path = StoreBundlePath(PlistText(config, t.key));
    // A failed read empties the table, so texts from an earlier language don't remain.
    auto table = getFileContents(path, t.member);
    *t.table = table ? *table : nlohmann::json();
    if (!table || table->empty())
      ZLOG_WARN("Error!!!!!!Error messages file or targeted language not found: %s", path.c_str());
  }
  const std::string helpPath = StoreBundlePath(PlistText(config, "HelpTextFile"));
  const nlohmann::json help = ReadStoreJson(helpPath);
  const std::string lang = StoreInfo() ? StoreInfo()->m_LangCode : std::string("en");
  helpText.reset();
  // Help text has no English fallback, unlike the tables: without an entry for the language it
  // stays unset.
  if (help.is_object() && help.contains(lang) && help[lang].is_string())
    helpText = help[lang].get<std::string>();
  else
    ZLOG_WARN("Error!!!!!!Error messages file or targeted language not found: %s", helpPath.c_str());
  return true;
}

// Expects a list of entries keyed by language, each holding an array whose first object is the
// table, as in {"strings": [{"en": [{...}]}, {"fr": [{...}]}]}. A language that is missing or
// malformed falls back to "en", and if that fails too the result is nullopt.
std::optional<nlohmann::json> StoreConfigTable(const nlohmann::json& root, const std::string& keyName,
                                               const std::string& language) {
  if (!root.is_object() || !root.contains(keyName) || !root[keyName].is_array()) return std::nullopt;
  auto tableFor = [&](const std::string& code) -> std::optional<nlohmann::json> {
    for (const auto& entry : root[keyName]) {
      if (!entry.is_object() || !entry.contains(code)) continue;
      const auto& value = entry[code];
      if (value.is_array() && !value.empty() && value[0].is_object()) return value[0];
      return std::nullopt;  // the first entry with the code decides
    }
    return std::nullopt;
  };
  if (auto table = tableFor(language)) return table;
  return tableFor("en");
}

std::optional<nlohmann::json> MTXStoreController::getFileContents(const std::string& path,
                                                                  const std::string& keyName) const {
  return StoreConfigTable(ReadStoreJson(path), keyName, StoreInfo() ? StoreInfo()->m_LangCode : std::string("en"));
}

std::optional<std::string> MTXStoreController::errorText(int code) const {
  const std::string key = std::to_string(code);
  if (errorMessages.is_object() && errorMessages.contains(key) && errorMessages[key].is_string())
    return errorMessages[key].get<std::string>();
  return std::nullopt;
}

// Does nothing while the app is paused. A code without its own text uses the entry for -1111, and
// if that is missing as well the message is empty.
void MTXStoreController::showError(int code, bool reload) {
  if (m_bAppPaused) return;
  showingError = true;
  auto text = errorText(code);
  if (!text) text = errorText(-1111);
  if (reload) storeView->loadMtxProductsList();
  storeView->showMessage(text.value_or(""), true);
}

void MTXStoreController::startLoading(int kind) {
  if (m_bAppPaused) return;
  loadingState = kind;
  showingError = false;
  // Kinds 1 and 4 share one text. An unknown kind shows the fixed "Loading ...", while a known
  // kind whose string is missing shows an empty message.
  const char* key = kind == 0                ? "LoadingItems"
                    : kind == 1 || kind == 4 ? "PurchasingItem"
                    : kind == 2              ? "DownloadingItem"
                    : kind == 3              ? "RestoringItems"
                                             : nullptr;
  std::optional<std::string> text = key ? getString(key) : std::optional<std::string>("Loading ...");
  storeView->showMessage(text.value_or(""), false);
}

// Passing no text takes the message down. The product list is then rebuilt unless
// m_ForceStopLoading is set.
void MTXStoreController::stopLoading() {
  storeView->showMessage(std::nullopt, false);
  if (!m_ForceStopLoading) storeView->loadMtxProductsList();
}

std::optional<std::string> MTXStoreController::getString(const std::string& key) const {
  if (strings.is_object() && strings.contains(key) && strings[key].is_string()) return strings[key].get<std::string>();
  return std::nullopt;
}

std::optional<std::string> MTXStoreController::getImageName(const std::string& key) const {
  if (imageNames.is_object() && imageNames.contains(key) && imageNames[key].is_string())
    return imageNames[key].get<std::string>();
  return std::nullopt;
}

// Saves now because an app in the background can be ended without its destructors running.
void MTXStoreController::enterBackground() {
  if (StoreInfo()) StoreInfo()->SaveStatusData();
}

// Makes the store's window key again, then clears a loading message left from before the pause and
// refreshes the list.
void MTXStoreController::enterForeground() {
  window->makeKeyAndVisible();
  stopLoading();
}
