// In-app messages on the headless alert service: labels, buttons, what a press does, an
// interrupted alert, the order in which waiting messages are shown, and their pictures
// over a game frame.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ReplyHandler.h"
#include "OnlineTestSupport.h"
#include "host/gl/Context.h"
#include "host/uikit/Application.h"
#include "host/uikit/ScreenGolden.h"
#include "host/uikit/ScreenLayer.h"

namespace {
using host::uikit::AlertView;
using nlohmann::json;

// The flag says whether there is a second button. Without it the first label is the cancel text
// and the second is unset; with it the first becomes the polite refusal and the second the
// acceptance. A language without its own texts, such as "sv" or an empty code, gets the English
// ones.
TEST(InAppMessageLabels, ElevenLanguagesAndTheDefault) {
  struct Row {
    const char* lang;
    const char* cancel;
    const char* decline;
    const char* accept;
  } rows[] = {{"fr", "ANNULER", "Non, merci", "Oui"},   {"it", "ANNULLA", "No, grazie", "Sì"},
              {"de", "ABBRECHEN", "Nein, danke", "Ja"}, {"es", "CANCELAR", "No, gracias", "Sí"},
              {"ja", "キャンセル", "いいえ", "はい"},   {"zh", "取消", "否,谢谢", "是"},
              {"ko", "취소", "아니요", "예"},           {"nl", "Annuleren", "Nee, bedankt", "Ja"},
              {"ru", "Отмена", "Нет, спасибо", "Да"},   {"pt", "Cancelar", "Não, obrigado", "Sim"},
              {"en", "Cancel", "No, Thanks", "YES"},    {"sv", "Cancel", "No, Thanks", "YES"},
              {"", "Cancel", "No, Thanks", "YES"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.lang);
    const InAppMessageLabels one = InAppMessageButtonLabels(r.lang, false);
    EXPECT_EQ(one.but1, r.cancel);
    EXPECT_FALSE(one.but2);
    const InAppMessageLabels two = InAppMessageButtonLabels(r.lang, true);
    EXPECT_EQ(two.but1, r.decline);
    EXPECT_EQ(two.but2, std::string(r.accept));
  }
  // The reply's message: an empty url counts as none.
  auto m = MakeInAppMessage({{"messageId", 7}, {"title", "t"}, {"message", "m"}, {"url", ""}}, "nl");
  EXPECT_EQ(m->but1, "Annuleren");
  EXPECT_FALSE(m->but2);
}

// Records what a message causes outside itself: game events, opened URLs and logged server events.
// Tests add messages to the user info, call showMessages and answer the front alert, then compare
// these records with the lists of waiting and excluded messages.
class InAppMessages : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
    // Alerts outlive a single test, so they are reset both here and in TearDown; otherwise a
    // leftover one could be taken for the front alert.
    AlertView::resetForTesting();
    startCore();
    RegisterGameListener([this](int e, int r, const json& d) { gameEvents.push_back({e, r, d}); });
    SetExternalURLOpener([this](const std::string& url) {
      opened.push_back(url);
      return true;
    });
    info = GetCoreUserInfoShared();
  }
  void TearDown() override {
    // The opener captures this fixture, so it is removed before the fixture goes away.
    SetExternalURLOpener(nullptr);
    AlertView::resetForTesting();
    OnlineCoreTest::TearDown();
  }
  // A null url leaves the field out of the reply, which gives a message with one button; a url
  // gives it two.
  std::shared_ptr<IAMessage> message(int id, const char* url, const char* lang = "fr") {
    json reply = {{"messageId", id}, {"title", "Title " + std::to_string(id)}, {"message", "Body"}};
    if (url) reply["url"] = url;
    return MakeInAppMessage(reply, lang);
  }
  // Reduces the logged server events to their types, in order, so that a test can compare a whole
  // sequence at once.
  std::vector<int> trackedTypes() const {
    std::vector<int> types;
    for (const auto& e : LoggedServerEvents()) types.push_back(e.type);
    return types;
  }
  struct Event {
    int event;
    int requestId;
    json data;
  };
  std::vector<Event> gameEvents;
  std::vector<std::string> opened;
  std::shared_ptr<CoreUserInfo> info;
};

