#pragma once
// Named view trees in place of interface-builder files. A factory registered under a
// name builds the views with their frames, fonts and images, binds the outlets of the
// owner it is given (a view controller, or null for a nib of views only) and answers its
// top-level views in order. Loading a name nobody registered answers no views.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/uikit/View.h"

namespace host::uikit {

using NibViews = std::vector<std::shared_ptr<View>>;
using NibFactory = std::function<NibViews(ViewController* owner)>;

// Registers (or replaces) the factory of a name.
void registerNib(const std::string& name, NibFactory factory);
bool hasNib(const std::string& name);
NibViews loadNibNamed(const std::string& name, ViewController* owner);

// The first top-level view of the type, or null.
template <class T>
std::shared_ptr<T> firstNibObject(const NibViews& views) {
  for (const auto& view : views)
    if (auto typed = std::dynamic_pointer_cast<T>(view)) return typed;
  return nullptr;
}

}  // namespace host::uikit
