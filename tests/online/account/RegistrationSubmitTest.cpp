// The registration form's lower half against the online core and the fake identity
// service: the optional rows and the profile they complete, the terms line's links and
// documents, the opt-in default, the submission's local tests and the service's answers.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "App/CoreIdentity.h"
#include "App/LogServer.h"
#include "App/SocialServiceWrappers.h"
#include "KORVAUI/KORVA_DataManager.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OnlineTestSupport.h"
#include "fakeservices/RegistrationSubmitRoutes.h"
#include "host/foundation/DateFormat.h"
#include "host/foundation/Log.h"
#include "host/foundation/Values.h"
#include "host/graphics2d/Image.h"
#include "online/account/HTMLDocumentViewController.h"
#include "online/account/RegistrationController.h"
#include "online/account/RegistrationViewController.h"
#include "online/social/IdentityModule.h"
#include "online/social/QZMTX_KORVAData.h"

namespace {

using nlohmann::json;
using host::uikit::Rect;
using namespace KorvaText;

// The flow controller as the form sees it, recording what the form asks of it.
class RecordingFlow : public RegistrationController {
 public:
  // One requested screen change, with the parameters the form passed along.
  struct Screen {
    int number;
    json parameters;
  };
  void gotoScreen(int screen, const json& parameters) override { screens.push_back({screen, parameters}); }
  // Only the latest title and request id are kept, while the counter goes on rising. A test that
  // needs an id must therefore read it before the next loading alert replaces it.
  void showLoadingAlert(const std::string& title, int requestId) override {
    loading = title;
    loadingRequestId = requestId;
    ++loadingShown;
  }
  // Clears the title but leaves loadingRequestId, and counts the call even when no alert was up.
  void dismissLoadingAlert() override {
    loading.reset();
    ++loadingDismissed;
  }
  void showGenericNetworkAlertWithErrorCode(int code) override { networkAlerts.push_back(code); }
  // Forwards with no title, so both overloads end in the same two lists and a test can see that a
  // title was not given.
  void showAlert(const std::optional<std::string>& message) override { showAlert(message, std::nullopt); }
  void showAlert(const std::optional<std::string>& message, const std::optional<std::string>& title) override {
    // An absent message is stored as an empty string. Both lists grow together, so the same index
    // in alerts and alertTitles means the same alert.
    alerts.push_back(message.value_or(""));
    alertTitles.push_back(title);
  }
  void logKORVATrackingFunnelEvent(const std::string& name, int step, const std::string& label) override {
    // Packs the three arguments into one string to compare: label "2", name "Regist. Success" and
    // step 2 become "2 - Regist. Success #2".
    funnel.push_back(label + " - " + name + " #" + std::to_string(step));
  }

  std::vector<Screen> screens;
  // Holds a value only while a loading alert is up.
  std::optional<std::string> loading;
  int loadingRequestId = -1, loadingShown = 0, loadingDismissed = 0;
  std::vector<int> networkAlerts;
  std::vector<std::string> alerts;
  std::vector<std::optional<std::string>> alertTitles;
  std::vector<std::string> funnel;
};

// A plain 4 by 4 image. The tests recognise a button's state by which image object it holds, so
// each state needs a swatch of its own.
std::shared_ptr<host::cg::Image> swatch(uint32_t argb) {
  auto image = host::cg::Image::create(4, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) image->row(y)[x] = argb;
  return image;
}

// Label and note carry the type number, so type 1 gives "Row 1" and "Note 1" and a test can tell
// that a text landed in the right row. Type 1 is the full name, 2 the phone number and 3 the
// gender.
OptionalRegistrationField fieldOf(int type) {
  OptionalRegistrationField f;
  f.m_fieldType = type;
  f.m_label = "Row " + std::to_string(type);
  f.m_textMsg = "Note " + std::to_string(type);
  return f;
}

// Joins a real form to the core, the fake service's routes and the recording flow. Requests go
// from the form to the routes, answers come back as events through the listener set in SetUp, and
// the tests read the results from routes->log(), flow and events.
class RegistrationSubmit : public onlinetest::FakeServerCoreTest {
 protected:
  static constexpr double kPitch = 40;
  // The y of the user name row, from which the expected places of the optional rows are counted.
  static constexpr double kNameY = 100;

  // The base starts the fake server first, since the core and the routes build on it. After that,
  // state shared by the whole process is cleared so that nothing from an earlier test shows
  // through, and the form and listener come last.
  void SetUp() override {
    FakeServerCoreTest::SetUp();
    // A set zone keeps the birth date in the registration request the same on every machine.
    previousZone = host::setProcessTimeZone("");
    startKnownCore({"user", "m2u", "cipgl", "friends", "avatars", "torrik", "drm", "product"});
    controller().mQZDeviceId = "D123";
    // options() is virtual and is called here rather than in a constructor, so the derived
    // fixtures' overrides take effect.
    routes = std::make_unique<fakeservices::RegistrationSubmitRoutes>(server, options());
    IdentityModuleInit();
    SetCachedAnonymousUid(nullptr);
    // A remembered country would answer the opt-in default at once, and the request by IP location
    // would never be made.
    QZMTX_KORVAData::getInstance().mRegistrationCountryCache.reset();
    KORVA_StringManager::getSharedInstance().setLanguage(2);
    ResetLoggedServerEventsForTesting();
    // This source comes back as the second value of the 80036 events, where the tests expect
    // "Settings".
    flow.setMKORVAUISource("Settings");
    buildForm();
    RegisterEventListener(
        [this](int event, int requestId, const json& data) {
          // The event is noted before the form handles it, and also when there is no form. The
          // form is looked up at the time of the call, so one made by a later buildForm gets the
          // events without a new listener.
          events.push_back(event);
          if (form) form->handleEventCallBackWithEvent(event, requestId, data);
        },
        kRegistrationListenerId);
    controller().StartMTXTimer();
  }
  void TearDown() override {
    // The form goes before the core shuts down. An event arriving after this finds a null pointer,
    // which the listener checks for.
    form.reset();
    host::setProcessTimeZone(previousZone);
    FakeServerCoreTest::TearDown();
  }
  // Derived fixtures override this to make the service refuse certain requests.
  virtual fakeservices::RegistrationSubmitOptions options() const { return {}; }