TEST_F(InAppMessages, AcceptingOpensTheURLRecordsItAndExcludesTheMessage) {
  info->addMessage(message(11, "http://127.0.0.1/offer"));
  info->showMessages();
  auto alert = AlertView::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Title 11");
  EXPECT_EQ(alert->message(), "Body");
  EXPECT_EQ(alert->buttons(), (std::vector<std::string>{"Non, merci", "Oui"}));
  EXPECT_EQ(InAppMessageAlert(), alert);
  // Showing the alert alone already raises event 140. Its request id is -1, since it answers no
  // request.
  ASSERT_EQ(gameEvents.size(), 1u);
  EXPECT_EQ(gameEvents[0].event, 140);
  EXPECT_EQ(gameEvents[0].requestId, -1);

  // Button 1 is the acceptance. Pressing it raises 141, opens the URL and logs 30021 after the
  // 30019 that was logged on showing.
  ASSERT_TRUE(alert->tapButton(1));
  ASSERT_EQ(gameEvents.size(), 2u);
  EXPECT_EQ(gameEvents[1].event, 141);
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/offer"});
  EXPECT_EQ(trackedTypes(), (std::vector<int>{30019, 30021}));
  EXPECT_EQ(LoggedServerEvents()[1].keyType1, 18);
  // The logged event carries the message id as text, which ties the answer to the message.
  EXPECT_EQ(LoggedServerEvents()[1].value1, "11");
  EXPECT_TRUE(info->m_Messages.empty());
  // The id moves from the waiting list to the excluded list, and addMessage checks the latter.
  EXPECT_EQ(info->m_ExcludedMessageIds, std::vector<std::string>{"11"});
  EXPECT_FALSE(InAppMessageAlert());
  // An excluded id is not listed again.
  info->addMessage(message(11, nullptr));
  EXPECT_TRUE(info->m_Messages.empty());
}

// Two messages wait, but one is shown at a time, in the order they were added. Answering the first
// does not bring up the second; that takes another showMessages. Refusing an offer and closing a
// plain message are both logged as 30020.
TEST_F(InAppMessages, DecliningOrTheSingleButtonRecordsThirtyThousandTwenty) {
  info->addMessage(message(21, "http://127.0.0.1/offer", "de"));
  info->addMessage(message(22, nullptr, "nl"));
  info->showMessages();
  ASSERT_TRUE(AlertView::frontAlert()->tapButton(0));  // "Nein, danke"
  EXPECT_TRUE(opened.empty());
  info->showMessages();
  auto second = AlertView::frontAlert();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->title(), "Title 22");
  EXPECT_EQ(second->buttons(), std::vector<std::string>{"Annuleren"});
  ASSERT_TRUE(second->tapButton(0));
  EXPECT_EQ(trackedTypes(), (std::vector<int>{30019, 30020, 30019, 30020}));
  EXPECT_EQ(info->m_ExcludedMessageIds, (std::vector<std::string>{"21", "22"}));
  EXPECT_TRUE(info->m_Messages.empty());
  int appear = 0, disappear = 0;
  for (const auto& e : gameEvents) {
    // The comparison adds 1 when it is true, so these lines count the two event kinds.
    appear += e.event == 140;
    disappear += e.event == 141;
  }
  EXPECT_EQ(appear, 2);
  EXPECT_EQ(disappear, 2);
}

TEST_F(InAppMessages, AnInterruptedAlertKeepsItsMessageForLater) {
  info->addMessage(message(31, "http://127.0.0.1/offer"));
  info->showMessages();
  // The flag must be set before the dismissal, because it is what marks the dismissal as no answer
  // of the player's. Index 1 would otherwise mean acceptance and open the URL.
  SetInAppMessageInterrupted(true);
  AlertView::frontAlert()->dismissWithClickedButtonIndex(1, false);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(trackedTypes(), std::vector<int>{30019});
  // The message stays in the waiting list and is not excluded, so it can be shown again.
  ASSERT_EQ(info->m_Messages.size(), 1u);
  EXPECT_TRUE(info->m_ExcludedMessageIds.empty());
  // Active again: the same message comes back and can be answered.
  SetInAppMessageInterrupted(false);
  info->showMessages();
  ASSERT_TRUE(AlertView::frontAlert());
  EXPECT_EQ(AlertView::frontAlert()->title(), "Title 31");
  AlertView::frontAlert()->tapButton(0);
  EXPECT_TRUE(info->m_Messages.empty());
}

TEST_F(InAppMessages, AButtonMatchingNeitherTitleRecordsNothingButStillExcludes) {
  auto m = message(41, nullptr);
  // With no url there is no second label either, so the alert ends up with no buttons.
  m->but1.reset();  // a message without a cancel title still shows
  info->addMessage(m);
  info->showMessages();
  auto alert = AlertView::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->buttons().empty());
  // The dismissal names index 0, but no label is there to match it, so nothing is logged after the
  // 30019. The id is still excluded, which keeps the message from coming back.
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(trackedTypes(), std::vector<int>{30019});
  EXPECT_EQ(info->m_ExcludedMessageIds, std::vector<std::string>{"41"});
}

// The smallest delegate that lets Application::launch succeed; the picture test needs the
// application just for its orientation.
struct LaunchOnly : host::uikit::ApplicationDelegate {
  bool didFinishLaunching(host::uikit::Application&, const nlohmann::json*) override { return true; }
};

