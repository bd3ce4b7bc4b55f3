// View controllers as containers and overlays use them: the lazily made view, the
// rotation question and notices through a window, a layer's 3-D transform, frames of
// turned views, touch-down targets, ending editing under a view, a layer drawn into an
// image, and the mail and message composers.
#include <gtest/gtest.h>

#include <numbers>

#include "host/graphics2d/Image.h"
#include "host/uikit/Button.h"
#include "host/uikit/Composers.h"
#include "host/uikit/TextField.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

class ControllersLayersTest : public testsupport::VirtualLoopTest {};

// Notes every call in order, and accept sets the answer to the rotation question. The rotation
// notices also note interfaceOrientation() as they run, which shows at what point in the sequence
// it changes.
struct NoticedController : ViewController {
  std::vector<std::string> heard;
  bool accept = true;
  void loadView() override {
    heard.push_back("loadView");
    setView(std::make_shared<View>(Rect{0, 0, 50, 50}));
  }
  void viewDidLoad() override { heard.push_back("viewDidLoad"); }
  bool shouldAutorotateToInterfaceOrientation(long o) override {
    heard.push_back("should " + std::to_string(o));
    return accept;
  }
  void willRotateToInterfaceOrientation(long o, double) override {
    heard.push_back("will " + std::to_string(o) + " now " + std::to_string(interfaceOrientation()));
  }
  void willAnimateRotationToInterfaceOrientation(long o, double) override {
    heard.push_back("animate " + std::to_string(o) + " now " + std::to_string(interfaceOrientation()));
  }
  void didRotateFromInterfaceOrientation(long from) override { heard.push_back("did from " + std::to_string(from)); }
};

TEST_F(ControllersLayersTest, TheViewIsMadeOnceWhenFirstAskedAndTheWindowAsksBeforeTurning) {
  auto controller = std::make_shared<NoticedController>();
  EXPECT_FALSE(controller->isViewLoaded());
  const auto& v = controller->loadViewIfNeeded();
  // The second call finds the view in place and makes nothing, so each hook appears once in the
  // list.
  controller->loadViewIfNeeded();
  EXPECT_EQ(controller->heard, (std::vector<std::string>{"loadView", "viewDidLoad"}));
  EXPECT_EQ(v->frame().width, 50);

  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  window->setRootViewController(controller);
  controller->heard.clear();
  controller->accept = false;
  EXPECT_FALSE(window->rotateToInterfaceOrientation(3));
  EXPECT_EQ(controller->heard, (std::vector<std::string>{"should 3"}));
  // A refusal stops after the question: no notice is sent and the orientation stays at 1.
  EXPECT_EQ(controller->interfaceOrientation(), 1);

  controller->heard.clear();
  controller->accept = true;
  EXPECT_TRUE(window->rotateToInterfaceOrientation(4));
  // The orientation changes between the "will" and "animate" notices: the first still sees 1, the
  // second already 4. The last notice is given the old orientation.
  EXPECT_EQ(controller->heard,
            (std::vector<std::string>{"should 4", "will 4 now 1", "animate 4 now 4", "did from 1"}));
  EXPECT_FALSE(window->rotateToInterfaceOrientation(7)) << "not an orientation";

  // The default answer follows the supported mask: 30 is every orientation but unknown.
  ViewController plain;
  // Orientation o is allowed when bit o of the mask is set: 30 = 2 + 4 + 8 + 16 covers 1 to 4, and
  // bit 0 is clear, so 0 is refused.
  for (long o : {1L, 2L, 3L, 4L}) EXPECT_TRUE(plain.shouldAutorotateToInterfaceOrientation(o)) << o;
  EXPECT_FALSE(plain.shouldAutorotateToInterfaceOrientation(0));
}