  // The form's rows as its nib places them: user name at y 100, one pitch of 40.
  void buildForm() {
    // Replaces any earlier form, so tests call this again to get one without typed text, choices
    // or optional rows. The flow and the events list are not reset, and tests clear them where it
    // matters.
    form = std::make_shared<RegistrationViewController>();
    auto root = std::make_shared<host::uikit::View>(Rect{0, 0, 320, 480});
    form->setView(root);
    form->m_ScrollView = std::make_shared<host::uikit::ScrollView>(Rect{0, 0, 320, 480});
    root->addSubview(form->m_ScrollView);
    form->m_lblUsername = std::make_shared<host::uikit::Label>(Rect{5, kNameY, 95, 30}, "User name");
    form->m_lblUsername->setTextColor(0xFF334455);
    form->m_txfUsername = std::make_shared<host::uikit::TextField>(Rect{105, kNameY, 200, 30});
    // The line starts 30 below the field and is 8 high, so with a gap of 2 the row ends exactly
    // one pitch of 40 down. An untouched line therefore adds nothing to the places of the rows
    // below.
    form->m_lblUsernameOk = std::make_shared<KORVA_AutoSizeLabel>(Rect{105, kNameY + 30, 200, 8});
    form->m_lblUsernameOk->setFontSize(10);
    form->m_txfPassword = std::make_shared<host::uikit::TextField>(Rect{105, 140, 200, 30});
    form->m_txfPasswordVerify = std::make_shared<host::uikit::TextField>(Rect{105, 180, 200, 30});
    form->m_lblConfirmError = std::make_shared<KORVA_AutoSizeLabel>(Rect{105, 210, 200, 8});
    // Hidden at the start, so that a test can see the form reveal it on a mismatch.
    form->m_lblConfirmError->setHidden(true);
    form->m_txfDateofBirth = std::make_shared<host::uikit::TextField>(Rect{105, 220, 40, 30});
    // The address sent with the registration is this label's text. The label itself is not put
    // into the scroll view.
    form->m_lblEmailId = std::make_shared<host::uikit::Label>(Rect{105, 60, 200, 20}, "mia@example.org");
    form->m_BtnTOS = std::make_shared<host::uikit::Button>(Rect{10, 300, 25, 21});
    form->m_BtnOptIn = std::make_shared<host::uikit::Button>(Rect{10, 340, 25, 21});
    form->m_TOSWebView = std::make_shared<host::uikit::WebView>(Rect{40, 300, 270, 40});
    for (const auto& v : std::vector<std::shared_ptr<host::uikit::View>>{
             form->m_lblUsername, form->m_txfUsername, form->m_lblUsernameOk, form->m_txfPassword,
             form->m_txfPasswordVerify, form->m_lblConfirmError, form->m_txfDateofBirth, form->m_BtnTOS,
             form->m_BtnOptIn, form->m_TOSWebView})
      form->m_ScrollView->addSubview(v);
    // The placing of the optional rows steps by this height, so it must match the distance between
    // the rows above.
    form->mTextFieldHeight = kPitch;
    // The first two images show a box off and on; the other two are used by the nib's gender
    // control.
    form->checkBox = swatch(0xFFFFFFFF);
    form->checkedBox = swatch(0xFF00AA00);
    form->formSelected = swatch(0xFF0000AA);
    form->formDeselected = swatch(0xFFAAAAAA);
    // The form gets a plain pointer to the fixture's flow, so the flow has to outlive it.
    form->setRootControllerDelegate(&flow);
  }

  // A form that passes every local test.
  void fillValid(const std::string& userName = "mia2000") {
    form->m_txfUsername->setText(userName);
    form->m_txfPassword->setText(kPassword);
    form->m_txfPasswordVerify->setText(kPassword);
    // 13 is the lowest age that passes; the case with 12 is turned down.
    form->m_txfDateofBirth->setText("13");
    // Set directly, without going through the button.
    form->tosOn = true;
  }
  // The optional rows as the service sends them, through the form's own request.
  void loadOptionalRows() {
    GetOptionalRegistrationFieldsForListener(std::string("1,2"), kRegistrationListenerId);
    // An ASSERT in a helper leaves only the helper. The calling test goes on, and its own checks
    // then report the missing rows.
    ASSERT_TRUE(await([&] { return form->hasOptionalFields; }));
  }
  // What the server saw and the form heard, for a failure's message.
  std::string trail() const {
    // Built only when an assertion has failed, because the text streamed to it is not evaluated
    // otherwise.
    std::string out = "requests:";
    for (const auto& r : server.requests()) out += " " + r.method + " " + r.path;
    out += "\nevents:";
    for (int e : events) out += " " + std::to_string(e);
    return out;
  }
  bool heard(int event) {
    // Looks through everything heard since the list was last cleared. An older event of the same
    // number satisfies it at once, so a test waiting for a second one must clear events first.
    return await([&] { return std::count(events.begin(), events.end(), event) > 0; });
  }
  std::vector<json> registrations() const {
    std::vector<json> out;
    // Parsing without exceptions turns a malformed body into a discarded value, so the comparison
    // fails instead of the test being thrown out of.
    for (const std::string& body : routes->log().registrations) out.push_back(json::parse(body, nullptr, false));
    return out;
  }
  // The funnel values (key 1, key 2) recorded for an event type.
  std::vector<std::pair<std::string, std::string>> funnelOf(int type) const {
    std::vector<std::pair<std::string, std::string>> out;
    // Keeps the order of recording. Values are compared as text, so the step number 3 is expected
    // as "3".
    for (const LoggedServerEvent& e : LoggedServerEvents())
      if (e.type == type) out.emplace_back(host::describe(e.value1), host::describe(e.value2));
    return out;
  }

