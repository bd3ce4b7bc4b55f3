/*
 * Keeps track of which text input owns the on-screen keyboard and implements a one-line text field
 * on top of that. A single file-wide pointer names the current input; taking or releasing the
 * keyboard changes it, posts show or hide notices and tells the losing input that its editing
 * ended. Key presses come in through the functions in the keyboard namespace, which pass them to
 * the current input. The field edits only at the end of its UTF-8 text, and asks its delegate
 * about typed, deleted or cleared text in ranges counted in UTF-16 units.
 */
#include "host/uikit/TextField.h"

#include <chrono>

#include "host/foundation/NotificationCenter.h"
#include "host/foundation/RunLoop.h"
#include "host/graphics2d/Canvas.h"
#include "host/uikit/Application.h"
#include "host/uikit/KeyboardView.h"

namespace host::uikit {
namespace {
// Not owning: the input's destructor resets it, so it does not outlive the object it points to.
TextInput* gFirstResponder = nullptr;
// Counts the keyboard's comings and goings: a did-notice is posted only when nothing
// changed while the panel slid.
uint64_t gKeyboardTurn = 0;
constexpr double kKeyboardSeconds = 0.25;

// Posts the will-notice at once and the did-notice after the slide. The frame is where the panel
// ends up: on a screen 480 high at y 0 with a panel 216 high, y is 264 when showing and 480, just
// below the screen, when hiding.
void tfPostKeyboard(bool showing) {
  const uint64_t turn = ++gKeyboardTurn;
  const Rect screen = mainScreenBounds();
  const double h = KeyboardView::heightForWidth(screen.width);
  const nlohmann::json info = {
      {kKeyboardFrameEndUserInfoKey,
       {screen.x, showing ? screen.y + screen.height - h : screen.y + screen.height, screen.width, h}},
      {kKeyboardBoundsUserInfoKey, {0, 0, screen.width, h}},
      {kKeyboardAnimationDurationUserInfoKey, kKeyboardSeconds}};
  NotificationCenter::defaultCenter().post(
      showing ? kKeyboardWillShowNotification : kKeyboardWillHideNotification, info);
  RunLoop::main().performAfterDelay(
      std::chrono::milliseconds(static_cast<int>(kKeyboardSeconds * 1000)), [turn, showing, info] {
        if (turn != gKeyboardTurn) return;
        NotificationCenter::defaultCenter().post(
            showing ? kKeyboardDidShowNotification : kKeyboardDidHideNotification, info);
      });
}

// The length in bytes of the UTF-8 sequence starting with this byte (1 for a bad byte).
size_t tfSequenceLength(unsigned char c) {
  // The order of the tests matters: bytes from 0xF8 up fail this one and get 1 from the next,
  // while continuation bytes (0x80 to 0xBF) fall through to the last return.
  if (c >= 0xF0 && c < 0xF8) return 4;
  if (c >= 0xE0) return c < 0xF0 ? 3 : 1;
  if (c >= 0xC0) return 2;
  return 1;
}
}  // namespace

// A four-byte sequence needs a surrogate pair in UTF-16, so it counts as two units and any other
// as one: "a€😀" is 1 + 3 + 4 bytes and gives 1 + 1 + 2 = 4.
size_t utf16Length(const std::string& utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size();) {
    // The cap keeps a sequence cut off at the end of the string from carrying the index past it.
    const size_t n = std::min(tfSequenceLength(static_cast<unsigned char>(utf8[i])), utf8.size() - i);
    units += n == 4 ? 2 : 1;
    i += n;
  }
  return units;
}

TextInput::~TextInput() {
  // No notices from here: an input may go while the main loop itself is being reset.
  if (gFirstResponder == this) {
    gFirstResponder = nullptr;
    // Makes a did-notice still waiting on the run loop drop itself.
    ++gKeyboardTurn;
  }
}

TextInput* TextInput::current() { return gFirstResponder; }

