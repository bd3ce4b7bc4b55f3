/*
 * Looks up the overlay's texts by integer key in one property list loaded from the bundle. The
 * first getSharedInstance call creates the table and loads the file for the online layer's current
 * language. Later calls to resetLanguage re-read that language and load again when it has changed.
 * Lookups work on the loaded JSON object and give an empty string while there is none.
 */
#include "KORVAUI/KORVA_StringManager.h"

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "host/foundation/Directories.h"
#include "host/foundation/PropertyList.h"

namespace {

// The pointer is kept apart from the static object so that resetForTesting can make the next use
// count as the first one again.
struct StringManagerInstance {
  KORVA_StringManager* instance = nullptr;
  int resets = 0;
};

StringManagerInstance& stringManagerState() {
  static StringManagerInstance state;
  return state;
}

// Runs parallel to kLanguageFiles, and the language index is the position plus one: "fr" is at
// position 2, so it is index 3 and reads "French Text".
constexpr const char* kLanguageCodes[] = {"zh", "en", "fr", "de", "it", "ja", "ko", "es", "nl", "ru", "pt"};
constexpr const char* kLanguageFiles[] = {"Chinese Simplified Text",
                                          "English Text",
                                          "French Text",
                                          "German Text",
                                          "Italian Text",
                                          "Japanese Text",
                                          "Korean Text",
                                          "Spanish Text",
                                          "Dutch Text",
                                          "Russian Text",
                                          "Portuguese Brazilian Text"};
constexpr int kEnglish = 2;

}  // namespace

KORVA_StringManager& KORVA_StringManager::getSharedInstance() {
  auto& state = stringManagerState();
  if (!state.instance) {
    static KORVA_StringManager instance;
    // Must be set before resetLanguage, which returns without loading while the pointer is null.
    state.instance = &instance;
    resetLanguage();
  }
  return *state.instance;
}

void KORVA_StringManager::resetLanguage() {
  auto& state = stringManagerState();
  // Counted even when no table exists yet, so the count can exceed the number of loads.
  ++state.resets;
  if (!state.instance) return;
  state.instance->setLanguage(languageIndexForCode(GetLanguageCode()));
}

void KORVA_StringManager::resetForTesting() {
  auto& state = stringManagerState();
  if (!state.instance) return;
  // 0 matches no language index, so the next setLanguage gets past its same-index check and reads
  // the file again.
  state.instance->mCurrentLanguage = 0;
  state.instance->mLanguageDic = nullptr;
  state.instance->fileReads_ = 0;
  state.instance = nullptr;
}

int KORVA_StringManager::languageResets() { return stringManagerState().resets; }

int KORVA_StringManager::languageIndexForCode(const std::string& code) {
  for (int i = 0; i < 11; ++i)
    if (code == kLanguageCodes[i]) return i + 1;
  return kEnglish;
}

const char* KORVA_StringManager::languageFileName(int index) {
  if (index < 1 || index > 11) index = kEnglish;
  return kLanguageFiles[index - 1];
}

void KORVA_StringManager::setLanguage(int index) {
  if (index == mCurrentLanguage) return;
  // Stored before the read, so after a missing or malformed file the table stays empty and another
  // call with the same index does not retry.
  mCurrentLanguage = index;
  mLanguageDic = nullptr;
  ++fileReads_;
  const auto path = host::bundleResourcePath(std::string("res/") + languageFileName(index) + ".plist");
  if (!path) return;
  auto table = host::readPropertyListFile(*path);
  if (table && table->is_object()) mLanguageDic = std::move(*table);
}

std::string KORVA_StringManager::getStringWithKey(int key) const {
  // Keys come from the compiled table; one outside it reads nothing.
  if (key < 0 || key >= KorvaText::kKeyCount || !mLanguageDic.is_object()) return std::string();
  auto it = mLanguageDic.find(KorvaText::kKeyNames[key]);
  if (it == mLanguageDic.end() || !it->is_string()) return std::string();
  return it->get<std::string>();
}

std::optional<std::string> KORVA_StringManager::getStringWithKeyAndData(
    int key, const std::string& param, const std::optional<std::string>& value) const {
  if (!value) QRLNLog("KORVA_StringManager::getStringWithKeyAndData, value is nil! Using empty string.");
  const std::string replacement = value.value_or("");
  std::string text = getStringWithKey(key);
  if (text.empty()) return std::nullopt;
  // An empty param would be found at every position, and the loop below would not end.
  if (param.empty()) return text;
  // The search resumes after the inserted value, so a value that itself contains param is not
  // expanded again.
  for (size_t at = text.find(param); at != std::string::npos; at = text.find(param, at + replacement.size()))
    text.replace(at, param.size(), replacement);
  return text;
}
