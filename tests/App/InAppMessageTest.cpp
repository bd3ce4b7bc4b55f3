// In-app messages on the headless alert service: labels, buttons, what a press does, an
// interrupted alert, and the order in which waiting messages are shown.
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/CoreUserInfo.h"
#include "App/HandleLaunchURL.h"
#include "App/LogServer.h"
#include "App/ReplyHandler.h"
#include "OnlineTestSupport.h"

namespace {
using host::uikit::AlertView;
using nlohmann::json;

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

class InAppMessages : public onlinetest::OnlineCoreTest {
 protected:
  void SetUp() override {
    OnlineCoreTest::SetUp();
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
    SetExternalURLOpener(nullptr);
    AlertView::resetForTesting();
    OnlineCoreTest::TearDown();
  }
  std::shared_ptr<IAMessage> message(int id, const char* url, const char* lang = "fr") {
    json reply = {{"messageId", id}, {"title", "Title " + std::to_string(id)}, {"message", "Body"}};
    if (url) reply["url"] = url;
    return MakeInAppMessage(reply, lang);
  }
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
  ASSERT_EQ(gameEvents.size(), 1u);
  EXPECT_EQ(gameEvents[0].event, 140);
  EXPECT_EQ(gameEvents[0].requestId, -1);

  ASSERT_TRUE(alert->tapButton(1));
  ASSERT_EQ(gameEvents.size(), 2u);
  EXPECT_EQ(gameEvents[1].event, 141);
  EXPECT_EQ(opened, std::vector<std::string>{"http://127.0.0.1/offer"});
  EXPECT_EQ(trackedTypes(), (std::vector<int>{30019, 30021}));
  EXPECT_EQ(LoggedServerEvents()[1].keyType1, 18);
  EXPECT_EQ(LoggedServerEvents()[1].value1, "11");
  EXPECT_TRUE(info->m_Messages.empty());
  EXPECT_EQ(info->m_ExcludedMessageIds, std::vector<std::string>{"11"});
  EXPECT_FALSE(InAppMessageAlert());
  // An excluded id is not listed again.
  info->addMessage(message(11, nullptr));
  EXPECT_TRUE(info->m_Messages.empty());
}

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
    appear += e.event == 140;
    disappear += e.event == 141;
  }
  EXPECT_EQ(appear, 2);
  EXPECT_EQ(disappear, 2);
}

TEST_F(InAppMessages, AnInterruptedAlertKeepsItsMessageForLater) {
  info->addMessage(message(31, "http://127.0.0.1/offer"));
  info->showMessages();
  SetInAppMessageInterrupted(true);
  AlertView::frontAlert()->dismissWithClickedButtonIndex(1, false);
  EXPECT_TRUE(opened.empty());
  EXPECT_EQ(trackedTypes(), std::vector<int>{30019});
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
  m->but1.reset();  // a message without a cancel title still shows
  info->addMessage(m);
  info->showMessages();
  auto alert = AlertView::frontAlert();
  ASSERT_TRUE(alert);
  EXPECT_TRUE(alert->buttons().empty());
  alert->dismissWithClickedButtonIndex(0, false);
  EXPECT_EQ(trackedTypes(), std::vector<int>{30019});
  EXPECT_EQ(info->m_ExcludedMessageIds, std::vector<std::string>{"41"});
}

}  // namespace
