/*
 * Keeps the game's texts in memory by pack and language, and hands out one text for an integer id.
 * Construction fills the language list and picks the current language from the locale.
 * readStringFile then finds and parses a file, and loadPack stores the result in the slot for its
 * pack and language. Lookups split the id into pack and index, with a null language code meaning
 * the current language. Texts are not fetched on demand: an id whose pack was not loaded for that
 * language gives null.
 */
#include "game/assets/LocalizationManager.h"

#include <memory>
#include <mutex>

#include "game/assets/ResourceLoader.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "runtime/DataInputStream.h"
#include "runtime/System.h"

namespace midp {
namespace {

// Guards only the creation and replacement of the instance. Calls on the returned pointer run
// without it.
std::mutex gLocalizationMutex;
std::unique_ptr<LocalizationManager> gLocalization;

}  // namespace

const unsigned char LocalizationManager::kMagic[kMagicSize] = {0xAB, 'S',  't',  'r',  'i',  'n', 'g',
                                                               's',  0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

LocalizationManager::LocalizationManager() {
  ReferenceCountedPointer<String> key(new String("microedition.locale"));
  ReferenceCountedPointer<String> locale(System::getProperty(key));
  init(host::bundleLocalizations(), locale);
}

LocalizationManager::LocalizationManager(const std::vector<std::string>& bundleLanguages, String* locale) {
  ReferenceCountedPointer<String> held(locale);
  init(bundleLanguages, locale);
}

LocalizationManager::~LocalizationManager() = default;

void LocalizationManager::init(const std::vector<std::string>& bundleLanguages, String* locale) {
  for (const std::string& name : bundleLanguages) {
    // Only the exact name "zh" is left out, so a longer name starting with it would still be
    // listed.
    if (name == "zh") continue;
    ReferenceCountedPointer<String> code(String::fromUtf8(name));
    // The null test must come before indexOfLanguage, which answers null with the current index. A
    // repeated code is dropped, so each index stands for one language.
    if (!code || !code->hasText() || indexOfLanguage(code) >= 0) continue;
    languages_.addElement(code);
  }
  setIndexBits(16);
  String* chosen = findLanguageForLocale(locale);
  // Without a locale match the first listed language is used. With an empty list nothing is chosen
  // and currentLanguage_ stays null.
  if (!chosen && languages_.size() > 0) chosen = languages_.elementAt(0);
  if (chosen) setCurrentLanguage(chosen);
  // Records the language picked at construction; later calls to setCurrentLanguage leave it alone.
  deviceIndex_ = currentIndex_;
}

LocalizationManager* LocalizationManager::getInstance() {
  std::lock_guard<std::mutex> lock(gLocalizationMutex);
  if (!gLocalization) gLocalization = std::make_unique<LocalizationManager>();
  return gLocalization.get();
}

// The former instance is destroyed here, so pointers obtained earlier from getInstance must not be
// used afterwards.
void LocalizationManager::resetInstance() {
  std::lock_guard<std::mutex> lock(gLocalizationMutex);
  gLocalization = std::make_unique<LocalizationManager>();
}

// Sets how many low bits of an id are the index; the bits above, without the sign bit, are the
// pack. With 16 bits the masks are 0xFFFF and 0x7FFF0000. The limit of 30 leaves at least one bit
// for the pack. Packs already stored keep their place, so a change alters what existing ids refer
// to.
void LocalizationManager::setIndexBits(int32_t bits) {
  if (bits < 1 || bits > 30) return;
  indexBits_ = bits;
  indexMask_ = (1 << bits) - 1;
  packMask_ = 0x7FFFFFFF - indexMask_;
}

array<ReferenceCountedPointer<String>> LocalizationManager::getLanguages() const {
  array<ReferenceCountedPointer<String>> out(languages_.size());
  for (int32_t i = 0; i < languages_.size(); ++i) out[i] = languages_.elementAt(i);
  return out;
}

String* LocalizationManager::getLanguageAt(int32_t index) const {
  if (index < 0 || index >= languages_.size()) return nullptr;
  return languages_.elementAt(index);
}

int32_t LocalizationManager::indexOfLanguage(String* code) const {
  if (!code) return currentIndex_;
  for (int32_t i = 0; i < languages_.size(); ++i)
    if (languages_.elementAt(i)->equals(code->getCFString())) return i;
  return -1;
}

void LocalizationManager::setCurrentLanguage(String* code) {
  ReferenceCountedPointer<String> held(code);
  if (!code) return;
  int32_t i = indexOfLanguage(code);
  if (i < 0) return;
  // Stores the list's own string rather than the argument, keeping it in step with currentIndex_.
  currentLanguage_ = languages_.elementAt(i);
  currentIndex_ = i;
}

// Compares at most the first two units of each code, case included, and the first match in list
// order wins: locale "en_US" matches a listed "en" or "en-GB".
String* LocalizationManager::findLanguageForLocale(String* locale) const {
  if (!locale) return nullptr;
  std::u16string_view wanted = locale->units();
  for (int32_t i = 0; i < languages_.size(); ++i) {
    std::u16string_view code = languages_.elementAt(i)->units();
    std::u16string_view prefix = code.substr(0, 2);
    if (wanted.substr(0, prefix.size()) == prefix) return languages_.elementAt(i);
  }
  return nullptr;
}

InputStream* LocalizationManager::openStringFile(String* fileName, String* code) {
  ReferenceCountedPointer<String> heldName(fileName), heldCode(code);
  if (!fileName) return nullptr;
  String* language = code ? code : currentLanguage_.get();
  return OpenFileStream(FindLocalizedFile(fileName, language));
}

LocalizationManager::Texts LocalizationManager::readStringFile(String* fileName, String* code) {
  ReferenceCountedPointer<String> heldName(fileName), heldCode(code);
  if (!fileName) return Texts();
  ReferenceCountedPointer<InputStream> in(openStringFile(fileName, code));
  // If the wanted language lacks the file, the others are tried in list order, so the texts may
  // come from another language.
  for (int32_t i = 0; !in && i < languages_.size(); ++i)
    in = openStringFile(fileName, languages_.elementAt(i));
  if (!in) {
    ZLOG_WARN("missing resource: %s (in no language)", fileName->toUtf8().c_str());
    return Texts();
  }
  // Standard output carries only what a flag asks for: the pack goes to the log.
  ZLOG_DEBUG("string pack %s", fileName->toUtf8().c_str());
  const char* problem = nullptr;
  Texts texts = readStrings(in, &problem);
  if (problem) {
    String* language = code ? code : currentLanguage_.get();
    const std::string where =
        fileName->toUtf8() + (language ? " (" + language->toUtf8() + ")" : std::string());
    ResourceLoader::warnDamaged(where.c_str(), problem, in.get());
  }
  in->close();
  return texts;
}

// Reads the magic, a header string that is skipped, a count and then that many strings. A problem
// can be reported together with usable texts, so callers should not take it to mean an empty
// result.
LocalizationManager::Texts LocalizationManager::readStrings(InputStream* in, const char** problem) {
  auto damaged = [problem](const char* what) {
    if (problem) *problem = what;
    return Texts();
  };
  if (!in) return Texts();
  ReferenceCountedPointer<DataInputStream> data(new DataInputStream(in));
  unsigned char magic[kMagicSize] = {};
  data->readRaw(magic, kMagicSize);
  if (data->isEOF()) return damaged("bad magic (file too short)");
  for (int32_t i = 0; i < kMagicSize; ++i)
    if (magic[i] != kMagic[i]) return damaged("bad magic");
  ReferenceCountedPointer<String> header(data->readUTF());
  int32_t count = data->readInt();
  if (data->isEOF()) return damaged("header cut short");
  if (count <= 0) return damaged("text count not positive");
  // The count is taken only as far as the file holds texts: a damaged count neither
  // allocates nor reads past the data, and the texts read before the end are kept.
  std::vector<ReferenceCountedPointer<String>> read;
  while (static_cast<int32_t>(read.size()) < count) {
    ReferenceCountedPointer<String> s(data->readUTF());
    // Tested before the push so that a text cut off by the end is dropped. A count of 5 over three
    // whole texts returns three.
    if (data->isEOF()) {
      if (problem) *problem = "text count past the data; the whole texts are kept";
      break;
    }
    read.push_back(s);
  }
  Texts texts(static_cast<int32_t>(read.size()));
  for (int32_t i = 0; i < texts.length; ++i) texts[i] = read[static_cast<size_t>(i)];
  return texts;
}

void LocalizationManager::loadPack(int32_t pack, const Texts& texts, String* code) {
  ReferenceCountedPointer<String> held(code);
  int32_t language = indexOfLanguage(code);
  if (pack < 0 || language < 0) return;
  // Packs may arrive in any order: loading pack 3 first creates empty rows 0 to 2, each with one
  // slot per language.
  while (static_cast<int32_t>(packs_.size()) <= pack)
    packs_.emplace_back(static_cast<size_t>(languages_.size()));
  packs_[static_cast<size_t>(pack)][static_cast<size_t>(language)] = texts;
}

String* LocalizationManager::getString(int32_t id, String* code) const {
  ReferenceCountedPointer<String> held(code);
  return getStringAt(id, indexOfLanguage(code));
}

// With 16 index bits, id 131077 (0x20005) is pack 2, index 5. Refusing negative ids keeps both
// parts non-negative, so only upper bounds are checked below. The pointer is borrowed from the
// stored texts; a caller keeping it across a reload of the pack needs its own reference.
String* LocalizationManager::getStringAt(int32_t id, int32_t languageIndex) const {
  if (id < 0 || languageIndex < 0) return nullptr;
  size_t pack = static_cast<size_t>((id & packMask_) >> indexBits_);
  int32_t index = id & indexMask_;
  if (pack >= packs_.size()) return nullptr;
  const std::vector<Texts>& languages = packs_[pack];
  if (static_cast<size_t>(languageIndex) >= languages.size()) return nullptr;
  const Texts& texts = languages[static_cast<size_t>(languageIndex)];
  if (index >= texts.length) return nullptr;
  return texts[index].get();
}

}  // namespace midp