TEST_F(ControllersLayersTest, TheLayerTransformKeepsItsSixteenNumbersAndFollowsTheViewsTurn) {
  View v(Rect{0, 0, 100, 40});
  EXPECT_TRUE(v.layerTransform().isIdentity());
  Transform3D perspective;
  perspective.m[11] = -0.002;  // a 3-D part the plane transform cannot carry
  perspective.m[0] = 0.5;
  perspective.m[12] = 7;
  v.setLayerTransform(perspective);
  EXPECT_EQ(v.layerTransform(), perspective);
  // The plane transform takes the matching cells of the sixteen: 0.5 from m[0] and the shift 7
  // from m[12]. m[11] has no place in it and lives in the layer transform alone.
  EXPECT_EQ(v.transform(), (AffineTransform{0.5, 0, 0, 1, 7, 0}));

  // Sets a new transform and does not add to the old one. A quarter turn puts the sine, 1, in m[1]
  // and its negative in m[4], and the perspective number goes back to 0.
  v.setRotation(std::numbers::pi / 2);
  EXPECT_NEAR(v.layerTransform().m[1], 1, 1e-12);
  EXPECT_NEAR(v.layerTransform().m[4], -1, 1e-12);
  EXPECT_EQ(v.layerTransform().m[11], 0) << "a plane transform sets a plane layer";

  Transform3D broken = perspective;
  // One infinite number is enough to refuse the whole transform; the valid numbers beside it are
  // not taken over either.
  broken.m[5] = std::numeric_limits<double>::infinity();
  const Transform3D before = v.layerTransform();
  v.setLayerTransform(broken);
  EXPECT_EQ(v.layerTransform(), before) << "a transform with a non-finite number is refused";
  EXPECT_EQ(Transform3D::zero().m[15], 0);
}

TEST_F(ControllersLayersTest, AFrameSetOnATurnedViewIsTheBoxAroundItsTurnedBounds) {
  View v(Rect{0, 0, 60, 20});
  v.setRotation(std::numbers::pi / 2);
  // A 60 x 20 view turned by a quarter covers a box of 20 x 60. Asking for that box must leave the
  // bounds at 60 x 20 and just move the view.
  v.setFrameInSuperview({200, 100, 20, 60});
  const Rect box = v.frameInSuperview();
  // Compared with a tolerance, because the cosine of pi / 2 is not exactly zero in floating point.
  EXPECT_NEAR(box.x, 200, 1e-9);
  EXPECT_NEAR(box.y, 100, 1e-9);
  EXPECT_NEAR(box.width, 20, 1e-9);
  EXPECT_NEAR(box.height, 60, 1e-9);
  EXPECT_NEAR(v.bounds().width, 60, 1e-9) << "the bounds keep the unturned sides";
  EXPECT_NEAR(v.bounds().height, 20, 1e-9);

  View plain(Rect{0, 0, 10, 10});
  plain.setFrameInSuperview({5, 6, 7, 8});
  EXPECT_EQ(plain.frame(), (Rect{5, 6, 7, 8}));
}

TEST_F(ControllersLayersTest, TouchDownTargetsRunAsTheFingerComesDownOnAnEnabledButton) {
  Button b(Rect{0, 0, 40, 40});
  int downs = 0, taps = 0;
  b.setTouchDownAction([&] { ++downs; });
  b.setAction([&] { ++taps; });
  // The touch-down action runs at once, while the tap waits until the finger is lifted.
  b.touchBegan({5, 5});
  EXPECT_EQ(downs, 1);
  EXPECT_EQ(taps, 0);
  b.touchEnded({5, 5}, true);
  EXPECT_EQ(taps, 1);
  b.setEnabled(false);
  b.touchBegan({5, 5});
  // A disabled button ignores a direct sendTouchDown() as well as a touch, so the count stays at
  // 1.
  b.sendTouchDown();
  EXPECT_EQ(downs, 1);
}

TEST_F(ControllersLayersTest, EndingEditingUnderAViewTakesTheKeyboardOnlyFromItsOwnFields) {
  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto form = std::make_shared<View>(Rect{0, 0, 320, 200});
  auto other = std::make_shared<View>(Rect{0, 200, 320, 200});
  auto field = std::make_shared<TextField>(Rect{10, 10, 200, 30});
  window->addSubview(form);
  window->addSubview(other);
  form->addSubview(field);
  ASSERT_TRUE(field->becomeFirstResponder());
  // The field being edited is under form, so other has nothing to end: it answers false and leaves
  // the keyboard where it is.
  EXPECT_FALSE(other->endEditing());
  EXPECT_TRUE(field->isFirstResponder());
  // The search goes down through all levels: the field is a child of form and a grandchild of the
  // window.
  EXPECT_TRUE(window->endEditing());
  EXPECT_FALSE(field->isFirstResponder());
  EXPECT_FALSE(form->endEditing()) << "nothing left to end";
}

