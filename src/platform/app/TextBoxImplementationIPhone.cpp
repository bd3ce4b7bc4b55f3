/*
 * Bridges a TextBox to a native text field by posting every view step to the main run loop. The
 * runtime-side object holds the field and a shared delegate, and the delegate builds the grey bar,
 * slides it in and out and takes it down. Text goes from the box into the field on showing, and
 * returns trimmed when the return key leads through the delegate back to the box. The delegate's
 * plain pointer back to the runtime side is cut before that side is destroyed, while posted steps
 * hold their own references to the delegate and the field.
 */
#include "platform/app/TextBoxImplementationIPhone.h"

#include <numbers>

#include "host/foundation/RunLoop.h"
#include "platform/app/RuntimeAppDelegate.h"
#include "runtime/ScreenAdapter.h"
#include "game/assets/TextManager.h"
#include "platform/engine/AppEngine.h"
#include "runtime/String.h"

namespace {

// Copied once when the program is loaded, before start-up stores the real long side.
const double gOverlayWidth = ScreenLongSide;

constexpr uint32_t kLightGrey = 0xFFAAAAAA;
// The game's text of a finished step ("Done").
constexpr int32_t kDoneTextId = 2066;

void onMain(std::function<void()> fn, bool wait) { host::RunLoop::main().performOnMain(std::move(fn), wait); }

}  // namespace

double TextBoxImplementationIPhone::overlayWidth() { return gOverlayWidth; }

// Blanks inside the text stay: " Ann Lee\t" gives first 1 and last 7, so seven characters, "Ann
// Lee", are kept. Text of blanks alone has no first character to find and gives an empty string.
std::string TextBoxImplementationIPhone::trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return text.substr(first, last - first + 1);
}

void TextBoxImplementationIPhone::install() {
  midp::TextBoxImplementation::setFactory([](midp::TextBox* owner) -> midp::TextBoxImplementation* {
    return new TextBoxImplementationIPhone(owner);
  });
}

// The wait matters: createTextField calls back into this object through setTextField, so textField
// is set only once that step has run. Showing or hiding copies this pointer and would otherwise
// pass on a null field.
TextBoxImplementationIPhone::TextBoxImplementationIPhone(midp::TextBox* owner)
    : TextBoxImplementation(owner), delegate(std::make_shared<TextBoxDelegate>(this)) {
  auto d = delegate;
  onMain([d] { d->createTextField(); }, true);
}

TextBoxImplementationIPhone::~TextBoxImplementationIPhone() {
  // Detaching comes first, so that a return key or a late step on the main thread finds a null
  // pointer instead of this object.
  delegate->detach();
  auto d = delegate;
  auto field = textField;
  // The step captures copies, never this: it is not waited for and may run after the destructor
  // has ended.
  onMain([d, field] { d->remove(field); }, false);
}

void TextBoxImplementationIPhone::showNotify() {
  auto d = delegate;
  auto field = textField;
  onMain([d, field] { d->showNotify(field); }, false);
}

void TextBoxImplementationIPhone::hideNotify() {
  auto d = delegate;
  auto field = textField;
  onMain([d, field] { d->hideNotify(field); }, false);
}

void TextBoxImplementationIPhone::endEditing() {
  // Held across both steps: a caller waiting on another thread lets go of the box once
  // it is dismissed.
  midp::ReferenceCountedPointer<midp::TextBox> box(getOwner());
  // A box already dismissed keeps the string it has, so a second return does not store the text
  // again.
  if (!box || !textField || box->isDismissed()) return;
  box->setString(midp::String::fromUtf8(trimmed(textField->text())));
  box->dismiss();
}

TextBoxDelegate::TextBoxDelegate(TextBoxImplementationIPhone* implementation)
    : m_implementation(implementation) {}

void TextBoxDelegate::createTextField() {
  if (!m_implementation) return;
  const double w = TextBoxImplementationIPhone::overlayWidth();
  auto container = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, w, kBarHeight});
  container->setName("TextEntryBar");
  container->setBackgroundColor(kLightGrey);
  // With a width of 480 the field is 424 wide and starts at 28; in the bar's height of 84 that
  // leaves 28 free on all four sides.
  auto field = std::make_shared<host::uikit::TextField>(host::uikit::Rect{28, 28, w - 56, 28});
  field->setBackgroundColor(kLightGrey);
  field->borderStyle = host::uikit::BorderStyle::RoundedRect;
  field->textColor = 0xFF000000;
  field->adjustsFontSizeToFitWidth = true;
  field->clearButtonWhileEditing = true;
  field->returnKeyType = host::uikit::ReturnKeyType::Done;
  // The key reads "Done" in the game's language, from its text tables.
  if (AppEngine* app = AppEngine::getInstance())
    if (midp::TextManager* tm = app->getTextManager())
      if (midp::String* done = tm->getString(kDoneTextId); done && done->length() > 0)
        field->returnKeyTitle = done->toUtf8();
  field->enablesReturnKeyAutomatically = true;

  midp::TextBox* box = m_implementation->getOwner();
  // The flags are bits and may be combined; without a box none is set and the field keeps the
  // settings above.
  const int32_t flags = box ? box->getInputFlags() : 0;
  // Lets the return key work on an empty field, which the setting above would keep disabled.
  if (flags & midp::TextBox::INPUT_RETURN_ON_EMPTY) field->enablesReturnKeyAutomatically = false;
  if (flags & midp::TextBox::INPUT_EMAIL) {
    field->autocorrection = false;
    field->autocapitalization = false;
    field->keyboardType = host::uikit::KeyboardType::EmailAddress;
  }
  if (flags & midp::TextBox::INPUT_SECURE) {
    field->autocorrection = false;
    field->autocapitalization = false;
    field->secureTextEntry = true;
  }
  if (box && box->getTitle()) field->setPlaceholder(box->getTitle()->toUtf8());

  container->addSubview(field);
  // The quarter turn makes the bar's width run along the parent's y axis, which is why the slides
  // below move it along x and centre it at half the display width in y.
  container->setRotation(std::numbers::pi / 2);
  m_container = container;
  m_implementation->setTextField(field);
}