bool TextInput::takeKeyboard() {
  if (gFirstResponder == this) return true;
  TextInput* previous = gFirstResponder;
  // Set before the previous input is told, so that input already sees itself without the keyboard
  // in its end-of-editing callbacks.
  gFirstResponder = this;
  // The input that had the keyboard ends its editing; the keyboard itself stays up.
  if (previous) previous->endedEditing();
  // Those callbacks run outside code that may have moved or released the keyboard; the caller must
  // then not begin editing.
  if (gFirstResponder != this) return false;
  if (!previous) tfPostKeyboard(true);
  return true;
}

bool TextInput::releaseKeyboard() {
  if (gFirstResponder != this) return false;
  // Cleared first, so a release called again from a notice or callback returns false instead of
  // ending the editing twice.
  gFirstResponder = nullptr;
  tfPostKeyboard(false);
  endedEditing();
  return true;
}

TextField::TextField(Rect frame) : View(frame) {}

TextField::~TextField() = default;

void TextField::setText(std::string text) {
  text_ = std::move(text);
  setNeedsDisplay();
}

void TextField::setPlaceholder(std::string text) {
  placeholder_ = std::move(text);
  setNeedsDisplay();
}

std::string TextField::displayedText() const {
  if (!secureTextEntry) return text_;
  std::string bullets;
  for (unsigned char c : text_)
    if ((c & 0xC0) != 0x80) bullets += "\u2022";  // one per character, whatever its bytes
  return bullets;
}

bool TextField::becomeFirstResponder() {
  if (isHidden()) return false;
  if (gFirstResponder == this) return true;
  // Holds the field while delegate and action run, since either may drop the last outside
  // reference.
  std::shared_ptr<View> keep = weak_from_this().lock();
  // Asked before the keyboard moves, so a refusal leaves the previous input editing.
  if (delegate_ && !delegate_->textFieldShouldBeginEditing(*this)) return false;
  if (!takeKeyboard()) return false;
  if (clearsOnBeginEditing) text_.clear();
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidBeginEditing(*this);
  // The delegate may have resigned the field just above. The action is copied so that it can
  // replace onBegin_ while running.
  if (onBegin_ && gFirstResponder == this) {
    auto action = onBegin_;
    action();
  }
  return true;
}

// Returns true even when the field did not have the keyboard; endedEditing runs only if it did.
bool TextField::resignFirstResponder() {
  std::shared_ptr<View> keep = weak_from_this().lock();
  releaseKeyboard();
  return true;
}

void TextField::endedEditing() {
  setNeedsDisplay();
  if (delegate_) delegate_->textFieldDidEndEditing(*this);
  if (onEnd_) {
    auto action = onEnd_;
    action();
  }
}

bool TextField::isClearButtonShown() const {
  return clearButtonWhileEditing && isFirstResponder() && !text_.empty();
}

void TextField::touchEnded(Point p, bool inside) {
  if (!inside) return;
  // The touch area is the right-hand 28 points at full height, larger than the drawn circle: in a
  // field 200 wide it starts at 172, the circle at 178.
  if (isClearButtonShown() && p.x - bounds().x >= bounds().width - 28) {
    if (delegate_ && !delegate_->shouldChangeCharactersInRange(*this, {0, utf16Length(text_)}, "")) return;
    setText({});
    return;
  }
  becomeFirstResponder();
}

