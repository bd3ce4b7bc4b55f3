#pragma once
// UI helpers of the overlay and account screens: the orange back button, the product id
// inside a link, phone-number trimming and formatting, and the character checks of user
// names, real names, passwords and ages.
#include <memory>
#include <optional>
#include <string>

#include "host/uikit/View.h"

class KORVA_Utilities {
 public:
  static KORVA_Utilities& sharedInstance();
  // The view tag of a back button's title label.
  static constexpr int backButtonLabelTag() { return 22; }

  // A button face: three caps (left, stretched middle, right) of the pressed or normal
  // images, at least as wide as the frame and as the title in the button font, and the
  // centred white title. Only the frame's size is used.
  std::shared_ptr<host::uikit::View> getBackButton(const std::optional<std::string>& title,
                                                   host::uikit::Rect frame, bool pressed);

  static std::string getProdIdFromUrl(const std::string& link);
  static bool isPhoneNumberNumericOnlyUSandCanada(const std::string& text);
  static std::string trimPhoneNumber(const std::string& text);
  static std::optional<std::string> formatPhoneNumber(const std::string& text);
  static bool isValidUsernameCharacters(const std::string& text);
  static bool isValidRealnameCharacters(const std::string& text);
  static bool isValidPasswordCharacters(const std::string& text);
  static bool isValidAgeCharacters(const std::string& text);

 private:
  void loadImages();
  bool loaded_ = false;
  std::shared_ptr<host::cg::Image> backImgsList_[3];
  std::shared_ptr<host::cg::Image> backHilightedImgsList_[3];
};
