/*
 * Builds the overlay's back button and checks or reshapes text typed by the user or carried in
 * links. The button path loads six pictures into the shared instance on demand, then lays two
 * caps, a repeated middle and a title label over a plain view. The text helpers are static and
 * keep no state; the four character checks share one loop and differ only in the characters they
 * allow.
 */
#include "KORVAUI/KORVA_Utilities.h"

#include <algorithm>
#include <cstdio>

#include "App/CoreEvents.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Unicode.h"
#include "host/graphics2d/Canvas.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/graphics2d/TextLayout.h"
#include "host/uikit/Label.h"

namespace {

// The button font of the overlay's artwork; the views' font set draws it as its sans face.
host::cg::TextStyle backButtonFont() {
  host::cg::TextStyle style;
  style.family = "DejaVu Sans";
  style.size = 11;
  style.alignment = host::cg::TextAlignment::Center;
  return style;
}

std::shared_ptr<host::cg::Image> bundleImage(const char* name) {
  auto path = host::bundleResourcePath(std::string("res/") + name);
  return path ? host::cg::loadImageFile(*path) : nullptr;
}

// Judges whole code points, so a letter of several bytes counts as one character. The first
// character that is neither allowed by the flag nor listed in extra ends the check. Empty text
// passes, so a caller that needs some input must test the length itself.
bool allCharacters(const std::string& text, const std::u32string& extra, bool alphanumeric) {
  for (char32_t c : host::codePoints(text)) {
    if (alphanumeric && host::isAlphanumeric(c)) continue;
    if (extra.find(c) != std::u32string::npos) continue;
    return false;
  }
  return true;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The button's middle: its image repeated across the width at its own size, so the
// stretched band keeps solid edges (a scaled picture fades out at its borders).
class RepeatedImageView : public host::uikit::View {
 public:
  RepeatedImageView(std::shared_ptr<host::cg::Image> image, host::uikit::Rect frame)
      : View(frame), image_(std::move(image)) {}
  void draw(host::cg::Canvas& canvas) override {
    const double w = image_->width(), h = image_->height(), width = bounds().width;
    // A picture of no width would never advance x and the loop below would not end.
    if (w <= 0) return;
    canvas.save();
    canvas.clipToRect({0, 0, width, h});
    // The last copy may overrun and is cut by the clip: a picture 10 wide in a band of 25 is drawn
    // at 0, 10 and 20, and the last one shows only its left half.
    for (double x = 0; x < width; x += w) canvas.drawImage(*image_, {x, 0, w, h}, host::cg::ImageFit::Center);
    canvas.restore();
  }

 private:
  std::shared_ptr<host::cg::Image> image_;
};

}  // namespace

KORVA_Utilities& KORVA_Utilities::sharedInstance() {
  static KORVA_Utilities instance;
  return instance;
}

void KORVA_Utilities::loadImages() {
  if (loaded_) return;
  const char* pressed[] = {"orange_back_left.png", "orange_back_repeat.png", "orange_back_right.png"};
  const char* normal[] = {"orange_back_left_reg.png", "orange_back_repeat_reg.png",
                          "orange_back_right_reg.png"};
  // Asked again until every picture came: one missing at the first button (the bundle not
  // yet in place) would otherwise leave every later back button without its pictures.
  loaded_ = true;
  // loaded_ begins true and one missing picture turns it false, so the next call loads all six
  // again.
  for (int i = 0; i < 3; ++i) {
    backImgsList_[i] = bundleImage(pressed[i]);
    backHilightedImgsList_[i] = bundleImage(normal[i]);
    loaded_ = loaded_ && backImgsList_[i] && backHilightedImgsList_[i];
  }
}

std::shared_ptr<host::uikit::View> KORVA_Utilities::getBackButton(const std::optional<std::string>& title,
                                                                  host::uikit::Rect frame, bool pressed) {
  loadImages();
  using host::uikit::Rect;
  const host::cg::TextStyle font = backButtonFont();
  double width = frame.width;
  // The title can only widen the button: a frame 50 wide with a title measuring 63 gives 63, with
  // a title measuring 40 it stays 50.
  if (title) width = std::max(width, host::cg::measureText(*title, font, 0).width);
  const double height = frame.height;
  auto button = std::make_shared<host::uikit::View>(Rect{0, 0, width, height});

  // backHilightedImgsList_ holds the normal "_reg" pictures and backImgsList_ the pressed ones,
  // whatever the names suggest.
  auto& images = pressed ? backImgsList_ : backHilightedImgsList_;
  // The face is drawn with all three pictures or none; this also keeps a null image out of
  // RepeatedImageView, which dereferences it when drawing. Without them the button still carries
  // its title.
  if (images[0] && images[1] && images[2]) {
    auto top = [&](const std::shared_ptr<host::cg::Image>& image) { return (height - image->height()) / 2; };
    const double left = images[0]->width(), right = images[2]->width();
    button->addSubview(std::make_shared<host::uikit::ImageView>(
        images[0], Rect{0, top(images[0]), left, double(images[0]->height())}));
    // The middle takes what the caps leave, held at zero when they are wider than the button: 20
    // wide with two caps of 12 would give -4.
    button->addSubview(std::make_shared<RepeatedImageView>(
        images[1],
        Rect{left, top(images[1]), std::max(0.0, width - right - left), double(images[1]->height())}));
    button->addSubview(std::make_shared<host::uikit::ImageView>(
        images[2], Rect{width - right, top(images[2]), right, double(images[2]->height())}));
  }
  if (title) {
    auto label = std::make_shared<host::uikit::Label>(Rect{7, 0, width - 7, height}, *title);
    label->setFont(font.family, font.size, false);
    label->setTextAlignment(host::cg::TextAlignment::Center);
    label->setTextColor(0xFFFFFFFF);
    label->setTag(backButtonLabelTag());
    button->addSubview(label);
  }
  return button;
}

// Takes the text after the first "productid=" up to the next '&' or the end: "a?productid=42&b=1"
// gives "42". A link without the marker gives an empty string, as does an empty value.
std::string KORVA_Utilities::getProdIdFromUrl(const std::string& link) {
  static const std::string marker = "productid=";
  const size_t at = link.find(marker);
  if (at == std::string::npos) return std::string();
  const std::string rest = link.substr(at + marker.size());
  const size_t amp = rest.find('&');
  return amp == std::string::npos ? rest : rest.substr(0, amp);
}

bool KORVA_Utilities::isPhoneNumberNumericOnlyUSandCanada(const std::string& text) {
  return text.size() == 10 && std::all_of(text.begin(), text.end(), isAsciiDigit);
}

// Drops spaces, letters and other signs but keeps the listed punctuation, so "+1 (555) 123"
// becomes "+1(555)123" and is not yet the bare ten digits that formatPhoneNumber takes.
std::string KORVA_Utilities::trimPhoneNumber(const std::string& text) {
  std::string out;
  for (char c : text)
    if (isAsciiDigit(c) || std::string("-_()+").find(c) != std::string::npos) out.push_back(c);
  return out;
}

std::optional<std::string> KORVA_Utilities::formatPhoneNumber(const std::string& text) {
  if (text.size() != 10) return std::nullopt;
  // Strips digits from both ends for the log line only: "12ab345678" leaves "ab", and ten digits
  // leave nothing. The returned value is built from the full text.
  size_t first = 0, last = text.size();
  while (first < last && isAsciiDigit(text[first])) ++first;
  while (last > first && isAsciiDigit(text[last - 1])) --last;
  const std::string inner = text.substr(first, last - first);
  char line[160];
  std::snprintf(line, sizeof line, "Phone Number: %s (char qty:%d), remove numbers: %s (char qty:%d)",
                text.c_str(), static_cast<int>(text.size()), inner.c_str(), static_cast<int>(inner.size()));
  QRLNLog(line);
  if (!std::all_of(text.begin(), text.end(), isAsciiDigit)) return std::nullopt;
  // "5551234567" becomes "(555) 123-4567"; the size check above keeps the three cuts in range.
  return "(" + text.substr(0, 3) + ") " + text.substr(3, 3) + "-" + text.substr(6, 4);
}

bool KORVA_Utilities::isValidUsernameCharacters(const std::string& text) {
  return allCharacters(text, U"-_", true);
}

bool KORVA_Utilities::isValidRealnameCharacters(const std::string& text) {
  return allCharacters(text, U"-_'.,=+?\\/%\":!@#$^&*()[];<>|`~ ", true);
}

bool KORVA_Utilities::isValidPasswordCharacters(const std::string& text) {
  return allCharacters(text, U"'`!@#$%^&*()_={}:;<>+-[]", true);
}

bool KORVA_Utilities::isValidAgeCharacters(const std::string& text) {
  // The flag is false here, so letters are refused and only the ten listed digits pass.
  return allCharacters(text, U"0123456789", false);
}
