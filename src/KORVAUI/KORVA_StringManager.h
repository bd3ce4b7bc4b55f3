#pragma once
// The overlay's text table. Until the overlay's own texts are bundled it knows the texts
// the online core asks for, in English.
#include <string>

class KORVA_StringManager {
 public:
  static constexpr int KORVA_LOGO_PLAYER_STR = 395;
  static KORVA_StringManager& getSharedInstance();
  // The text of the key in the current language; empty when the key is unknown.
  std::string getStringWithKey(int key) const;
  // Reloads the table for the current language.
  static void resetLanguage();
  static int languageResets();
};