  // Passes the local password tests and is distinctive enough to be searched for in the log lines.
  static constexpr const char* kPassword = "Tulip#2024xy";
  std::string previousZone;
  std::unique_ptr<fakeservices::RegistrationSubmitRoutes> routes;
  // Declared before the form so that it is destroyed after it, as the form holds a pointer to it.
  RecordingFlow flow;
  std::shared_ptr<RegistrationViewController> form;
  std::vector<int> events;
};

// ---- Optional rows ----

TEST_F(RegistrationSubmit, TheServicesOptionalRowsStandUnderTheirAnchors) {
  // With the user name at 100 and a pitch of 40, types 1, 2 and 3 stand at 140, 180 and 230, the
  // gender row having 10 extra. Rows close up when a type is missing: with 2 and 3 the phone
  // number moves to 140. Type 4 is unknown and neither makes a row nor counts.
  const struct {
    std::vector<int> types;
    double nameY, phoneY, maleY;  // -1: no such row
    int rows;
  } cases[] = {
      {{1, 2, 3}, kNameY + kPitch, kNameY + 2 * kPitch, kNameY + 3 * kPitch + 10, 3},
      {{2, 3}, -1, kNameY + kPitch, kNameY + 2 * kPitch + 10, 2},
      {{3}, -1, -1, kNameY + kPitch + 10, 1},
      {{1, 4}, kNameY + kPitch, -1, -1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.types));
    // The rows are built once per form, so each case needs a new one.
    buildForm();
    std::vector<OptionalRegistrationField> fields;
    for (int type : c.types) fields.push_back(fieldOf(type));
    form->addOptionalFields(fields);
    EXPECT_EQ(form->mOptionalFieldsCount, c.rows);
    EXPECT_EQ(form->m_txfRealname != nullptr, c.nameY >= 0);
    EXPECT_EQ(form->m_txfPhoneNumber != nullptr, c.phoneY >= 0);
    EXPECT_EQ(form->m_BtnGenderMale != nullptr, c.maleY >= 0);
    if (form->m_txfRealname) {
      EXPECT_EQ(form->m_txfRealname->frame().y, c.nameY);
      EXPECT_EQ(form->m_lblRealname->frame().y, c.nameY);
      EXPECT_EQ(form->m_lblRealname->text(), "Row 1");
      EXPECT_EQ(form->m_lblRealnameInfo->frame().y, c.nameY + 30);
      EXPECT_EQ(form->m_lblRealnameInfo->text(), "Note 1");
      // A row must scroll with the form, so it has to hang under the scroll view and not under the
      // root.
      EXPECT_TRUE(form->m_txfRealname->isDescendantOf(form->m_ScrollView.get()));
    }
    if (form->m_txfPhoneNumber) {
      EXPECT_EQ(form->m_txfPhoneNumber->frame().y, c.phoneY);
      EXPECT_EQ(form->m_txfPhoneNumber->keyboardType, host::uikit::KeyboardType::NumbersAndPunctuation);
    }
    if (form->m_BtnGenderMale) {
      const Rect male = form->m_BtnGenderMale->frame(), female = form->m_BtnGenderFemale->frame();
      EXPECT_EQ(male.y, c.maleY);
      // The female box stands 55 after a male box of width 25 when the rows are built. After
      // placeOptionalFields the gap is 65, as the next test expects.
      EXPECT_EQ(female.x, male.x + 25 + 55);
      EXPECT_EQ(form->m_lblMale->text(), KORVA_Text(KORVA_PROFILE_SETTINGS_MALE_STR));
      EXPECT_EQ(form->m_lblGenderInfo->frame().y, male.y + male.height + 2);
    }
    ASSERT_TRUE(form->m_lblOptionalMsg);
    EXPECT_EQ(form->m_lblOptionalMsg->text(), KORVA_Text(KORVA_LOGIN_OPTIONAL_INFO_STR));
    // Built once.
    form->addOptionalFields(fields);
    // A second call with the same fields adds no second set of rows.
    EXPECT_EQ(form->mOptionalFieldsCount, c.rows);
  }
}

