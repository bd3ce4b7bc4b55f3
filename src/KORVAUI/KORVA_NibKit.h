#pragma once
// Small builders for the overlay's view factories: views with their frames, fonts and
// bundle images, as an interface builder would lay them out.
#include <functional>
#include <memory>
#include <string>

#include "host/graphics2d/Png.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

namespace korvanib {

using host::uikit::Rect;

inline std::shared_ptr<host::uikit::ImageView> image(Rect frame, const std::string& name = {},
                                                     const std::string& highlighted = {}) {
  auto view = std::make_shared<host::uikit::ImageView>(name.empty() ? nullptr : host::cg::loadNamedImage(name), frame);
  if (!highlighted.empty()) view->setHighlightedImage(host::cg::loadNamedImage(highlighted));
  view->setUserInteractionEnabled(false);
  return view;
}

template <class L = host::uikit::Label>
std::shared_ptr<L> label(Rect frame, const std::string& font, double size, uint32_t color = 0xFF000000,
                         host::cg::TextAlignment alignment = host::cg::TextAlignment::Left) {
  auto view = std::make_shared<L>(frame);
  view->setFontNamed(font, size);
  view->setTextColor(color);
  view->setTextAlignment(alignment);
  return view;
}

inline std::shared_ptr<host::uikit::Button> button(Rect frame, const std::string& font, double size,
                                                   uint32_t color = 0xFFFFFFFF, const std::string& background = {}) {
  auto view = std::make_shared<host::uikit::Button>(frame);
  view->setFontNamed(font, size);
  view->setTitleColor(color);
  view->setTitleColor(color, host::uikit::ControlState::Selected);
  if (!background.empty()) view->setBackgroundImage(host::cg::loadNamedImage(background));
  return view;
}

template <class V>
std::shared_ptr<V> add(const std::shared_ptr<host::uikit::View>& parent, std::shared_ptr<V> child) {
  parent->addSubview(child);
  return child;
}

inline void setX(const std::shared_ptr<host::uikit::View>& view, double x) {
  if (!view) return;
  Rect f = view->frame();
  f.x = x;
  view->setFrame(f);
}

inline void shiftY(const std::shared_ptr<host::uikit::View>& view, double dy) {
  if (!view) return;
  Rect f = view->frame();
  f.y += dy;
  view->setFrame(f);
}

// Stretches a view laid out for a shorter screen down to its superview's bottom, with the
// subviews that ran its whole height, so the area behind never shows below it. Never
// shrinks it: a shorter area keeps the nib's layout.
inline void growToSuperviewBottom(host::uikit::View& view) {
  const host::uikit::View* parent = view.superview();
  if (!parent) return;
  Rect f = view.frame();
  const double height = parent->bounds().height - f.y;
  if (height <= f.height) return;
  for (const auto& child : view.subviews()) {
    Rect c = child->frame();
    if (c.y + c.height < f.height) continue;
    c.height = height - c.y;
    child->setFrame(c);
  }
  f.height = height;
  view.setFrame(f);
}

// A button action that reaches the owning controller while it lives (the views may
// outlive it in a superview).
template <class C, class F>
std::function<void()> ownerAction(C* owner, F f) {
  std::weak_ptr<host::uikit::ViewController> weak = owner->weak_from_this();
  return [weak, f] {
    if (auto o = weak.lock()) f(static_cast<C&>(*o));
  };
}

}  // namespace korvanib
