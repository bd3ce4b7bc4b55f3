// The pop-ups' view factories: dark rounded panels with a white title, a light message and
// orange (go on) and grey (go back) buttons; the loading pop-up's three stacked background
// pieces and its dots; the disabled dialog's page and its button back to the game.
#include <mutex>

#include "KORVAUI/KORVA_NibKit.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_RootPopups.h"

namespace {

using namespace korvanib;
using host::uikit::Button;
using host::uikit::Label;
using host::uikit::View;

// The first byte is alpha: 0xF0 leaves the panel slightly see-through, which suits a single view.
// Pieces laid over one another would show a darker band where they overlap, so they need
// kSolidPanel.
constexpr uint32_t kPanel = 0xF0161C24, kPanelEdge = 0xFF56626E, kTitle = 0xFFFFFFFF, kMessage = 0xFFD8DEE6;
constexpr uint32_t kGo = 0xFFF28C1E, kBack = 0xFF5B6670;
// Opaque: the loading pop-up's pieces overlap.
constexpr uint32_t kSolidPanel = 0xFF1B222B;

std::shared_ptr<View> panel(Rect frame) {
  auto v = std::make_shared<View>(frame);
  v->setBackgroundColor(kPanel);
  v->setCornerRadius(10);
  v->setBorder(1, kPanelEdge);
  return v;
}

// Adds the button to the parent at once, so the order of calls is also the order of the subviews.
// The highlighted title colour is set as well, which keeps a pressed button's title white. The
// caller gives the button its action.
std::shared_ptr<Button> flatButton(const std::shared_ptr<View>& parent, Rect frame, uint32_t colour) {
  auto b = add(parent, button(frame, "Helvetica-Bold", 14));
  b->setBackgroundColor(colour);
  b->setCornerRadius(6);
  b->setTitleColor(kTitle, host::uikit::ControlState::Highlighted);
  return b;
}

// Sits 6 points in from the top and right edges: a 280-point panel puts it at x 248, ending at
// 274. The action is left to the caller, because closing means something different for each
// pop-up.
std::shared_ptr<Button> closeCross(const std::shared_ptr<View>& parent, double panelWidth) {
  auto b = add(parent, button({panelWidth - 32, 6, 26, 26}, "Helvetica-Bold", 16));
  b->setTitle("\u00D7");
  return b;
}

std::shared_ptr<Label> titleLabel(const std::shared_ptr<View>& parent, Rect frame) {
  auto l = add(parent, label(frame, "Helvetica-Bold", 15, kTitle));
  l->setLineBreakMode(host::cg::LineBreakMode::TruncateTail);
  return l;
}

// The font starts as Arial 13 and a caller may change it afterwards, as the loading pop-up does.
// That pop-up also passes a line count; titledPanel leaves it at 0.
std::shared_ptr<Label> messageLabel(const std::shared_ptr<View>& parent, Rect frame, int lines = 0) {
  auto l = add(parent, label(frame, "Arial", 13, kMessage, host::cg::TextAlignment::Center));
  l->setNumberOfLines(lines);
  l->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  return l;
}

// Gives the view to the owner when the owner really is a C, and returns it typed so the caller can
// fill in its outlets. A null owner or one of another class gives null: nothing is set then, and
// the factory still returns the finished view.
template <class C>
C* owned(host::uikit::ViewController* owner, const std::shared_ptr<View>& view) {
  auto* c = dynamic_cast<C*>(owner);
  if (c) c->setView(view);
  return c;
}

// The one-line height of a font: the loading pop-up's title starts one line high.
double lineHeight(const std::string& font, double size) {
  // "Ag" has both an ascender and a descender, and the 1000-point box is wide enough that it can't
  // wrap, so the height is that of a single line.
  return host::uikit::measureText("Ag", host::uikit::fontNamed(font, size), {1000, 1000}).height;
}

void registerErrorPopup() {
  // The factory builds a fresh set of views on each run and captures nothing. The name it is
  // registered under comes from the controller itself, so the two can't drift apart.
  host::uikit::registerNib(KORVA_PopupErrorMessageViewController::getNibName(), [](host::uikit::
                                                                                       ViewController*
                                                                                           owner) {
    auto v = std::make_shared<View>(Rect{0, 0, 280, 150});
    v->setName("PopupError");
    auto bg = std::make_shared<View>(Rect{0, 0, 280, 150});
    bg->setCornerRadius(10);
    bg->setBorder(1, kPanelEdge);
    auto sign = add(v, image({10, 14, 24, 24}, "popup_error_sign.png"));
    auto title = add(v, label({44, 14, 226, 24}, "Helvetica-Bold", 16, kTitle));
    auto message = add(v, label({15, 43, 250, 54}, "Arial", 12, kMessage, host::cg::TextAlignment::Center));
    message->setNumberOfLines(3);
    message->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    // The two buttons are 120 wide with 15 points outside and 10 between: 15 to 135, then 145 to
    // 265 of 280. The left grey one is button 1 and the right orange one button 2, and the actions
    // below rely on that order.
    auto first = flatButton(v, {15, 104, 120, 34}, kBack);
    auto second = flatButton(v, {145, 104, 120, 34}, kGo);
    if (auto* c = owned<KORVA_PopupErrorMessageViewController>(owner, v)) {
      c->mBGView = bg;
      c->mErrorImgView = sign;
      c->mTitleLblView = title;
      c->mMessageLblView = message;
      c->mButton1View = first;
      c->mButton2View = second;
      using P = KORVA_PopupErrorMessageViewController;
      // The lambda takes the controller as a parameter instead of capturing it; ownerAction ties
      // it to c. P has to name the same class as c.
      first->setAction(ownerAction(c, [](P& p) { p.button1Pressed(); }));
      second->setAction(ownerAction(c, [](P& p) { p.button2Pressed(); }));
    }
    return host::uikit::NibViews{v};
  });
}

void registerLoadingPopup() {
  host::uikit::registerNib("KORVA_PopupResultsLoadingViewController", [](host::uikit::ViewController* owner) {
    // Laid out for a two-line title and a message; the pop-up takes out what is not shown.
    const double line = lineHeight("Helvetica-Bold", 15);
    // The title starts at 18 and gets room for two lines, then a gap of 4, then 34 points of
    // message. With a line height of 18, messageY is 18 + 36 + 4 = 58, bottomY is 92 and the whole
    // view is 152 high.
    const double messageY = 18 + 2 * line + 4, bottomY = messageY + 34;
    auto v = std::make_shared<View>(Rect{0, 0, 260, bottomY + 60});
    v->setName("PopupLoading");
    // Top and bottom are rounded; the middle, drawn over their inner corners, stretches.
    auto top = add(v, std::make_shared<View>(Rect{0, 0, 260, 24}));
    top->setBackgroundColor(kSolidPanel);
    top->setCornerRadius(10);
    auto bottom = add(v, image({0, bottomY, 260, 60}));
    bottom->setBackgroundColor(kSolidPanel);
    bottom->setCornerRadius(10);
    // Has to be added after the top and the bottom, since later subviews draw over earlier ones.
    // It runs from 12 to bottomY + 6, so it overlaps the top piece by 12 points and the bottom one
    // by 6, and no gap shows between them.
    auto middle = add(v, image({0, 12, 260, bottomY + 6 - 12}));
    middle->setBackgroundColor(kSolidPanel);
    auto title =
        add(v, label({15, 18, 230, line}, "Helvetica-Bold", 15, kTitle, host::cg::TextAlignment::Center));
    // Two lines are allowed although the frame is one line high; the message is already placed
    // below room for two.
    title->setNumberOfLines(2);
    title->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
    auto message = messageLabel(v, {15, messageY, 230, 34}, 2);
    // Replaces the Arial 13 that messageLabel has just set.
    message->setFontNamed("Arial", 12);
    // The three dots are 16 wide and 24 apart, from 98 to 162, which centres them on 130, the
    // middle of the 260-point view. They get no picture here; the controller receives them through
    // its three indicator outlets.
    auto left = add(v, image({98, bottomY + 20, 16, 16}));
    auto centre = add(v, image({122, bottomY + 20, 16, 16}));
    auto right = add(v, image({146, bottomY + 20, 16, 16}));
    // Placed by hand, closer to the corner than closeCross would put it: x 230, y 2 instead of
    // 228, 6. It overlaps the title's right end, so it is added after the title to lie on top.
    auto cancel = add(v, button({230, 2, 26, 26}, "Helvetica-Bold", 16));
    cancel->setTitle("\u00D7");
    if (auto* c = owned<KORVA_PopupResultsLoadingViewController>(owner, v)) {
      c->mTitleLblView = title;
      c->mMessageLblView = message;
      c->mBackgroundMiddle = middle;
      c->mBackgroundBottom = bottom;
      c->mActivityIndicatorLeftView = left;
      c->mActivityIndicatorMiddleView = centre;
      c->mActivityIndicatorRightView = right;
      c->mCancelBtn = cancel;
      using P = KORVA_PopupResultsLoadingViewController;
      cancel->setAction(ownerAction(c, [](P& p) { p.cancelPressed(); }));
    }
    return host::uikit::NibViews{v};
  });
}

// A panel with a title, a close cross and a message: what every small pop-up starts from.
std::shared_ptr<View> titledPanel(host::uikit::ViewController* owner, const char* name, Rect frame,
                                  Rect message, std::shared_ptr<Button>* close) {
  // The title is 56 narrower than the panel and starts at 16, so on a 280-point panel it ends at
  // 240, 8 points before the cross at 248. A change to either the title's inset or the cross's
  // place must keep them apart.
  auto v = panel(frame);
  v->setName(name);
  auto title = titleLabel(v, {16, 14, frame.width - 56, 22});
  auto text = messageLabel(v, message);
  *close = closeCross(v, frame.width);
  // Sets the view and the two shared labels through the base class, so the factories that use this
  // need no call to owned. The cross is handed back through close whether or not the owner
  // matches, and the caller stores it and sets its action.
  if (auto* p = dynamic_cast<KORVA_Popup*>(owner)) {
    p->setView(v);
    p->mTitleLblView = title;
    p->mMessageLblView = text;
  }
  return v;
}

// Registration success and sign-in required: one button, centred, and the close cross.
template <class P>
void registerOneButtonPopup(const char* nib, const char* name) {
  // The lambda keeps the name pointer, not a copy of the text, so the name must outlive the
  // registration. The callers pass string literals, which do.
  host::uikit::registerNib(nib, [name](host::uikit::ViewController* owner) {
    std::shared_ptr<Button> close;
    auto v = titledPanel(owner, name, {0, 0, 280, 170}, {16, 44, 248, 70}, &close);
    // 140 wide at x 70 leaves 70 points on either side of the 280-point panel.
    auto first = flatButton(v, {70, 124, 140, 34}, kGo);
    if (auto* c = dynamic_cast<P*>(owner)) {
      c->mButton1View = first;
      c->mCloseView = close;
      first->setAction(ownerAction(c, [](P& p) { p.button1Pressed(); }));
      // The cross dismisses the pop-up directly and doesn't go through button1Pressed, so closing
      // is not taken for the button's go-ahead.
      close->setAction(ownerAction(c, [](P& p) { p.dismissPopup(); }));
    }
    return host::uikit::NibViews{v};
  });
}

void registerSmallPopups() {
  host::uikit::registerNib("KORVA_PopupMessageViewController", [](host::uikit::ViewController* owner) {
    std::shared_ptr<Button> close;
    auto v = titledPanel(owner, "PopupMessage", {0, 0, 280, 120}, {16, 16, 248, 40}, &close);
    // x 140 is half the panel's width, and y 84 lies below the message, which ends at 56.
    auto spinner = add(v, std::make_shared<host::uikit::ActivityIndicator>(host::uikit::Point{140, 84}));
    if (auto* c = dynamic_cast<KORVA_PopupMessageViewController*>(owner)) {
      c->mActivityIndicatorView = spinner;
      c->mCloseBtnView = close;
      using P = KORVA_PopupMessageViewController;
      close->setAction(ownerAction(c, [](P& p) { p.closePressed(); }));
    }
    return host::uikit::NibViews{v};
  });
  registerOneButtonPopup<KORVA_PopupRegSuccessViewController>("KORVA_PopupRegSuccessViewController", "PopupRegSuccess");
  registerOneButtonPopup<KORVA_PopupRequiredSignInViewController>("KORVA_PopupRequiredSignInViewController",
                                                                  "PopupRequiredSignIn");
  host::uikit::registerNib("KORVA_PopupReportUserViewController", [](host::uikit::ViewController* owner) {
    std::shared_ptr<Button> close;
    auto v = titledPanel(owner, "PopupReportUser", {0, 0, 280, 230}, {16, 42, 248, 36}, &close);
    // The field starts at 82, just under the message's end at 78, and ends at 162, 16 above the
    // buttons. Moving one of these rows means moving those below it and the panel's height.
    auto text = add(v, std::make_shared<host::uikit::TextView>(Rect{16, 82, 248, 80}));
    text->setBackgroundColor(0xFFFFFFFF);
    text->setCornerRadius(4);
    text->setFont(13, false);
    auto cancel = flatButton(v, {16, 178, 120, 36}, kBack);
    auto report = flatButton(v, {144, 178, 120, 36}, kGo);
    if (auto* c = dynamic_cast<KORVA_PopupReportUserViewController*>(owner)) {
      c->mReportText = text;
      c->mReportView = report;
      c->mCancelView = cancel;
      c->mCloseView = close;
      using P = KORVA_PopupReportUserViewController;
      report->setAction(ownerAction(c, [](P& p) { p.reportPressed(); }));
      cancel->setAction(ownerAction(c, [](P& p) { p.cancelPressed(); }));
      // The cross does the same as the cancel button, so there is one way out without a report.
      close->setAction(ownerAction(c, [](P& p) { p.cancelPressed(); }));
    }
    return host::uikit::NibViews{v};
  });
  host::uikit::registerNib("KORVA_PopupBlockUserViewController", [](host::uikit::ViewController* owner) {
    std::shared_ptr<Button> close;
    auto v = titledPanel(owner, "PopupBlockUser", {0, 0, 280, 180}, {16, 42, 248, 70}, &close);
    // The same button row as in the report pop-up: 16 to 136 and 144 to 264, with 8 between and 16
    // outside.
    auto cancel = flatButton(v, {16, 128, 120, 36}, kBack);
    auto block = flatButton(v, {144, 128, 120, 36}, kGo);
    if (auto* c = dynamic_cast<KORVA_PopupBlockUserViewController*>(owner)) {
      c->mBlockView = block;
      c->mCancelView = cancel;
      c->mCloseView = close;
      using P = KORVA_PopupBlockUserViewController;
      block->setAction(ownerAction(c, [](P& p) { p.blockPressed(); }));
      cancel->setAction(ownerAction(c, [](P& p) { p.cancelPressed(); }));
      close->setAction(ownerAction(c, [](P& p) { p.cancelPressed(); }));
    }
    return host::uikit::NibViews{v};
  });
  host::uikit::registerNib(
      "KORVA_PopupContactsPermissionViewController", [](host::uikit::ViewController* owner) {
        std::shared_ptr<Button> close;
        auto v = titledPanel(owner, "PopupContactsPermission", {0, 0, 280, 180}, {16, 42, 248, 70}, &close);
        auto no = flatButton(v, {16, 128, 120, 36}, kBack);
        auto yes = flatButton(v, {144, 128, 120, 36}, kGo);
        if (auto* c = dynamic_cast<KORVA_PopupContactsPermissionViewController*>(owner)) {
          c->mYesView = yes;
          c->mNoView = no;
          c->mCloseView = close;
          using P = KORVA_PopupContactsPermissionViewController;
          yes->setAction(ownerAction(c, [](P& p) { p.yesPressed(); }));
          no->setAction(ownerAction(c, [](P& p) { p.noPressed(); }));
          // Closing the pop-up counts as a no, so permission is given by the yes button alone.
          close->setAction(ownerAction(c, [](P& p) { p.noPressed(); }));
        }
        return host::uikit::NibViews{v};
      });
}

void registerDisabledDialog() {
  host::uikit::registerNib("KORVA_HalvexDisabledDialog", [](host::uikit::ViewController* owner) {
    // The top 22 points stay clear: the root lays screens 22 points under the bar's foot.
    auto v = std::make_shared<View>(Rect{0, 0, 320, 367});
    v->setName("HalvexDisabledDialog");
    v->setBackgroundColor(0xFFF4F4F4);
    // Starts at 32, 10 points under the clear strip, and ends at 294, 12 above the button.
    auto page = add(v, std::make_shared<host::uikit::WebView>(Rect{10, 32, 300, 262}));
    page->setBackgroundColor(0xFFFFFFFF);
    auto back = flatButton(v, {60, 306, 200, 40}, kGo);
    // This dialog goes through owned and not titledPanel, as it has a full page of its own and no
    // title, message or cross.
    if (auto* c = owned<KORVA_HalvexDisabledDialog>(owner, v)) {
      c->mUserFeedbackText = page;
      c->mBackToGame = back;
      using D = KORVA_HalvexDisabledDialog;
      back->setAction(ownerAction(c, [](D& d) { d.backToGamePressed(); }));
    }
    return host::uikit::NibViews{v};
  });
}

}  // namespace

// Must have run before one of these pop-ups is loaded by name. Calling it again does nothing, and
// a second thread calling during the first run waits until all the factories are registered.
void KORVA_RegisterPopupNibs() {
  static std::once_flag once;
  std::call_once(once, [] {
    registerErrorPopup();
    registerLoadingPopup();
    registerSmallPopups();
    registerDisabledDialog();
  });
}