TEST_F(RegistrationSubmit, AGrowingMessageLinePushesTheRowsBelowIt) {
  const std::vector<OptionalRegistrationField> fields = {fieldOf(1), fieldOf(2), fieldOf(3)};
  form->addOptionalFields(fields);
  // Taken before the text changes, so that the growth can be measured whatever the font gives.
  const double nameLine = form->m_lblRealnameInfo->frame().height;
  form->m_lblRealnameInfo->setText(std::string("A note long enough to need a second line under the full name row"));
  const double growth = form->m_lblRealnameInfo->frame().height - nameLine;
  // Without a real growth the rest would pass while proving nothing.
  ASSERT_GT(growth, 0);
  // Changing the text only resizes the label; the rows below move when they are placed again.
  form->placeOptionalFields(fields);
  // The user-name row's own excess: its message line ends 38 below the field, the pitch is 40.
  const double nameExtra = (kNameY + 30 + 8 + 2) - kNameY - kPitch;
  EXPECT_EQ(form->m_txfRealname->frame().y, kNameY + kPitch + nameExtra);
  // What the row needs beyond one pitch: the end of its message line plus a gap of 2, measured
  // from the field, less 40. The phone number moves down by this.
  const double nameRowExtra = form->m_lblRealnameInfo->frame().y + form->m_lblRealnameInfo->frame().height + 2 -
                              form->m_txfRealname->frame().y - kPitch;
  EXPECT_EQ(form->m_txfPhoneNumber->frame().y, form->m_txfRealname->frame().y + kPitch + nameRowExtra);
  EXPECT_EQ(form->m_lblPhoneNumber->frame().y, form->m_txfPhoneNumber->frame().y);
  // The excess is close to the growth but not equal to it, since the one-line label need not fill
  // its share of the pitch exactly. Hence the slack of 1.
  EXPECT_GT(nameRowExtra, growth - 1);
  // The gender row sits 5 under its line, its female box 65 further.
  const Rect male = form->m_BtnGenderMale->frame();
  EXPECT_GT(male.y, form->m_txfPhoneNumber->frame().y + kPitch);
  EXPECT_EQ(form->m_BtnGenderFemale->frame().x, male.x + male.width + 65);
}

// Choosing one box clears the other, and clicking the chosen one again leaves none. Flags and
// images are checked together because a change to only one of them would show the player something
// other than what is sent.
TEST_F(RegistrationSubmit, AtMostOneGenderIsChosen) {
  form->addOptionalFields({fieldOf(3)});
  auto* male = form->m_BtnGenderMale.get();
  auto* female = form->m_BtnGenderFemale.get();
  form->genderMaleClicked(male);
  EXPECT_TRUE(form->genderMale);
  EXPECT_EQ(male->image(), form->checkedBox);
  form->genderFemaleClicked(female);
  EXPECT_FALSE(form->genderMale);
  EXPECT_TRUE(form->genderFemale);
  EXPECT_EQ(male->image(), form->checkBox);
  EXPECT_EQ(female->image(), form->checkedBox);
  form->genderFemaleClicked(female);
  EXPECT_FALSE(form->genderMale || form->genderFemale);
  EXPECT_EQ(female->image(), form->checkBox);
  // The nib's gender control toggles male only, and swaps the two selection images.
  form->genderClicked(nullptr);
  // Both flags were off, so the toggle switches male on. The null sender shows that the control
  // works without one.
  EXPECT_TRUE(form->genderMale);
  EXPECT_EQ(male->image(), form->formSelected);
  EXPECT_EQ(female->image(), form->formDeselected);
}

// Sets the form's stored values directly and looks at the update the service receives. "  Mary Ann
// Smith " is trimmed and cut at the first blank, giving "Mary" and "Ann Smith"; ten digits become
// "(555) 123-4567".
TEST_F(RegistrationSubmit, TheProfileCompletesWithTheRowsAndTheirFunnel) {
  const struct {
    bool male, female;
    std::string fullName, phone;
    json sent;  // what the update carries
    // In the order of recording: gender, full name, phone number.
    std::vector<std::string> filled;  // steps 3, 1, 2
  } cases[] = {
      {true, false, "  Mary Ann Smith ", "5551234567",
       {{"gender", "male"}, {"firstName", "Mary"}, {"lastName", "Ann Smith"}, {"mobileNumber", "(555) 123-4567"}},
       {"Filled In", "Filled In", "Filled In"}},
      // A number the formatter cannot format goes as typed; a name without blank is a first name.
      {false, false, "Cher", "+44 20-7946",
       {{"firstName", "Cher"}, {"lastName", ""}, {"mobileNumber", "+44 20-7946"}},
       {"Not Filled In", "Filled In", "Filled In"}},
      {false, true, "", "", {{"gender", "female"}, {"firstName", ""}, {"lastName", ""}, {"mobileNumber", ""}},
       {"Filled In", "Not Filled In", "Not Filled In"}},
  };
  // The routes' log keeps growing over the cases, so this counts the updates already read.
  size_t seen = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fullName);
    ResetLoggedServerEventsForTesting();
    form->genderMale = c.male;
    form->genderFemale = c.female;
    form->m_RealName = c.fullName;
    form->m_PhoneNumber = c.phone;
    form->completeProfile();
    ASSERT_TRUE(await([&] { return routes->log().profileUpdates.size() > seen; }));
    const json body = json::parse(routes->log().profileUpdates[seen++]);
    // A missing key reads as null, which differs from "", so names and numbers left blank must
    // still be sent as empty strings.
    for (const auto& [key, value] : c.sent.items()) EXPECT_EQ(body.value(key, json()), value) << key;
    if (!c.sent.contains("gender")) {
      // Gender is the exception: with none chosen the key is left out altogether.
      EXPECT_FALSE(body.contains("gender"));
    }
    const auto funnel = funnelOf(80035);
    // Stops here on a wrong count, as the lines below index into the list.
    ASSERT_EQ(funnel.size(), 3u);
    EXPECT_EQ(funnel[0], std::make_pair(std::string("3"), c.filled[0]));
    EXPECT_EQ(funnel[1], std::make_pair(std::string("1"), c.filled[1]));
    EXPECT_EQ(funnel[2], std::make_pair(std::string("2"), c.filled[2]));
  }
}