TEST_F(ControllersLayersTest, ALayerDrawnIntoAnImageShowsItsSubviewsAtItsOwnOrigin) {
  auto root = std::make_shared<View>(Rect{100, 100, 40, 20});  // placed away from the origin
  root->setBackgroundColor(0xFFFF0000);
  auto inner = std::make_shared<View>(Rect{20, 0, 20, 20});
  inner->setBackgroundColor(0xFF0000FF);
  root->addSubview(inner);
  auto image = imageFromLayer(*root);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 40);
  EXPECT_EQ(image->height(), 20);
  // The inner view covers x from 20 to 39, so x = 5 shows the root's red and x = 30 the inner
  // blue. Drawn at its place in the superview, (100, 100), the view would miss the 40 x 20 image
  // altogether.
  EXPECT_EQ(image->pixel(5, 10), 0xFFFF0000u);
  EXPECT_EQ(image->pixel(30, 10), 0xFF0000FFu);
  // A view without a size has no pixels to draw, so the result is null and not an empty image.
  View empty;
  EXPECT_EQ(imageFromLayer(empty), nullptr);
}

// Each callback dismisses its composer from within the report, so a composer has to cope with
// being dismissed while its finish() is still running.
struct ComposerListener : MailComposeDelegate, MessageComposeDelegate {
  std::vector<int> mail, message;
  void mailComposeControllerDidFinish(MailComposeViewController& c, int result, const std::string&) override {
    mail.push_back(result);
    c.dismissViewController(false);
  }
  void messageComposeViewControllerDidFinish(MessageComposeViewController& c, int result) override {
    message.push_back(result);
    c.dismissViewController(false);
  }
};

TEST_F(ControllersLayersTest, ComposersFollowTheDeviceSettingsAndReportTheResultTheyAreGiven) {
  // The settings are shared by the whole process, so a copy is kept and put back at the end.
  ComposerSettings saved = composerSettings();
  EXPECT_FALSE(MailComposeViewController::canSendMail()) << "no mail account by default";
  EXPECT_FALSE(MessageComposeViewController::canSendText());
  composerSettings().canSendMail = true;
  EXPECT_TRUE(MailComposeViewController::canSendMail());

  auto window = std::make_shared<Window>(Rect{0, 0, 320, 480});
  auto host = std::make_shared<ViewController>();
  window->setRootViewController(host);
  ComposerListener listener;
  auto mail = std::make_shared<MailComposeViewController>();
  mail->setMailComposeDelegate(&listener);
  mail->setToRecipients({"ann@example.org"});
  mail->setMessageBody("<p>hi</p>", true);
  ASSERT_TRUE(host->presentViewController(mail, false));
  // The composer's view is placed directly in the window, not inside the view of the controller
  // that presents it.
  EXPECT_EQ(mail->view()->superview(), window.get());
  mail->finish(kMailFailed);
  EXPECT_EQ(listener.mail, std::vector<int>{kMailFailed});
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // Nothing is animated here, so the view is already out of the window when finish() returns.
  EXPECT_EQ(mail->view()->superview(), nullptr);

  auto sms = std::make_shared<MessageComposeViewController>();
  sms->setMessageComposeDelegate(&listener);
  // Text sending is still off in the settings, yet presenting works: the setting answers
  // canSendText() and does not block the composer.
  ASSERT_TRUE(host->presentViewController(sms, true));
  sms->finish(kMessageSent);
  // This composer was presented with a slide, so the loop has to run before its view has left the
  // window.
  loop().runFor(std::chrono::seconds(1));
  EXPECT_EQ(listener.message, std::vector<int>{kMessageSent});
  EXPECT_EQ(sms->view()->superview(), nullptr) << "gone once the slide ended";
  composerSettings() = saved;
}

}  // namespace
