#pragma once
// The overlay's text table: every text of the overlay and account screens by an integer
// key (KorvaText::Key) in the current language, read from the language's property list
// in the bundle ("English Text.plist", ...). Any language the table lacks reads English.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "KORVAUI/KorvaTextKeys.h"

class KORVA_StringManager {
 public:
  static constexpr int KORVA_LOGO_PLAYER_STR = KorvaText::KORVA_LOGO_PLAYER_STR;

  // The one table, created and loaded for the current language on first use.
  static KORVA_StringManager& getSharedInstance();
  // Loads the current language of the online layer; nothing before the table exists.
  static void resetLanguage();
  static int languageResets();
  // Forgets the loaded table (tests: a fresh online core and bundle); the next use loads the
  // language of the core that is current then.
  static void resetForTesting();

  // 1 "zh" ... 11 "pt"; English (2) for any other code (exact match: "pt-BR" is not "pt").
  static int languageIndexForCode(const std::string& code);
  // The bundle resource of an index ("English Text"); English outside 1 to 11.
  static const char* languageFileName(int index);

  // Nothing when the index is the current one; else loads that language's file.
  void setLanguage(int index);
  int getLanguage() const { return mCurrentLanguage; }
  // The text of the key; empty when the key is outside the table or has no text.
  std::string getStringWithKey(int key) const;
  // The text with every occurrence of param replaced by value (a missing value is logged
  // and read as empty); no text at all gives nullopt.
  std::optional<std::string> getStringWithKeyAndData(int key, const std::string& param,
                                                     const std::optional<std::string>& value) const;
  // How many language files were read (tests).
  int fileReads() const { return fileReads_; }

 private:
  KORVA_StringManager() = default;
  int mCurrentLanguage = 0;
  nlohmann::json mLanguageDic;  // null when the file is missing
  int fileReads_ = 0;
};

// The current language's text of a key (the shared table's getStringWithKey).
inline std::string KORVA_Text(int key) { return KORVA_StringManager::getSharedInstance().getStringWithKey(key); }