// ---- Terms, documents and opt-in ----

TEST_F(RegistrationSubmit, TermsLinksOpenTheirDocumentsAndOtherLinksLoad) {
  form->loadTermsLine();
  // The web view takes the page in while the loop runs, so the links cannot be read straight after
  // the call.
  EXPECT_TRUE(loop().runUntil([&] { return form->m_TOSWebView->links().size() == 3; }, std::chrono::seconds(1)));
  EXPECT_EQ(form->m_TOSWebView->links(), (std::vector<std::string>{"http://tos/", "http://privacy/", "http://eula/"}));
  const struct {
    const char* url;
    // The form's answer to the web view: true lets the link load, false means the form deals with
    // it itself.
    bool loads;
    const char* document;
  } cases[] = {
      {"http://tos/", false, "tos"},
      {"http://privacy/", false, "privacy"},
      {"http://eula/", false, "license"},
      {"https://example.test/help", true, nullptr},
  };
  for (const auto& c : cases) {
    // The log is shared by the cases, so a new request shows only as growth.
    const size_t before = routes->log().documents.size();
    EXPECT_EQ(form->shouldStartLoadWithRequest(*form->m_TOSWebView, c.url, host::uikit::WebViewNavigationType::LinkClicked),
              c.loads)
        << c.url;
    if (c.document) {
      // The player sees the loading alert at once, before the request has reached the service.
      EXPECT_EQ(flow.loading, KORVA_Text(KORVA_ERROR_RETRIEVING_STR));
      ASSERT_TRUE(await([&] { return routes->log().documents.size() > before; }));
      EXPECT_EQ(routes->log().documents.back(), c.document);
    }
  }
}

TEST_F(RegistrationSubmit, ADocumentIsFetchedUntilItArrivesThenShownFromTheCache) {
  form->actionPrivacy();
  // The second call comes before any answer, while nothing is cached, so it sends a request too.
  form->actionPrivacy();
  // Event 207 reports a document that arrived. Waiting for both makes sure the second answer has
  // also had its chance to open a panel.
  ASSERT_TRUE(await([&] { return std::count(events.begin(), events.end(), 207) == 2; })) << trail();
  EXPECT_EQ(routes->log().documents, (std::vector<std::string>{"privacy", "privacy"}));
  EXPECT_TRUE(form->m_PrivacyText.has_value());
  EXPECT_FALSE(flow.loading);
  ASSERT_TRUE(form->webViewController);
  // One panel at a time, however many answers came: the form's scroll view and one viewer.
  EXPECT_EQ(form->view()->subviews().size(), 2u);
  EXPECT_EQ(form->view()->subviews().back(), form->webViewController->view());

  // Compared after the third call: a cached document brings up no loading alert.
  const int shown = flow.loadingShown;
  form->actionPrivacy();
  EXPECT_EQ(flow.loadingShown, shown);
  // Gives a request that should not exist time to reach the service before the requests are
  // counted.
  advanceMs(100);
  EXPECT_EQ(routes->log().documents.size(), 2u);
  EXPECT_EQ(form->view()->subviews().size(), 2u);
  EXPECT_NE(form->webViewController->m_wbvWebView->pageText().find("Privacy Policy"), std::string::npos)
      << form->webViewController->m_wbvWebView->pageText();
}

TEST_F(RegistrationSubmit, TheSilentTermsFetchShowsNothingAndKeepsTheVersion) {
  // The form knows a silent answer by this id, so it has to be stored before the answer can come
  // in. Once it has, the id goes back to -1.
  form->m_TOSSilentGetRequestId = GetDocumentForListener(std::string("tos"), kRegistrationListenerId);
  ASSERT_TRUE(heard(207));
  EXPECT_EQ(form->m_TOSSilentGetRequestId, -1);
  EXPECT_EQ(form->m_TOSVersion, "termsandconditions/US/en");
  // The version "termsandconditions/US/en" is split on arrival, and country and language are kept
  // beside it.
  EXPECT_EQ(form->m_TOSCountry, "US");
  EXPECT_EQ(form->m_TOSLanguage, "en");
  // A silent fetch must not close a loading alert that belongs to something else.
  EXPECT_EQ(flow.loadingDismissed, 0);
  EXPECT_FALSE(form->webViewController);
  // The terms link now shows the cached copy without asking.
  form->actionTOS();
  EXPECT_TRUE(form->webViewController);
  EXPECT_EQ(routes->log().documents.size(), 1u);
}

class RegistrationWithoutDocuments : public RegistrationSubmit {
  fakeservices::RegistrationSubmitOptions options() const override {
    fakeservices::RegistrationSubmitOptions o;
    // Document requests are answered with this refusal, so the form never learns a terms version.
    o.documentRefusal = -20070;
    return o;
  }
};

TEST_F(RegistrationWithoutDocuments, AFailedSilentFetchShowsTheNetworkAlertAndTheRequestCarriesNoTermsVersion) {
  // Put up by hand, with an id unrelated to the fetch, to show that the failure takes down
  // whatever loading alert is open.
  flow.showLoadingAlert("Loading", 99);
  const int silent = GetDocumentForListener(std::string("tos"), kRegistrationListenerId);
  form->m_TOSSilentGetRequestId = silent;
  ASSERT_TRUE(heard(206));
  EXPECT_EQ(flow.loading, std::nullopt);
  EXPECT_EQ(flow.networkAlerts, std::vector<int>{-20070});
  EXPECT_EQ(form->m_TOSSilentGetRequestId, silent) << "left as it was";
  EXPECT_FALSE(form->m_TOSVersion);
  // Emptied so that the wait at the end can only be met by a new alert.
  flow.networkAlerts.clear();

  fillValid();
  form->actionSignIn();
  ASSERT_TRUE(await([&] { return !routes->log().registrations.empty(); }));
  // The key must be there with an empty string, as a missing one would read as null. Not having
  // the terms document does not hold the registration back.
  EXPECT_EQ(registrations()[0].value("tosVersion", json()), "");

  // A document the player asked for still ends in the network alert.
  form->actionLicense();
  ASSERT_TRUE(await([&] { return !flow.networkAlerts.empty(); }));
  EXPECT_EQ(flow.networkAlerts, std::vector<int>{-20070});
}

