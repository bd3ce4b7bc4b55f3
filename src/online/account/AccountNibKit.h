#pragma once
// What the account screens' view factories share: their colours, the page, captions,
// fields and buttons as the screens lay them out.
#include <memory>
#include <mutex>
#include <string>

#include "KORVAUI/KORVA_NibKit.h"
#include "host/uikit/Nib.h"
#include "host/uikit/TextField.h"

namespace accountnib {

using korvanib::Rect;

inline constexpr uint32_t kPage = 0xFFEAEFF3, kInk = 0xFF2B3440, kCaption = 0xFF5A6572, kField = 0xFFFFFFFF,
                          kGo = 0xFFF28C1E, kLink = 0xFF1D5FA8;

// A page-sized view of the screen.
inline std::shared_ptr<host::uikit::View> page(const std::string& name, Rect frame = {0, 0, 320, 367}) {
  auto v = std::make_shared<host::uikit::View>(frame);
  v->setName(name);
  v->setBackgroundColor(kPage);
  v->setClipsToBounds(true);
  return v;
}

inline std::shared_ptr<host::uikit::Label> title(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto l = korvanib::add(parent, korvanib::label(frame, "Helvetica-Bold", 17, kInk));
  l->setNumberOfLines(1);
  return l;
}

inline std::shared_ptr<host::uikit::Label> caption(const std::shared_ptr<host::uikit::View>& parent, Rect frame,
                                                   double size = 13, uint32_t ink = kCaption) {
  auto l = korvanib::add(parent, korvanib::label(frame, "Arial", size, ink));
  l->setNumberOfLines(0);
  l->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  return l;
}

// A rounded text field; a password field masks what is typed.
inline std::shared_ptr<host::uikit::TextField> field(const std::shared_ptr<host::uikit::View>& parent, Rect frame,
                                                     bool password) {
  auto f = korvanib::add(parent, std::make_shared<host::uikit::TextField>(frame));
  f->borderStyle = host::uikit::BorderStyle::RoundedRect;
  f->setBackgroundColor(kField);
  f->fontSize = 15;
  f->textColor = kInk;
  f->autocorrection = false;
  f->autocapitalization = false;
  f->secureTextEntry = password;
  f->keyboardType = password ? host::uikit::KeyboardType::Default : host::uikit::KeyboardType::EmailAddress;
  f->returnKeyType = host::uikit::ReturnKeyType::Done;
  return f;
}

inline std::shared_ptr<host::uikit::Button> goButton(const std::shared_ptr<host::uikit::View>& parent, Rect frame) {
  auto b = korvanib::add(parent, korvanib::button(frame, "Helvetica-Bold", 15));
  b->setBackgroundColor(kGo);
  b->setCornerRadius(6);
  return b;
}

// A view factory registered once, whatever the number of callers.
template <class F>
void registerOnce(std::once_flag& once, const char* name, F factory) {
  std::call_once(once, [&] { host::uikit::registerNib(name, factory); });
}

}  // namespace accountnib
