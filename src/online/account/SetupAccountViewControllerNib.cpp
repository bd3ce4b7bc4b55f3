// The set-up screen's views: title and message, the user-name field with its availability
// mark, the licence box with its one-line agreement, the searchability caption, the
// continue button and a closing note.
#include "KORVAUI/KORVA_NibKit.h"
#include "host/uikit/Nib.h"
#include "online/account/SetupAccountViewController.h"

using namespace korvanib;
using host::cg::TextAlignment;

namespace {

constexpr uint32_t kSetupInk = 0xFF333333, kSetupSoftInk = 0xFF6B6B6B, kSetupBackground = 0xFFF2F4F7;

// Creates the whole tree first and binds it afterwards. With an owner of another type the view is
// still returned, but its controls have no actions.
host::uikit::NibViews setupAccountNib(host::uikit::ViewController* owner) {
  auto view = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 416});
  view->setName("SetupAccountScreen");
  view->setBackgroundColor(kSetupBackground);
  // A tap anywhere outside the controls puts the keyboard away.
  auto background = add(view, std::make_shared<host::uikit::Button>(Rect{0, 0, 320, 416}));
  // The button spans the screen and is added first, so the controls added later lie above it and
  // take their own taps. A highlight colour with zero alpha keeps a press from tinting the whole
  // screen.
  background->setHighlightedBackgroundColor(0);
  auto title = add(view, label({16, 14, 288, 26}, "Helvetica-Bold", 19, kSetupInk, TextAlignment::Center));
  auto message = add(view, label({20, 44, 280, 48}, "Arial", 13, kSetupSoftInk, TextAlignment::Center));
  message->setNumberOfLines(0);
  auto caption = add(view, label({20, 100, 250, 18}, "Helvetica-Bold", 13, kSetupInk));
  auto field = add(view, std::make_shared<host::uikit::TextField>(Rect{20, 120, 248, 32}));
  field->setBackgroundColor(0xFFFFFFFF);
  field->borderStyle = host::uikit::BorderStyle::RoundedRect;
  field->returnKeyType = host::uikit::ReturnKeyType::Done;
  field->autocorrection = false;
  field->autocapitalization = false;
  field->clearButtonWhileEditing = true;
  field->fontSize = 16;
  // Sits 8 points right of the field (20 + 248 = 268) and shares its vertical centre: 120 + 16 =
  // 124 + 12 = 136.
  auto mark = add(view, image({276, 124, 24, 24}));
  auto box = add(view, button({20, 170, 26, 26}, "Arial", 12));
  // Starts ticked to match tosOn, which is true from the outset; changing one without the other
  // would show the opposite of what the continue button checks.
  box->setImage(host::cg::loadNamedImage("checked.png"));
  box->setHighlightedBackgroundColor(0);
  // With the scale set below, the page's 45px text appears at about 14 points: 45 x 0.32 = 14.4.
  auto agreement = add(view, std::make_shared<host::uikit::WebView>(Rect{50, 166, 254, 34}));
  // The page is written for a wide window (a 45px font): fitted to the view.
  agreement->pageScale = 0.32;
  auto allow = add(view, label({20, 206, 280, 34}, "Arial", 12, kSetupSoftInk));
  allow->setNumberOfLines(2);
  auto complete =
      add(view, button({70, 252, 180, 40}, "Helvetica-Bold", 16, 0xFFFFFFFF, "btn_orange_small.png"));
  auto bottom = add(view, label({20, 306, 280, 36}, "Arial", 11, kSetupSoftInk, TextAlignment::Center));
  bottom->setNumberOfLines(2);
  bottom->setText("You can change your user name later in your profile settings.");
  // The outlets are filled before the screen's viewDidLoad sets their texts; the closing note has
  // its text already and is not changed there.
  if (auto* screen = dynamic_cast<SetupAccountViewController*>(owner)) {
    screen->setView(view);
    screen->m_lblSetupAccountTitle = title;
    screen->m_lblSetupAccountMessage = message;
    screen->m_lblQZID = caption;
    screen->m_txtUsername = field;
    screen->m_imvUsernameOk = mark;
    screen->m_BtnTOS = box;
    screen->m_TOSWebView = agreement;
    screen->m_lblAllowText = allow;
    screen->m_btnCompleteSetup = complete;
    screen->m_lblSetupAccountMessageBottom = bottom;
    using S = SetupAccountViewController;
    background->setAction(ownerAction(screen, [](S& s) { s.hideKeyboard(); }));
    box->setAction(ownerAction(screen, [](S& s) { s.tosClicked(); }));
    complete->setAction(ownerAction(screen, [](S& s) { s.actionSetupAccount(); }));
    field->setEditingDidBegin(ownerAction(screen, [](S& s) { s.actionUsernameEditDidBegin(); }));
    // The name check hangs on the end-on-exit event, the one the Done key raises.
    field->setEditingDidEndOnExit(ownerAction(screen, [](S& s) { s.actionUsernameEditDidFinish(); }));
  }
  return {view};
}

}  // namespace

// Has no guard against repeated calls; loadView wraps it in a once flag.
void RegisterSetupAccountNib() {
  host::uikit::registerNib(SetupAccountViewController::kNibName, setupAccountNib);
}
