// What the overlay's screens need of the views: named view factories, buttons with a
// selected state and per-state pictures, highlighted image views, text measured in a box
// by the layout that draws it, named fonts, and a text field that may refuse to edit.
#include <gtest/gtest.h>

#include "host/graphics2d/Image.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"
#include "host/uikit/Nib.h"
#include "host/uikit/TextField.h"
#include "support/TestSupport.h"

namespace {

using namespace host::uikit;

class NibsButtonsText : public testsupport::VirtualLoopTest {};

struct Owner : ViewController {
  std::shared_ptr<Label> title;
};

TEST_F(NibsButtonsText, ANamedFactoryBuildsItsViewsAndBindsTheOwnersOutlets) {
  registerNib("TestPanel", [](ViewController* owner) -> NibViews {
    auto panel = std::make_shared<View>(Rect{0, 0, 100, 40});
    auto title = std::make_shared<Label>(Rect{5, 5, 90, 20}, "Hello");
    panel->addSubview(title);
    if (auto* o = dynamic_cast<Owner*>(owner)) o->title = title;
    return {panel, std::make_shared<Label>(Rect{}, "second")};
  });
  Owner owner;
  const NibViews views = loadNibNamed("TestPanel", &owner);
  ASSERT_EQ(views.size(), 2u);
  ASSERT_TRUE(owner.title);
  EXPECT_EQ(owner.title->superview(), views[0].get());
  EXPECT_EQ(firstNibObject<Label>(views)->text(), "second");
  EXPECT_TRUE(hasNib("TestPanel"));
  EXPECT_TRUE(loadNibNamed("NoSuchNib", &owner).empty());
  EXPECT_EQ(firstNibObject<Button>(views), nullptr);
}

TEST_F(NibsButtonsText, SelectedButtonsShowTheirSelectedTitleAndPictureUntilTouched) {
  Button button({0, 0, 60, 30}, "Off");
  auto normal = host::cg::Image::create(4, 4), chosen = host::cg::Image::create(4, 4);
  button.setImage(normal);
  button.setImage(chosen, ControlState::Selected);
  button.setTitle("On", ControlState::Selected);
  EXPECT_EQ(button.state(), ControlState::Normal);
  button.setSelected(true);
  EXPECT_EQ(button.state(), ControlState::Selected);
  EXPECT_EQ(button.title(button.state()), "On");
  EXPECT_EQ(button.image(button.state()), chosen);
  button.touchBegan({1, 1});  // a finger down shows the highlight over the selection
  EXPECT_EQ(button.state(), ControlState::Highlighted);
  EXPECT_EQ(button.image(button.state()), normal);  // no picture of its own: the normal one
  button.touchCancelled();
  button.setEnabled(false);
  EXPECT_EQ(button.state(), ControlState::Disabled);
  button.setEnabled(true);
  button.setSelected(false);
  EXPECT_EQ(button.title(button.state()), "Off");

  ImageView view(normal);
  view.setHighlightedImage(chosen);
  EXPECT_FALSE(view.isHighlighted());
  view.setHighlighted(true);
  EXPECT_TRUE(view.isHighlighted());
}

TEST_F(NibsButtonsText, TextIsMeasuredInItsBoxWithTheNamedFontsSizeAndWeight) {
  const host::cg::TextStyle arial10 = fontNamed("Arial", 10), arial12 = fontNamed("Arial", 12);
  const host::cg::TextStyle bold = fontNamed("Helvetica-Bold", 12);
  EXPECT_EQ(arial12.size, 12);
  EXPECT_FALSE(arial12.bold);
  EXPECT_TRUE(bold.bold);
  EXPECT_EQ(arial12.family, fontNamed("Helvetica", 12).family);
  const std::string word = "Challenge";
  EXPECT_LT(measureText(word, arial10, {0, 0}).width, measureText(word, arial12, {0, 0}).width);
  EXPECT_LT(measureText(word, arial12, {0, 0}).width, measureText(word, bold, {0, 0}).width);

  // Wrapped text grows by whole lines up to the box's height, never past it, and no wider
  // than the box.
  host::cg::TextStyle wrapped = arial12;
  wrapped.numberOfLines = 0;
  wrapped.lineBreak = host::cg::LineBreakMode::WordWrap;
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  const Size oneLine = measureText("one", wrapped, {80, 200});
  const Size free = measureText(text, wrapped, {80, 200});
  const Size boxed = measureText(text, wrapped, {80, oneLine.height * 2.5});
  EXPECT_GT(free.height, oneLine.height * 3);
  EXPECT_LE(free.width, 80);
  EXPECT_NEAR(boxed.height, oneLine.height * 2, 1);
  // The label draws what this measures: the same size for its text and style.
  Label label({0, 0, 80, 200}, text);
  label.setFontNamed("Arial", 12);
  label.setNumberOfLines(0);
  label.setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  EXPECT_EQ(label.sizeThatFits(80).height, free.height);
}

struct Refuser : TextFieldDelegate {
  bool allow = false;
  int asked = 0;
  bool textFieldShouldReturn(TextField&) override { return true; }
  bool textFieldShouldBeginEditing(TextField&) override {
    ++asked;
    return allow;
  }
};

TEST_F(NibsButtonsText, AFieldWhoseDelegateRefusesDoesNotTakeTheKeyboard) {
  auto field = std::make_shared<TextField>(Rect{0, 0, 100, 30});
  Refuser delegate;
  field->setDelegate(&delegate);
  int began = 0;
  field->setEditingDidBegin([&] { ++began; });
  EXPECT_FALSE(field->becomeFirstResponder());
  EXPECT_FALSE(field->isFirstResponder());
  delegate.allow = true;
  EXPECT_TRUE(field->becomeFirstResponder());
  EXPECT_EQ(began, 1);
  EXPECT_EQ(delegate.asked, 2);
  field->resignFirstResponder();
  field->setDelegate(nullptr);
}

}  // namespace