// A stand-in game frame in the framebuffer's portrait pixels: sky, a strip of ground along
// the landscape picture's bottom (the framebuffer's left edge), a red house.
void drawStandInFrame(const host::gl::Context& context) {
  const host::gl::Api& gl = host::gl::api();
  const int w = context.layer().width, h = context.layer().height;
  gl.glViewport(0, 0, w, h);
  gl.glDisable(GL_SCISSOR_TEST);
  gl.glClearColor(0.45f, 0.7f, 0.95f, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  // glClear respects the scissor box, so rectangles can be painted by clearing, with no shaders or
  // vertices. That lets the same code serve both GL versions.
  gl.glEnable(GL_SCISSOR_TEST);
  gl.glScissor(0, 0, 90, h);
  gl.glClearColor(0.3f, 0.65f, 0.25f, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  // The house begins at x = 90, where the ground strip ends, so it stands on the ground once the
  // picture is turned. With a height of 568 it covers y from 134 to 274.
  gl.glScissor(90, h / 2 - 150, 110, 140);
  gl.glClearColor(0.8f, 0.2f, 0.15f, 1);
  gl.glClear(GL_COLOR_BUFFER_BIT);
  gl.glDisable(GL_SCISSOR_TEST);
}

// The Dutch one-button message and the French two-button message over a game frame, as
// the player sees them (the landscape interface, upright), on both GL versions.
TEST_F(InAppMessages, DutchAndFrenchMessagesOverAFrameMatchTheirGoldenPictures) {
  host::uikit::Application app(std::make_shared<LaunchOnly>());
  ASSERT_TRUE(app.launch());
  // Orientation 3 is a landscape one and 1 is portrait. The test puts portrait back at its end.
  app.setStatusBarOrientation(3, false);
  for (int version : {1, 2}) {
    SCOPED_TRACE(version);
    AlertView::resetForTesting();
    auto context = host::gl::Context::create(version);
    ASSERT_TRUE(context && context->makeCurrent());
    context->setLayer({320, 568, host::gl::ColorFormat::RGBA8});
    ASSERT_TRUE(context->makeLayerFramebuffer(false));
    // Capture has to be on before the first present, because lastFrame is read right after it.
    context->frameSink().setCapture(true);
    auto window = std::make_shared<host::uikit::Window>(host::uikit::Rect{0, 0, 320, 568});
    auto glView = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 568});
    glView->setGLSurface(true);
    window->addSubview(glView);
    auto layer = std::make_unique<host::uikit::ScreenLayer>(host::uikit::Rect{0, 0, 320, 568}, 320, 568);
    layer->setRoot(window);
    layer->attach(*context);
    // The framebuffer is 320 by 568 in portrait, but the captured frame is turned upright, hence
    // the width of 568 checked below.
    layer->setShowsUpright(true);

    // Each round its own ids: an answered message is never listed again.
    auto nl = MakeInAppMessage({{"messageId", 50 + 2 * version},
                                {"title", "Nieuw in de winkel"},
                                {"message", "Bekijk de nieuwe meubels voor je huis, alleen deze week."}},
                               "nl");
    auto fr = MakeInAppMessage({{"messageId", 51 + 2 * version},
                                {"title", "Offre spéciale"},
                                {"message", "Un nouveau quartier vous attend. Voulez-vous le découvrir ?"},
                                {"url", "http://127.0.0.1/quartier"}},
                               "fr");
    // The Dutch message is added first and is therefore the one shown first; the French one waits
    // until it is answered.
    info->addMessage(nl);
    info->addMessage(fr);
    info->showMessages();
    ASSERT_TRUE(AlertView::frontAlert());
    EXPECT_EQ(AlertView::frontAlert()->buttons(), std::vector<std::string>{"Annuleren"});
    drawStandInFrame(*context);
    ASSERT_TRUE(context->presentRenderbuffer());
    const host::gl::FrameImage one = context->frameSink().lastFrame();
    ASSERT_EQ(one.width, 568);
    EXPECT_TRUE(screentest::matchesGolden("inapp-message-nl-one-button", one));

    // Answering the Dutch message takes it off the list, so that the next showMessages reaches the
    // French one.
    ASSERT_TRUE(AlertView::frontAlert()->tapButton(0));
    info->showMessages();
    ASSERT_TRUE(AlertView::frontAlert());
    EXPECT_EQ(AlertView::frontAlert()->buttons(), (std::vector<std::string>{"Non, merci", "Oui"}));
    // The same game frame is drawn again, so that a difference between the two pictures can come
    // only from the alert.
    drawStandInFrame(*context);
    ASSERT_TRUE(context->presentRenderbuffer());
    const host::gl::FrameImage two = context->frameSink().lastFrame();
    EXPECT_TRUE(screentest::matchesGolden("inapp-message-fr-two-buttons", two));
    // The two pictures share the dimmed frame and differ in the box.
    EXPECT_EQ(one.pixel(5, 5), two.pixel(5, 5));
    // The corner pixel compared above lies outside the box; comparing the whole images then proves
    // that the box itself changed.
    EXPECT_NE(one.rgba, two.rgba);
    ASSERT_TRUE(AlertView::frontAlert()->tapButton(0));

    // The layer was attached to this context, so it is released while the context is still
    // current.
    layer.reset();
    host::gl::Context::clearCurrent();
  }
  app.setStatusBarOrientation(1, false);
}

}  // namespace
