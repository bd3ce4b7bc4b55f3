/*
 * Ties a text box to its platform object, which the installed factory makes in the constructor, so
 * a factory set later does not reach existing boxes; without one, both notify calls do nothing.
 */
#include "runtime/TextBox.h"

#include <atomic>

#include "runtime/Display.h"

namespace midp {
namespace {
std::atomic<TextBoxImplementation::Factory> gTextBoxFactory{nullptr};
}  // namespace

void TextBoxImplementation::setFactory(Factory factory) { gTextBoxFactory.store(factory); }

TextBoxImplementation* TextBoxImplementation::create(TextBox* owner) {
  Factory factory = gTextBoxFactory.load();
  return factory ? factory(owner) : nullptr;
}

TextBox::TextBox(String* title, String* text, int32_t maxSize, int32_t constraints, int32_t inputFlags) {
  setTitle(title);
  setString(text);
  setMaxSize(maxSize);
  setConstraints(constraints);
  setInputFlags(inputFlags);
  // Comes last so that the factory gets a box whose fields are already set.
  implementation_ = TextBoxImplementation::create(this);
}

TextBox::~TextBox() { delete implementation_; }

void TextBox::showNotify() {
  if (implementation_) implementation_->showNotify();
}

void TextBox::hideNotify() {
  if (implementation_) implementation_->hideNotify();
}

void TextBox::show(Display* d) {
  // A box that is already current would otherwise become its own previous_, and dismiss would lead
  // back to it.
  if (!d || d->getCurrent() == this) return;
  previous_ = d->getCurrent();
  d->setCurrent(this);
}

void TextBox::dismiss() {
  // The display may hold the last reference to the text box: keep it alive until done.
  ReferenceCountedPointer<Displayable> self(this);
  if (Display* d = getDisplay()) {
    // The local keeps the screen alive once the field lets go of it.
    ReferenceCountedPointer<Displayable> previous = previous_;
    previous_ = nullptr;
    d->setCurrent(previous.get());
  }
  dismissed_.store(true);
}

}  // namespace midp
