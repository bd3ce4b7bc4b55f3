#pragma once
// A label that fits its height (and, unless told to keep it, its width) to its text, at
// least its initial frame, with an optional cap on the lines, and tells a delegate.
#include <optional>
#include <string>

#include "host/uikit/Label.h"

class KORVA_AutoSizeLabel;

class KORVA_AutoSizeLabelDelegate {
 public:
  virtual ~KORVA_AutoSizeLabelDelegate() = default;
  virtual void autoLabelChangedSize(KORVA_AutoSizeLabel& label) = 0;
};

class KORVA_AutoSizeLabel : public host::uikit::Label {
 public:
  explicit KORVA_AutoSizeLabel(host::uikit::Rect frame = {});

  // Resizes to the text (null: back to the initial frame), tells the delegate, then
  // shows the text.
  void setText(const std::optional<std::string>& text);

  KORVA_AutoSizeLabelDelegate* autoSizeDelegate = nullptr;  // not owned
  host::uikit::Rect initialFrame;
  bool mPreserveOriginalWidth = false;
  int mMaxNumLines = 0;
};