TEST_F(RegistrationSubmit, TheOptInDefaultComesFromTheCountryOnceAndNeverOverThePlayersChoice) {
  // Case does not matter, and both "gb" and "UK" are accepted for the same country.
  const struct {
    const char* country;
    bool on;
  } cases[] = {{"gb", true}, {"UK", true}, {"us", true}, {"DE", false}, {"HR", false}, {"CH", false}, {"JP", false}};
  for (const auto& c : cases) {
    // Starts from the opposite value, so a call that did nothing would be noticed.
    form->optInOn = !c.on;
    form->applyDefaultOptInCountry(c.country);
    EXPECT_EQ(form->optInOn, c.on) << c.country;
    EXPECT_EQ(form->m_BtnOptIn->image(), c.on ? form->checkedBox : form->checkBox) << c.country;
  }

  // No cached country: asked by IP location (the fake answers NL, a default-on country).
  form->optInOn = false;
  form->setUpDefaultOptIn();
  // Event 290 brings the country found by IP location.
  ASSERT_TRUE(heard(290));
  EXPECT_TRUE(form->optInOn);

  // The player switches it off before the answer: the answer changes nothing.
  buildForm();
  // The 290 from the first half would otherwise end the next wait at once.
  events.clear();
  form->setUpDefaultOptIn();
  // Two clicks go on and off again, so the switch looks untouched. Only the record that the player
  // used it can keep the late answer from turning it on.
  form->optInClicked(form->m_BtnOptIn.get());
  form->optInClicked(form->m_BtnOptIn.get());
  ASSERT_FALSE(form->optInOn);
  ASSERT_TRUE(heard(290));
  EXPECT_FALSE(form->optInOn);
  // One request for each of the two forms.
  EXPECT_EQ(routes->log().ipLocationRequests, 2);
}

// ---- Submission ----

