/*
 * Follows a text prompt from the game's request to the text handed back, and checks the field's
 * traits, its return key label and its place on the screen. A prompt is asked for through the
 * MIDlet, the loop's pending work is run, and only then is the field looked up as the first
 * responder. Answers come from a script player, and takeTextInput collects the result and closes
 * the entry. Slides need the clock to be moved on before positions or removal can be checked.
 */
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "AppTestSupport.h"
#include "game/ui/WheelMenu.h"
#include "host/uikit/TextField.h"
#include "platform/app/InputScript.h"
#include "platform/app/TextBoxImplementationIPhone.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"
#include "runtime/TextBox.h"

namespace {

using apptest::AppTest;

TEST_F(AppTest, ScriptedAnswerToAPromptReachesTheGameTrimmed) {
  host::uikit::Application& app = makeApp();
  app.launch();
  ASSERT_TRUE(midlet());
  midp::ReferenceCountedPointer<midp::String> title(midp::String::fromUtf8("Name"));
  midlet()->showTextInput(title.get(), 50);
  loop().runPending();

  host::uikit::TextField* field = host::uikit::TextField::firstResponder();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->placeholder(), "Name");
  host::uikit::View* bar = field->superview();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->superview(), GetEAGLView());
  EXPECT_EQ(GetEAGLView()->subviews().back().get(), bar);  // in front
  EXPECT_EQ(bar->frame().width, 480);                      // the long side known when the program was loaded
  EXPECT_EQ(midlet()->takeTextInput(), nullptr);           // nothing entered yet

  // Both events belong to frame 1 and are delivered in the order written, text before return. The
  // doubled backslash leaves the escape for the script parser, which turns it into a tab, so
  // blanks of both kinds surround the name.
  InputScriptPlayer player(parseInputScript("1 text \"  Ann\\t\"\n1 return\n").events);
  player.deliverUpTo(1, app);
  loop().runPending();
  midp::ReferenceCountedPointer<midp::String> text(midlet()->takeTextInput());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->toUtf8(), "Ann");
  EXPECT_FALSE(midlet()->isTextEntryActive());

  // The text box went with takeTextInput: the bar leaves the view after the slide-out.
  advanceMs(100);
  ASSERT_FALSE(GetEAGLView()->subviews().empty());
  EXPECT_EQ(GetEAGLView()->subviews().back()->name(), "TextEntryBar");
  // At 100 ms the bar is still in the view, and by 500 ms in all it must be gone.
  advanceMs(400);
  for (const auto& v : GetEAGLView()->subviews()) EXPECT_NE(v->name(), "TextEntryBar");
}

TEST_F(AppTest, InputFlagsSetTheFieldsTraits) {
  // One flag at a time: 1 hides the text, 2 asks for the e-mail keyboard, 4 enables the return key
  // on an empty field. The first two also switch autocorrection off, while 4 leaves it on.
  struct Case {
    int32_t flags;
    bool secure, email, returnOnEmpty, autocorrect;
  };
  for (const Case& c : {Case{0, false, false, false, true}, Case{1, true, false, false, false},
                        Case{2, false, true, false, false}, Case{4, false, false, true, true}}) {
    midp::ReferenceCountedPointer<midp::TextBox> box(new midp::TextBox(nullptr, nullptr, 50, 0, c.flags));
    // The cast is unchecked and relies on the box having made the iPhone implementation; the box
    // must stay alive while the field is used.
    auto* impl = static_cast<TextBoxImplementationIPhone*>(box->getImplementation());
    ASSERT_TRUE(impl && impl->getTextField()) << c.flags;
    const auto& f = *impl->getTextField();
    EXPECT_EQ(f.secureTextEntry, c.secure) << c.flags;
    EXPECT_EQ(f.keyboardType == host::uikit::KeyboardType::EmailAddress, c.email) << c.flags;
    EXPECT_EQ(f.isReturnKeyEnabled(), c.returnOnEmpty) << c.flags;  // the field is empty
    EXPECT_EQ(f.autocorrection, c.autocorrect) << c.flags;
    EXPECT_EQ(f.placeholder(), "");  // no title, no placeholder
  }
}

