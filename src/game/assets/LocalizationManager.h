#pragma once
// The languages the bundle offers, the current language, and the texts of every loaded
// string pack in every language.
//
// A string id is (pack << index bits) | index. Strings files ("strings_hdr.bin",
// "strings_generic.bin", a content pack's "strings_dlc.bin"), big-endian:
//   13 bytes  magic AB 53 74 72 69 6E 67 73 BB 0D 0A 1A 0A
//   2 + n     header: unsigned 16-bit byte count n, n bytes of UTF-8 (ignored)
//   4         count: signed 32-bit number of texts
//   ...       count texts in the header's form; text k has index k
// Each language has its own file under the same name in its ".lproj" folder.
#include <cstdint>
#include <string>
#include <vector>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "runtime/VectorSE.h"
#include "runtime/array.h"

namespace midp {

class InputStream;

class LocalizationManager {
 public:
  using Texts = array<ReferenceCountedPointer<String>>;

  static constexpr int32_t kMagicSize = 13;
  static const unsigned char kMagic[kMagicSize];

  // The languages of the bundle's language folders (in the platform's order, without
  // repeats and without the plain code "zh"), 16 index bits, and the language that the
  // locale selects.
  LocalizationManager();
  // The same over a given folder list and locale (null locale: the first language).
  LocalizationManager(const std::vector<std::string>& bundleLanguages, String* locale);
  virtual ~LocalizationManager();
  LocalizationManager(const LocalizationManager&) = delete;
  LocalizationManager& operator=(const LocalizationManager&) = delete;

  // The global instance, built on first use: the bundle's location is only known once
  // the program has read its options.
  static LocalizationManager* getInstance();
  // Rebuilds the global instance from the bundle as it is now (after the bundle changed).
  static void resetInstance();

  void setIndexBits(int32_t bits);
  int32_t getIndexBits() const { return indexBits_; }

  // A copy of the language codes in list order.
  array<ReferenceCountedPointer<String>> getLanguages() const;
  int32_t getLanguageCount() const { return languages_.size(); }
  // The held code at that position (no reference), null outside the list.
  String* getLanguageAt(int32_t index) const;
  // The held current code (no reference), null before one is set.
  String* getCurrentLanguage() const { return currentLanguage_.get(); }
  int32_t getCurrentLanguageIndex() const { return currentIndex_; }
  // The position of the language the device's locale selected when the list was built (the
  // first language when the locale selects none); -1 when the bundle has no language.
  int32_t getDeviceLanguageIndex() const { return deviceIndex_; }
  // Position of an equal code, -1 when absent; a null code gives the current index.
  int32_t indexOfLanguage(String* code) const;
  // A listed code becomes current; any other code changes nothing.
  void setCurrentLanguage(String* code);
  // The first listed code whose first two characters (the whole code when shorter) start
  // the locale; null when none does.
  String* findLanguageForLocale(String* locale) const;

  // The file in that language (null code: the current one), Documents before the bundle;
  // null when no variant exists. The caller takes the stream over.
  InputStream* openStringFile(String* fileName, String* code);
  // The texts of the file in that language, else in the first listed language that has
  // it; empty when none has it or its magic differs. A count that the file cannot hold
  // keeps the texts that were read.
  Texts readStringFile(String* fileName, String* code);
  // The texts of an open strings file (the stream is read, not closed). When the file is
  // damaged, problem (if given) is set to what was wrong; the whole texts are still kept.
  static Texts readStrings(InputStream* in, const char** problem = nullptr);

  // Stores the texts as the pack's texts in that language (null code: the current one),
  // growing the pack table. A code that is not listed stores nothing.
  void loadPack(int32_t pack, const Texts& texts, String* code);
  // The held text of the id in that language (null code: the current one); null when the
  // pack, the language or the index has none.
  String* getString(int32_t id, String* code) const;
  String* getStringAt(int32_t id, int32_t languageIndex) const;
  int32_t getPackCount() const { return static_cast<int32_t>(packs_.size()); }

 private:
  void init(const std::vector<std::string>& bundleLanguages, String* locale);

  VectorSE<String> languages_;
  ReferenceCountedPointer<String> currentLanguage_;
  int32_t currentIndex_ = -1;
  int32_t deviceIndex_ = -1;
  int32_t packMask_ = 0;
  int32_t indexBits_ = 0;
  int32_t indexMask_ = 0;
  // packs_[pack][language position]
  std::vector<std::vector<Texts>> packs_;
};

}  // namespace midp