// The field is refilled from the box at each showing, so typed text that was never stored is
// replaced; a box without a string empties it.
void TextBoxDelegate::showNotify(const std::shared_ptr<host::uikit::TextField>& field) {
  if (!field || !m_implementation) return;
  midp::TextBox* box = m_implementation->getOwner();
  field->setText(box && box->getString() ? box->getString()->toUtf8() : std::string());
  field->setDelegate(this);
  // The callback is kept by the field, which the delegate's own bar holds; a strong reference here
  // would keep the delegate alive through itself.
  std::weak_ptr<TextBoxDelegate> weak = weak_from_this();
  field->setEditingDidEndOnExit([weak] {
    if (auto d = weak.lock()) d->endEditing();
  });
  EAGLViewHost* glView = GetEAGLView();
  if (m_container && glView) {
    glView->addSubview(m_container);
    glView->bringSubviewToFront(m_container.get());
    viewWillAppear(*m_container);
  }
  field->becomeFirstResponder();
}

// The bar stays in the view tree after sliding; only remove takes it out. Clearing the delegate
// and the callback ends the field's way back to the box until the next showNotify.
void TextBoxDelegate::hideNotify(const std::shared_ptr<host::uikit::TextField>& field) {
  if (!field) return;
  if (m_container) viewWillDisappear(*m_container);
  field->resignFirstResponder();
  field->setDelegate(nullptr);
  field->setEditingDidEndOnExit(nullptr);
}

void TextBoxDelegate::viewWillAppear(host::uikit::View& container) {
  midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance();
  const int32_t h = adapter ? adapter->getDisplayHeight() : 320;
  const int32_t w = adapter ? adapter->getDisplayWidth() : 480;
  // The division is whole-number: for a height of 320 and a width of 480 the bar starts at (129,
  // 240) and comes to rest at (213, 240), a slide of 84.
  container.setCenter({static_cast<double>((2 * h) / 3 - 84), static_cast<double>(w / 2)});
  std::weak_ptr<TextBoxDelegate> weak = weak_from_this();
  container.animateCenter({static_cast<double>((2 * h) / 3), static_cast<double>(w / 2)}, kSlideSeconds,
                          [weak](bool) {
                            if (auto d = weak.lock()) d->animationDidStop();
                          });
  // Set after: an animation taken over above reports its stop at once.
  m_animating = true;
}

void TextBoxDelegate::viewWillDisappear(host::uikit::View& container) {
  midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance();
  const int32_t h = adapter ? adapter->getDisplayHeight() : 320;
  const int32_t w = adapter ? adapter->getDisplayWidth() : 480;
  std::weak_ptr<TextBoxDelegate> weak = weak_from_this();
  container.animateCenter({static_cast<double>(h / 3 + 84), static_cast<double>(w / 2)}, kSlideSeconds,
                          [weak](bool) {
                            if (auto d = weak.lock()) d->animationDidStop();
                          });
  m_animating = true;
}

// Leaves a running slide its 0.3 seconds, 300,000,000 nanoseconds, before the views go.
// m_animating starts out true, so a field that was never shown waits as long. The strong reference
// keeps the delegate alive until then, as its runtime side may already be gone.
void TextBoxDelegate::remove(const std::shared_ptr<host::uikit::TextField>& field) {
  auto self = shared_from_this();
  const double delay = m_animating ? kSlideSeconds : 0;
  host::RunLoop::main().performAfterDelay(std::chrono::nanoseconds(static_cast<int64_t>(delay * 1e9)),
                                          [self, field] { self->removeActual(field); });
}

void TextBoxDelegate::removeActual(const std::shared_ptr<host::uikit::TextField>& field) {
  if (field) field->removeFromSuperview();
  if (m_container) m_container->removeFromSuperview();
  m_container.reset();
}

// Does nothing once detach has cleared the pointer.
void TextBoxDelegate::endEditing() {
  if (m_implementation) m_implementation->endEditing();
}