TEST_F(RegistrationSubmit, LocalFailuresShowOneAlertAndRecordEachLabelOnce) {
  struct Case {
    const char* name;
    // Applied to a form that passes, so the alert and labels of a case come from this change
    // alone.
    std::function<void(RegistrationViewController&)> spoil;
    std::string alert;
    // Listed in alphabetical order, as the recorded labels are sorted before the comparison.
    std::vector<std::string> labels;
  };
  // Takes the place of the single texts as soon as more than one test fails.
  const std::string multiple = KORVA_Text(KORVA_ERROR_REGISTRATION_MISSING_MULTIPLE_ITEMS_STR);
  const std::vector<Case> cases = {
      {"age 12", [](auto& f) { f.m_txfDateofBirth->setText("12"); }, KORVA_Text(KORVA_ERROR_YOU_DO_NOT_MEET_AGE_REQ_STR),
       {"Invalid DOB"}},
      {"no age", [](auto& f) { f.m_txfDateofBirth->setText(""); }, KORVA_Text(KORVA_ERROR_ENTER_VALID_AGE_STR),
       {"Invalid DOB"}},
      {"age not digits", [](auto& f) { f.m_txfDateofBirth->setText("1a"); },
       KORVA_Text(KORVA_ERROR_ENTER_VALID_AGE_STR), {"Invalid DOB"}},
      {"terms off", [](auto& f) { f.tosOn = false; }, KORVA_Text(KORVA_ERROR_MUST_AGREE_TOS_AND_PP_STR),
       {"TOS not accepted"}},
      {"terms off and short password",
       [](auto& f) {
         f.tosOn = false;
         f.m_txfPassword->setText("abc");
         f.m_txfPasswordVerify->setText("abc");
       },
       multiple, {"Invalid Password", "TOS not accepted"}},
      // Two password failures: the multiple-items text, one event.
      {"mismatch and short",
       [](auto& f) {
         // "abc" is too short and "abd" differs from it, which makes two failures under one label.
         // The label is still recorded once.
         f.m_txfPassword->setText("abc");
         f.m_txfPasswordVerify->setText("abd");
       },
       multiple, {"Invalid Password"}},
      {"blank in password",
       [](auto& f) {
         // Both fields match, so the blank is the only thing wrong.
         f.m_txfPassword->setText("tulip 2024");
         f.m_txfPasswordVerify->setText("tulip 2024");
       },
       KORVA_Text(KORVA_ERROR_PASSWORD_INVALID_STR), {"Invalid Password"}},
      {"no user name", [](auto& f) { f.m_txfUsername->setText(""); }, KORVA_Text(KORVA_ERROR_ENTER_USERNAME_STR),
       {"Invalid User ID"}},
      {"short user name", [](auto& f) { f.m_txfUsername->setText("mia"); },
       KORVA_Text(KORVA_ERROR_USERNAME_RESTRICTIONS_STR), {"Invalid User ID"}},
      {"user name with hash", [](auto& f) { f.m_txfUsername->setText("mi#a"); },
       KORVA_Text(KORVA_ERROR_USERNAME_NOT_ALLOWED_STR), {"Invalid User ID"}},
      {"user name taken, no check open", [](auto& f) { f.mUsernameAvailable = 1; },
       KORVA_Text(KORVA_ERROR_USERNAME_NOT_AVAILABLE_STR), {"Invalid User ID"}},
      {"full name with a brace",
       [](auto& f) {
         // Stands in for the service's optional rows, so the full name is tested without a
         // request.
         f.hasOptionalFields = true;
         f.m_txfRealname = std::make_shared<host::uikit::TextField>();
         f.m_txfRealname->setText("Ann {Lee}");
       },
       KORVA_Text(KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS), {"Invalid User ID"}},
      {"first name of 65",
       [](auto& f) {
         f.hasOptionalFields = true;
         f.m_txfRealname = std::make_shared<host::uikit::TextField>();
         // 65 letters before the blank make the first name too long, whatever the last name is.
         f.m_txfRealname->setText(std::string(65, 'a') + " Lee");
       },
       KORVA_Text(KORVA_ERROR_REAL_NAME_TOO_LONG), {"Invalid User ID"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new form for each case, so one case's change cannot reach the next.
    buildForm();
    flow.alerts.clear();
    ResetLoggedServerEventsForTesting();
    fillValid();
    c.spoil(*form);
    form->actionSignIn();
    // One alert in all, even when several tests failed.
    EXPECT_EQ(flow.alerts, std::vector<std::string>{c.alert});
    std::vector<std::string> labels;
    for (const auto& [label, source] : funnelOf(80036)) {
      labels.push_back(label);
      EXPECT_EQ(source, "Settings");
    }
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, c.labels);
    // The counter is not reset between the cases, so zero means none of them got as far as
    // registering.
    EXPECT_EQ(flow.loadingShown, 0);
  }
  EXPECT_TRUE(form->m_txfDateofBirth->text().empty() || form->m_txfDateofBirth->text() == "13");
  EXPECT_TRUE(routes->log().registrations.empty());
}

TEST_F(RegistrationSubmit, AnEmptiedAgeAndAShownMismatchLine) {
  fillValid();
  form->m_txfDateofBirth->setText("x");
  form->m_txfPasswordVerify->setText("Tulip#2024xz");
  form->actionSignIn();
  // An age that is not a number is removed from the field.
  EXPECT_EQ(form->m_txfDateofBirth->text(), "");
  // The mismatch line appears although the age was wrong as well, so the tests do not stop at the
  // first failure.
  EXPECT_FALSE(form->m_lblConfirmError->isHidden());
  EXPECT_EQ(form->m_lblConfirmError->text(), KORVA_Text(KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR));
}

TEST_F(RegistrationSubmit, ASuccessfulRegistrationGoesOutAndEndsAsANewUserWithoutAPasswordInTheLog) {
  // Shared with the sink, which holds its own reference to the list.
  auto lines = std::make_shared<std::vector<std::string>>();
  struct SinkGuard {
    host::LogSink previous;
    // Puts the earlier sink back even when an ASSERT leaves the test early.
    ~SinkGuard() { host::setLogSink(previous); }
  } guard{host::setLogSink([lines](host::LogLevel, const std::string& line) { lines->push_back(line); })};
  // A suggested name of 15 characters passes; a name whose check is still open too.
  form->m_UsernameSuggestions.insert("mia_suggested15");
  fillValid("mia_suggested15");
  // The value 1 alone would stop the submission as a taken name. Here the name is also the one
  // being checked, so the form lets it through and leaves the decision to the service.
  form->mUsernameAvailable = 1;
  form->m_UsernameBeingChecked = "mia_suggested15";
  form->optInOn = true;
  form->m_TOSVersion = "termsandconditions/US/en";
  form->actionSignIn();
  EXPECT_TRUE(flow.alerts.empty());
  EXPECT_EQ(flow.loading, KORVA_Text(KORVA_LOGIN_REGISTERING_NEW_USER_STR));
  // Read now, because the loading alert shown after success replaces the id.
  const int requestId = flow.loadingRequestId;
  // The request stays listed as pending until its answer comes, which is checked again further
  // down.
  EXPECT_EQ(KORVA_DataManager::getSharedInstance().mPendingRequests.count(requestId), 1u);

  // Event 257 reports the accepted registration.
  ASSERT_TRUE(heard(257)) << trail();
  const json sent = registrations().at(0);
  EXPECT_EQ(sent.value("userName", ""), "mia_suggested15");
  EXPECT_EQ(sent.value("email", ""), "mia@example.org");
  EXPECT_EQ(sent.value("password", ""), kPassword);
  // The virtual clock stands at 2026-01-01: 13 years and a day before.
  EXPECT_EQ(sent.value("dob", ""), "2012-12-31");
  EXPECT_EQ(sent.value("tosVersion", ""), "termsandconditions/US/en");
  EXPECT_EQ(sent.value("status", ""), "ACTIVE");
  // The default given to value() is the opposite of what is expected, here and in the next line,
  // so a missing key does not pass.
  EXPECT_EQ(sent.value("globalOptin", false), true);
  EXPECT_EQ(sent.value("thirdPartyOptin", true), false);

  ASSERT_EQ(flow.screens.size(), 1u);
  EXPECT_EQ(flow.screens[0].number, 0);
  EXPECT_EQ(flow.screens[0].parameters, json({{"newuser", "YES"}}));
  EXPECT_EQ(flow.funnel, std::vector<std::string>{"2 - Regist. Success #2"});
  // The registering alert has given way to the retrieving one while the flow moves on.
  EXPECT_EQ(flow.loading, KORVA_Text(KORVA_ERROR_RETRIEVING_STR));
  EXPECT_EQ(KORVA_DataManager::getSharedInstance().mPendingRequests.count(requestId), 0u);
  ASSERT_TRUE(await([&] { return !routes->log().privacyChanges.empty(); }));
  EXPECT_NE(routes->log().privacyChanges[0].find("Everyone"), std::string::npos);
  EXPECT_TRUE(await([&] {
    // A copy, so begin and end belong to the same list.
    const auto visibility = routes->log().emailVisibilityChanges;
    return std::any_of(visibility.begin(), visibility.end(),
                       [](const std::string& q) { return q.find("visible=EVERYONE") != std::string::npos; });
  })) << trail();
  // Without optional rows there is no profile to complete.
  EXPECT_TRUE(routes->log().profileUpdates.empty());

  // An empty list would let the loop below pass without having looked at anything.
  ASSERT_FALSE(lines->empty());
  for (const std::string& line : *lines) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
}

TEST_F(RegistrationSubmit, WithOptionalRowsTheFlowEndsWhenTheProfileUpdateAnswers) {
  loadOptionalRows();
  EXPECT_EQ(routes->log().optionalFieldScreenTypes, std::vector<std::string>{"1,2"});
  fillValid();
  form->m_txfRealname->setText("Mary Smith");
  form->m_txfPhoneNumber->setText("5551234567");
  form->genderFemaleClicked(form->m_BtnGenderFemale.get());
  form->actionSignIn();
  ASSERT_TRUE(heard(257)) << trail();
  // With optional rows an accepted registration is not the end: the profile update goes out first,
  // and the screen changes only on its answer, event 252.
  EXPECT_TRUE(flow.screens.empty());
  // The typed name has been copied from its field, and the profile update is made from this copy.
  EXPECT_EQ(form->m_RealName, "Mary Smith");
  ASSERT_TRUE(heard(252)) << trail();
  ASSERT_EQ(flow.screens.size(), 1u);
  EXPECT_EQ(flow.screens[0].parameters, json({{"newuser", "YES"}}));
  EXPECT_FALSE(flow.loading);
  const json profile = json::parse(routes->log().profileUpdates.at(0));
  EXPECT_EQ(profile.value("mobileNumber", ""), "(555) 123-4567");
  EXPECT_EQ(profile.value("gender", ""), "female");
}

class RegistrationWithRefusedProfile : public RegistrationSubmit {
  fakeservices::RegistrationSubmitOptions options() const override {
    fakeservices::RegistrationSubmitOptions o;
    // Refuses the profile update only; the registration itself still goes through.
    o.profileRefusal = -20086;
    return o;
  }
};

TEST_F(RegistrationWithRefusedProfile, AFailedUpdateStillEndsAsANewUserWithItsError) {
  loadOptionalRows();
  fillValid();
  form->actionSignIn();
  // Event 253 reports the refused update. The account exists by then, so the player goes on as a
  // new user and the error travels with the screen's parameters.
  ASSERT_TRUE(heard(253)) << trail();
  ASSERT_EQ(flow.screens.size(), 1u);
  EXPECT_EQ(flow.screens[0].number, 0);
  EXPECT_EQ(flow.screens[0].parameters.value("newuser", ""), "YES");
  EXPECT_TRUE(flow.screens[0].parameters.contains("errorDictionary"));
  EXPECT_FALSE(flow.loading);
}

TEST_F(RegistrationSubmit, ARefusalShowsTheTextOfItsCodeOrTheNetworkAlert) {
  const struct {
    // The fake service refuses such a name with the code written in it, so "r-20056" is answered
    // with -20056. The names have to pass the local tests to get that far.
    const char* userName;
    std::optional<std::string> alert;
    // Set only where the code has no text of its own; the network alert then shows the bare code.
    std::optional<int> networkCode;
    const char* label;
  } cases[] = {
      {"r-20056", KORVA_Text(KORVA_ERROR_EMAIL_ALREADY_EXISTS_STR), std::nullopt, ""},
      {"r-20049", KORVA_Text(KORVA_ERROR_USERNAME_NOT_AVAILABLE_STR), std::nullopt, "Invalid User ID"},
      {"r-20057", std::nullopt, -20057, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.userName);
    flow.alerts.clear();
    flow.alertTitles.clear();
    flow.networkAlerts.clear();
    // Each case waits for the same event, so the one heard before has to go.
    events.clear();
    ResetLoggedServerEventsForTesting();
    fillValid(c.userName);
    form->actionSignIn();
    const int requestId = flow.loadingRequestId;
    ASSERT_TRUE(heard(256)) << trail();
    EXPECT_FALSE(flow.loading);
    if (c.alert) {
      EXPECT_EQ(flow.alerts, std::vector<std::string>{*c.alert});
      // The text is shown without a title.
      EXPECT_EQ(flow.alertTitles, std::vector<std::optional<std::string>>{std::nullopt});
    } else {
      EXPECT_TRUE(flow.alerts.empty());
      EXPECT_EQ(flow.networkAlerts, std::vector<int>{*c.networkCode});
    }
    // A refusal without a label is still recorded, with an empty one.
    EXPECT_EQ(funnelOf(80036), (std::vector<std::pair<std::string, std::string>>{{c.label, "Settings"}}));
    // A refused request must leave the pending list just like an accepted one.
    EXPECT_EQ(KORVA_DataManager::getSharedInstance().mPendingRequests.count(requestId), 0u);
    EXPECT_TRUE(flow.screens.empty());
  }
}

}  // namespace
