/*
 * Draws an on-screen keyboard and turns taps into calls on the keyboard functions, which do the
 * editing. The language picks a table of letter rows; keys() computes the frames from it and the
 * current bounds on each call. Drawing and hit testing both go through keys(), so what is shown
 * and what responds can't drift apart.
 */
#include "host/uikit/KeyboardView.h"

#include <algorithm>

#include "host/device/Device.h"
#include "host/graphics2d/Canvas.h"
#include "host/uikit/TextField.h"

namespace host::uikit {
namespace {

struct KeyboardLayout {
  const char* language;  // the two letters of the language code
  const char* const rows[3];
  const char* returnTitle;
  const char* doneTitle;
};

// The first layout is every other language's.
const KeyboardLayout kLayouts[] = {
    {"en", {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"}, "return", "Done"},
    {"fr", {"AZERTYUIOP", "QSDFGHJKLM", "WXCVBN"}, "retour", "OK"},
};

// Compares the first two characters, so "fr-CA" gets the French rows, while "de" or an empty
// string falls back to the first layout.
const KeyboardLayout& layoutFor(const std::string& language) {
  for (const KeyboardLayout& l : kLayouts)
    if (language.compare(0, 2, l.language) == 0) return l;
  return kLayouts[0];
}

}  // namespace

// The first preferred language wins; the locale's language serves when that list is empty or
// starts with an empty entry.
std::string deviceKeyboardLanguage() {
  const std::vector<std::string> languages = preferredLanguages();
  if (!languages.empty() && !languages.front().empty()) return languages.front();
  return localeLanguageCode();
}

KeyboardView::KeyboardView(Rect frame) : View(frame) {
  setName("Keyboard");
  setBackgroundColor(0xFFD1D5DB);
  setLanguage(deviceKeyboardLanguage());
}

// The rows belong to the static table, so they outlive any change of language. The return key's
// label is kept apart: for the new language's word, pass returnTitle() to setReturnKeyTitle.
void KeyboardView::setLanguage(const std::string& language) {
  language_ = language;
  rows_ = layoutFor(language).rows;
  setNeedsDisplay();
}

std::string KeyboardView::returnTitle(bool done) const {
  const KeyboardLayout& l = layoutFor(language_);
  return done ? l.doneTitle : l.returnTitle;
}

void KeyboardView::setReturnKeyTitle(std::string title) {
  returnTitle_ = std::move(title);
  setNeedsDisplay();
}

// Frames are relative to the view's top left corner. At 320 x 216 the gap is 4, a row is (216 -
// 20) / 4 = 49 high and a letter (320 - 44) / 10 = 27.6 wide, so ten letters fill the width
// between the outer gaps.
std::vector<KeyboardView::Key> KeyboardView::keys() const {
  const Rect b = bounds();
  const double gap = std::max(3.0, b.width / 80);
  const double rowHeight = (b.height - 5 * gap) / 4;
  const double keyWidth = (b.width - 11 * gap) / 10;
  std::vector<Key> laidOut;
  for (int row = 0; row < 3; ++row) {
    const std::string letters = rows_[row];
    // Shorter rows are centred with the same key width: nine letters take 280.4 of 320 and start
    // at 19.8. The size minus one relies on rows not being empty.
    const double rowWidth = letters.size() * keyWidth + (letters.size() - 1) * gap;
    double x = (b.width - rowWidth) / 2;
    const double y = gap + row * (rowHeight + gap);
    for (char letter : letters) {
      laidOut.push_back({KeyKind::Letter, letter, {x, y, keyWidth, rowHeight}});
      x += keyWidth + gap;
    }
  }
  const double y = gap + 3 * (rowHeight + gap);
  const double sideWidth = keyWidth * 2.5;
  // Space takes what the two side keys and four gaps leave: 320 - 16 - 138 = 166.
  const double spaceWidth = b.width - 4 * gap - 2 * sideWidth;
  laidOut.push_back({KeyKind::Delete, 0, {gap, y, sideWidth, rowHeight}});
  laidOut.push_back({KeyKind::Space, 0, {2 * gap + sideWidth, y, spaceWidth, rowHeight}});
  laidOut.push_back({KeyKind::Return, 0, {b.width - gap - sideWidth, y, sideWidth, rowHeight}});
  return laidOut;
}

// The result points into laidOut, so the caller must keep that vector alive and unchanged while
// using the key. Points in the gaps match no key.
const KeyboardView::Key* KeyboardView::keyAt(Point p, std::vector<Key>& laidOut) const {
  laidOut = keys();
  for (const Key& k : laidOut)
    if (p.x >= k.frame.x && p.x < k.frame.x + k.frame.width && p.y >= k.frame.y &&
        p.y < k.frame.y + k.frame.height)
      return &k;
  return nullptr;
}

void KeyboardView::touchEnded(Point p, bool inside) {
  std::vector<Key> laidOut;
  const Key* key = inside ? keyAt(p, laidOut) : nullptr;
  if (!key) return;
  switch (key->kind) {
    case KeyKind::Letter: {
      // A word starts with a capital where the field asks for it, as the phone's keyboard does.
      const TextField* field = TextField::firstResponder();
      // The empty test has to come before back(), which is undefined on an empty string. With no
      // focused field the letter is typed in lower case.
      const bool capital = field && field->autocapitalization && (field->text().empty() || field->text().back() == ' ');
      // Layout letters are capitals, so the offset lowers them: 'Q' becomes 'q'.
      keyboard::typeText(std::string(1, capital ? key->letter : static_cast<char>(key->letter - 'A' + 'a')));
      break;
    }
    case KeyKind::Delete:
      keyboard::deleteBackward();
      break;
    case KeyKind::Space:
      keyboard::typeText(" ");
      break;
    case KeyKind::Return:
      keyboard::pressReturn();
      break;
  }
}

void KeyboardView::draw(cg::Canvas& canvas) {
  const std::vector<Key> laidOut = keys();
  // Reading the first key is valid because keys() returns at least the three bottom ones.
  const double rowHeight = laidOut.front().frame.height;
  const cg::Color keyColor = cg::colorFromARGB(0xFFFFFFFF);
  const cg::Color darkKey = cg::colorFromARGB(0xFFADB3BC);
  const cg::Color ink = cg::colorFromARGB(0xFF000000);
  cg::TextStyle style;
  style.size = std::max(8.0, rowHeight * 0.5);
  style.alignment = cg::TextAlignment::Center;
  cg::TextStyle small = style;
  small.size = std::max(7.0, rowHeight * 0.38);
  // One measured height serves all letters, which keeps them level across a row.
  const cg::TextSize letter = cg::measureText("W", style, 0);
  for (const Key& k : laidOut) {
    const Rect& f = k.frame;
    const bool dark = k.kind == KeyKind::Delete || k.kind == KeyKind::Return;
    canvas.fillRoundedRect({f.x, f.y, f.width, f.height}, 5, dark ? darkKey : keyColor);
    if (k.kind == KeyKind::Letter) {
      canvas.drawText(std::string(1, k.letter), style, {f.x, f.y + (f.height - letter.height) / 2, f.width, letter.height},
                      ink);
    } else if (dark) {
      const std::string title = k.kind == KeyKind::Return ? returnTitle_ : std::string("\u232B");
      const cg::TextSize label = cg::measureText(title, small, f.width);
      canvas.drawText(title, small, {f.x, f.y + (f.height - label.height) / 2, f.width, label.height}, ink);
    }
  }
}

}  // namespace host::uikit