// The keyboard's return key is labelled in the game's language, not always in English.
TEST_F(AppTest, ThePromptsReturnKeyReadsDoneInTheGamesLanguage) {
  // The sample bundle's texts in every language, as the program starts with them.
  host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE_DIR, host::directoryRoots().home});
  // Dropped after the roots have changed and before the launch, so that the manager is made anew
  // with the sample bundle in place.
  midp::LocalizationManager::resetInstance();
  host::uikit::Application& app = makeApp();
  app.launch();
  ASSERT_TRUE(midlet());
  AppEngine* engine = AppEngine::getInstance();
  ASSERT_NE(engine, nullptr);
  // Two languages within one launch show that the label is chosen for each prompt and not fixed at
  // start-up.
  for (const char* code : {"fr", "en"}) {
    midp::ReferenceCountedPointer<midp::String> language(midp::String::fromUtf8(code));
    engine->getTextManager()->setLanguage(language.get());
    midp::ReferenceCountedPointer<midp::String> title(midp::String::fromUtf8("Nom"));
    midlet()->showTextInput(title.get(), 50);
    loop().runPending();
    host::uikit::TextField* field = host::uikit::TextField::firstResponder();
    ASSERT_NE(field, nullptr) << code;
    EXPECT_EQ(field->inputReturnKeyTitle(), std::string(code) == "fr" ? "Termin\xC3\xA9" : "Done") << code;
    // The field gives up the focus before the next pass, which finds its own field by asking for
    // the first responder.
    field->resignFirstResponder();
    loop().runPending();
  }
}

// The display size the game lays its prompt and wheel out on is the device's screen, on
// its side: the prompt's bar slides to two thirds down the screen and across its middle,
// and the wheel's hub stands just left of and above the middle.
TEST_F(AppTest, ThePromptAndTheWheelAreLaidOutOnTheDevicesOwnScreen) {
  struct Case {
    const char* device;
    double width, height;  // portrait points
    bool tablet;
  };
  for (const Case& c : {Case{"phone", 320, 568, false}, Case{"tablet", 768, 1024, true}}) {
    SCOPED_TRACE(c.device);
    setDevice([&c](host::DeviceConfig& d) {
      d.screenWidth = c.width;
      d.screenHeight = c.height;
      d.screenScale = c.tablet ? 1 : 2;
      d.idiom = c.tablet ? host::DeviceIdiom::Tablet : host::DeviceIdiom::Phone;
    });
    host::uikit::Application& app = makeApp();
    app.launch();
    ASSERT_TRUE(midlet());
    // The sides change places here: the phone's 320 x 568 portrait points become a display 568
    // wide and 320 high.
    const int32_t w = static_cast<int32_t>(c.height), h = static_cast<int32_t>(c.width);
    midp::ScreenAdapter* screen = midp::ScreenAdapter::getInstance();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->getDisplayWidth(), w);
    EXPECT_EQ(screen->getDisplayHeight(), h);

    midp::ReferenceCountedPointer<midp::String> title(midp::String::fromUtf8("Name"));
    midlet()->showTextInput(title.get(), 50);
    loop().runPending();
    host::uikit::TextField* field = host::uikit::TextField::firstResponder();
    ASSERT_NE(field, nullptr);
    advanceMs(400);  // the slide in
    const host::uikit::Point centre = field->superview()->center();
    // The centre is in the portrait view's coordinates, where x runs along the game's vertical.
    // The divisions are whole-number ones and the comparison is exact: the phone gives 640 / 3 =
    // 213 and 568 / 2 = 284, the tablet 512 and 512.
    EXPECT_DOUBLE_EQ(centre.x, (2 * h) / 3);
    EXPECT_DOUBLE_EQ(centre.y, w / 2);
    InputScriptPlayer player(parseInputScript("1 text Ann\n1 return\n").events);
    player.deliverUpTo(1, app);
    loop().runPending();
    midp::ReferenceCountedPointer<midp::String> text(midlet()->takeTextInput());
    advanceMs(400);

    WheelMenu::computeLayout();
    // On the phone the hub is at 284 - 17.75 = 266.25 across and 160 - 22 = 138 down; on the
    // tablet at 480 and 331.2.
    EXPECT_FLOAT_EQ(WheelMenu::layout().centreX, static_cast<float>(w / 2 - 0.03125 * w));
    EXPECT_FLOAT_EQ(WheelMenu::layout().centreY, static_cast<float>(h / 2 - 0.06875 * h));

    // The next pass needs a program launched on the other screen, so everything is taken down
    // here: the MIDlets first, while the application still exists, then the application and its
    // delegate, and last the work they left in the loop.
    midp::RuntimeIPhone* runtime = midp::RuntimeIPhone::getInstance();
    while (runtime->getMIDletCount() > 0) runtime->destroyCurrent(true);
    app_.reset();
    delegate_.reset();
    loop().runPending();
  }
}

// Blanks go from the two ends only: the space inside "a b" stays, a newline is not a blank, and a
// text of nothing but blanks becomes empty.
TEST(TextEntryTrimTest, OnlySpacesAndTabsGo) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (const Case& c :
       {Case{"  Ann\t", "Ann"}, Case{"a b", "a b"}, Case{" \t ", ""}, Case{"x\n", "x\n"}, Case{"", ""}})
    EXPECT_EQ(TextBoxImplementationIPhone::trimmed(c.in), c.out) << c.in;
}

}  // namespace