void TextField::draw(cg::Canvas& canvas) {
  const Rect b = bounds();
  const cg::Rect box{0, 0, b.width, b.height};
  if (borderStyle == BorderStyle::RoundedRect) {
    canvas.fillRoundedRect(box, 5, cg::colorFromARGB(0xFFFFFFFF));
    canvas.strokeRoundedRect(box, 5, 1, cg::colorFromARGB(0xFFC7C7CC));
  } else if (borderStyle == BorderStyle::Line) {
    canvas.strokeRoundedRect(box, 0, 1, cg::colorFromARGB(0xFF000000));
  } else if (borderStyle == BorderStyle::Bezel) {
    // A sunken edge: darker along the top and left.
    canvas.fillRect(box, cg::colorFromARGB(0xFFFFFFFF));
    canvas.strokeRoundedRect(box, 0, 1, cg::colorFromARGB(0xFFA0A0A0));
    canvas.fillRect({0, 0, b.width, 2}, cg::colorFromARGB(0xFF707070));
    canvas.fillRect({0, 0, 2, b.height}, cg::colorFromARGB(0xFF909090));
  }
  const double inset = borderStyle == BorderStyle::None ? 0 : 7;
  const bool clearShown = isClearButtonShown();
  if (clearShown) {
    const double cx = b.width - 14, cy = b.height / 2;
    canvas.fillEllipse({cx - 8, cy - 8, 16, 16}, cg::colorFromARGB(0xFFB3B3B8));
    const cg::Color white = cg::colorFromARGB(0xFFFFFFFF);
    canvas.strokeLine(cx - 3.5, cy - 3.5, cx + 3.5, cy + 3.5, 1.6, white);
    canvas.strokeLine(cx + 3.5, cy - 3.5, cx - 3.5, cy + 3.5, 1.6, white);
  }
  cg::TextStyle style;
  style.size = fontSize;
  style.lineBreak = cg::LineBreakMode::TruncateHead;  // the end of what is typed stays in view
  const std::string shown = displayedText();
  const bool placeholder = shown.empty();
  const cg::TextSize need = cg::measureText(placeholder ? placeholder_ : shown, style, 0);
  // With nothing to measure, the line height falls back to 1.2 times the font size, so the caret
  // still has a height.
  const double h = std::min(need.height > 0 ? need.height : fontSize * 1.2, b.height);
  const double top = (b.height - h) / 2;
  const double width = b.width - 2 * inset - (clearShown ? 24 : 0);
  if (placeholder)
    canvas.drawText(placeholder_, style, {inset, top, width, h}, cg::colorFromARGB(placeholderColor));
  else
    canvas.drawText(shown, style, {inset, top, width, h}, cg::colorFromARGB(textColor));
  // The offset is capped at the text width, so the caret stays at the right edge once the text is
  // too long and loses its head.
  if (isFirstResponder()) {
    // The caret after the text (no blinking: pictures of a run stay the same).
    const double x = inset + (placeholder ? 0 : std::min(need.width, width)) + 1;
    canvas.fillRect({x, top, 2, h}, cg::colorFromARGB(0xFF007AFF));
  }
}

bool TextField::isFirstResponder() const { return gFirstResponder == this; }

// Null also when the keyboard belongs to an input of another kind.
TextField* TextField::firstResponder() { return dynamic_cast<TextField*>(gFirstResponder); }

void TextField::insertText(const std::string& utf8) {
  if (delegate_ && !delegate_->shouldChangeCharactersInRange(*this, {utf16Length(text_), 0}, utf8)) return;
  text_ += utf8;
  setNeedsDisplay();
}

void TextField::deleteBackward() {
  if (text_.empty()) return;
  // Steps back to the lead byte of the last character: in "a€" (4 bytes) end goes from 3 to 1, the
  // delegate is asked about range {1, 1}, and "a" remains.
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;  // continuation bytes
  const size_t units = utf16Length(text_.substr(end));
  if (delegate_ && !delegate_->shouldChangeCharactersInRange(*this, {utf16Length(text_) - units, units}, ""))
    return;
  text_.erase(end);
  setNeedsDisplay();
}

bool TextField::pressReturn() {
  if (!isReturnKeyEnabled()) return false;
  if (delegate_ && !delegate_->textFieldShouldReturn(*this)) return false;
  // The action may dismiss and free the field's owner: keep the field while it runs.
  std::shared_ptr<View> keep = weak_from_this().lock();
  // Editing ends before the exit action runs, so the delegate hears of the end first.
  resignFirstResponder();
  if (onExit_) {
    auto action = onExit_;
    action();
  }
  return true;
}

namespace keyboard {

// True means an input was there to receive the text; its delegate may still have refused it.
bool typeText(const std::string& utf8) {
  TextInput* input = TextInput::current();
  if (!input) return false;
  input->insertText(utf8);
  return true;
}

bool deleteBackward() {
  TextInput* input = TextInput::current();
  if (!input) return false;
  input->deleteBackward();
  return true;
}

bool pressReturn() {
  TextInput* input = TextInput::current();
  return input && input->pressReturn();
}

}  // namespace keyboard
}  // namespace host::uikit
