// The profile settings screen driven through the real data manager on the virtual clock:
// its rows and editors, typing limits, the name split, the checks before a save, the save
// results (the saved profile and the data manager's record follow only a success; other
// failures get the generic error), the password kept by no profile once its request left, the password and
// confirmation codes, the gender and Facebook editors, the avatar grid and the back button.
#include <gtest/gtest.h>

#include "KORVAUI/KORVAUIMainViewController.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileSettingsViewController.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "KORVAUI/KORVA_UniversalUtilities.h"
#include "KorvaTestSupport.h"

namespace {

using host::uikit::IndexPath;
using nlohmann::json;
using Screen = KORVA_ProfileSettingsViewController;

// Builds a new profile at each call, so a test can overwrite one copy while another stays as a
// reference. The names, number and gender go in through setProfile, the rest directly. Many checks
// count on these values: gender 1 shows as female, and the number is already in its written-out
// form.
std::shared_ptr<KORVA_MyProfile> settingsSampleProfile() {
  // As the service gave it: names, gender and number from the user-profile record.
  auto record = std::make_shared<IdentityUserProfile>();
  record->first_name = "Ann";
  record->last_name = "Lee";
  record->mobileNumber = "(555) 123-4567";
  record->gender = 1;
  auto p = std::make_shared<KORVA_MyProfile>();
  p->setProfile(record);
  p->email = "ann@example.com";
  p->setPrivacy(0);
  p->emailDiscoverable = true;
  p->facebookDiscoverable = 2;
  p->scoresNewsEnabled = true;
  return p;
}

// The id is repeated in the image address, so avatars differ in both. The address points at the
// local machine, which keeps the tests off outside hosts.
IdentityAvatar settingsGalleryAvatar(int id) {
  IdentityAvatar a;
  a.avatarId = id;
  a.imageUrl = "http://127.0.0.1:9/avatar-" + std::to_string(id) + ".png";
  return a;
}

// Each test gets a signed-in data manager and an opened screen. The test and the screen share the
// profile in `saved`, so a test reads the effect of a save through its own pointer, without asking
// the screen for it.
class ProfileSettingsScreen : public korvatest::DataLayerTest {
 protected:
  // The order matters: the base and the sign-in come first, the root's view is loaded before the
  // screen gets its address, and the profile is set before getView builds the rows. viewWillAppear
  // and openingView then follow as in a real opening.
  void SetUp() override {
    DataLayerTest::SetUp();
    signIn();
    root.loadViewIfNeeded();
    saved = settingsSampleProfile();
    screen = std::make_shared<Screen>();
    screen->setRootControllerDelegate(&root);
    screen->setMMyProfile(saved);
    screen->getView();
    screen->viewWillAppear(false);
    screen->openingView();
  }
  // The screen goes first, while the data layer set up by the base is still there.
  void TearDown() override {
    screen.reset();
    DataLayerTest::TearDown();
  }
  host::uikit::TableView& table() { return *screen->mMainTableView; }
  // Starts editing a row and answers its editor as the table built it.
  template <class Editor>
  std::shared_ptr<Editor> edit(int row) {
    // The layout pass makes the table build the editing cell; only then is there an editor to ask
    // for. The cast gives null when the row has an editor of another type, which is why several
    // callers assert the result before using it.
    screen->editSetting({0, row});
    table().layoutIfNeeded();
    return std::dynamic_pointer_cast<Editor>(screen->editingCell());
  }
  // Lays the table out first, so the cell shows the state after the last edit or save. A cell of
  // another type comes back as null.
  std::shared_ptr<KORVA_ProfileSettingsEditCell> shownRow(int row) {
    table().layoutIfNeeded();
    return std::dynamic_pointer_cast<KORVA_ProfileSettingsEditCell>(table().cellForRowAtIndexPath({0, row}));
  }
  // Sends one character at a time, so a limit is met in the middle of the text and not by one
  // large insertion. The typing call stands left of `&&`, so it runs even after a refusal; the
  // result is true only if every character was taken.
  static bool typeInto(host::uikit::TextField& field, const std::string& text) {
    field.becomeFirstResponder();
    bool all = true;
    for (char c : text) all = host::uikit::keyboard::typeText(std::string(1, c)) && all;
    return all;
  }
  // Looks through the data manager's list of calls for a save. An answered save is no longer found
  // there: the password codes test expects false for its later cases after one save was sent and
  // answered.
  bool saveSent() const {
    for (const auto& call : KORVA_DataManager::getSharedInstance().mCalls)
      if (call->mFunctionName == "saveProfileSettings:values:") return true;
    return false;
  }
  KORVA_PopupMessageManager& popups() { return KORVA_PopupMessageManager::getSharedInstance(); }
  // A popup without a message reads the same as no popup, so the checks can compare plain strings
  // and never touch an empty optional.
  std::string shownError() const {
    const auto* p = KORVA_PopupMessageManager::getSharedInstance().shownErrorPopup();
    return p && p->message ? *p->message : std::string("(none)");
  }
  // Plays the service's answer into the data manager, not the screen, so the record and the screen
  // both react as after a real call. An empty array means success; otherwise the first element is
  // the failure code as a string.
  void saveAnswered(const json& result) { dm().handleDataLayerCallCompleted("DL_SAVE_SETTIGNS_RETRIEVED", result); }

  // Declared before the screen, so it is destroyed after it: the screen is given its plain
  // address.
  KORVAUIMainViewController root;
  std::shared_ptr<KORVA_MyProfile> saved;
  std::shared_ptr<Screen> screen;
};

TEST_F(ProfileSettingsScreen, NineRowsShowTheirValuesAndEachEditsInItsOwnEditorAndHeight) {
  EXPECT_EQ(screen->numberOfRowsInSection(table(), 0), 9);
  // No row is being edited yet, so these are the resting heights: 63 for the image row, 45 for the
  // others.
  for (int row = 0; row < 9; ++row) EXPECT_EQ(screen->heightForRowAtIndexPath(table(), {0, row}), row == 2 ? 63 : 45);
  EXPECT_EQ(shownRow(Screen::kRealName)->mValueLblView->text(), "Ann Lee");
  EXPECT_EQ(shownRow(Screen::kEmail)->mValueLblView->text(), "ann@example.com");
  EXPECT_EQ(shownRow(Screen::kGender)->mValueLblView->text(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
  EXPECT_EQ(shownRow(Screen::kPassword)->mValueLblView->text(), "******");
  EXPECT_TRUE(std::dynamic_pointer_cast<KORVA_ProfileSettingsEditImageCell>(shownRow(Screen::kImage)));

  // Row, height while editing, and the reuse name of the editor's cell. Rows 3 and 5 share
  // "CellEditText".
  struct Case {
    int row;
    double height;
    const char* reuse;
  } cases[] = {{0, 106, "CellEditPrivacy"}, {1, 111, "CellEditEmail"},   {2, 55, "CellEditImage"},
               {3, 95, "CellEditText"},     {4, 83, "CellEditGender"},   {5, 95, "CellEditText"},
               {6, 170, "CellEditPassword"}, {7, 136, "CellEditFacebook"}, {8, 136, "CellEditAutoPost"}};
  // Each round opens the next row while the previous editor is still open, so this also covers
  // moving from one edit straight to another.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reuse);
    auto editor = edit<KORVA_ProfileSettingsEditingCell>(c.row);
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->reuseIdentifier(), c.reuse);
    // Cells are reused by name, so the row must be set again at every opening: the text editor
    // that served row 3 has to answer 5 when it serves row 5.
    EXPECT_EQ(editor->mIndexPath.row, c.row);
    EXPECT_FALSE(editor->mIsSelectable);
    EXPECT_EQ(screen->heightForRowAtIndexPath(table(), {0, c.row}), c.height);
    EXPECT_EQ(editor->mSaveBtnView->title(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_SAVE_STR));
  }
  // Each editor opens with the saved value.
  EXPECT_EQ(edit<KORVA_ProfileSettingsEditingPrivacyCell>(0)->getPrivacy(), 0);
  // The sample profile has emailDiscoverable true, which the editor reports as 0.
  EXPECT_EQ(edit<KORVA_ProfileSettingsEditingEmailCell>(1)->getEmailPrivacy(), 0);
  EXPECT_EQ(edit<KORVA_ProfileSettingsEditingTextCell>(3)->getValue(), "Ann Lee");
  EXPECT_EQ(edit<KORVA_ProfileSettingsEditingGenderCell>(4)->getGender(), 1);
  EXPECT_EQ(edit<KORVA_ProfileSettingsEditingTextCell>(5)->getValue(), "(555) 123-4567");
  // Only the scores flag was set in the sample, so only its button may be selected.
  auto news = edit<KORVA_ProfileSettingsEditingAutoPostingCell>(8);
  EXPECT_TRUE(news->mButScores->isSelected());
  EXPECT_FALSE(news->mButAchievements->isSelected());
}

TEST_F(ProfileSettingsScreen, EachKindTypesOnItsKeyboardStopsAtItsLimitAndAlwaysTakesAReturn) {
  using host::uikit::KeyboardType;
  // The limit is the number of characters the field holds. A case without a keyboard skips that
  // check. The number row comes both before and after the name row, so a keyboard left over from
  // the other row would be noticed.
  struct Case {
    int row;
    size_t limit;
    std::optional<KeyboardType> keyboard;
  } cases[] = {{Screen::kPassword, 16, std::nullopt},
               // The name and the number share one editor: each row sets its own keyboard.
               {Screen::kMobile, 21, KeyboardType::NumbersAndPunctuation},
               {Screen::kRealName, 150, KeyboardType::AsciiCapable},
               {Screen::kMobile, 21, KeyboardType::NumbersAndPunctuation}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    host::uikit::TextField* field = nullptr;
    if (c.row == Screen::kPassword)
      field = edit<KORVA_ProfileSettingsEditingPasswordCell>(c.row)->mPasswordTxtFieldView.get();
    else
      field = edit<KORVA_ProfileSettingsEditingTextCell>(c.row)->mTextFieldView.get();
    ASSERT_TRUE(field);
    if (c.keyboard) {
      EXPECT_EQ(field->keyboardType, *c.keyboard);
    }
    // Clears the value the editor opened with, so the count starts at zero.
    field->setText({});
    // Five characters more than allowed, so the last five must be refused. With a limit of 16, 21
    // are typed and 16 stay.
    typeInto(*field, std::string(c.limit + 5, '7'));
    EXPECT_EQ(field->text().size(), c.limit);
    // The field is full here. The return is let through although it adds a character, since it
    // ends the typing and is not text. A further "7" with an empty range would make limit + 1 and
    // is refused, while replacing one character by one keeps the length at the limit.
    EXPECT_TRUE(screen->shouldChangeCharactersInRange(*field, {c.limit, 0}, "\n"));
    EXPECT_FALSE(screen->shouldChangeCharactersInRange(*field, {c.limit, 0}, "7"));
    // A replaced range makes room.
    EXPECT_TRUE(screen->shouldChangeCharactersInRange(*field, {0, 1}, "7"));
    field->resignFirstResponder();
  }
}

TEST_F(ProfileSettingsScreen, ANameIsSplitAtItsFirstBlankAndSentWithoutAnEmptyLastName) {
  // In "  Mary Ann Smith " the outer blanks are dropped and the cut is made after "Mary", so
  // everything behind it, "Ann Smith", is the last name. "Cher" has no blank, so its last name is
  // empty.
  struct Case {
    const char* typed;
    const char* first;
    const char* last;
  } cases[] = {{"  Mary Ann Smith ", "Mary", "Ann Smith"}, {"Cher", "Cher", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto editor = edit<KORVA_ProfileSettingsEditingTextCell>(Screen::kRealName);
    editor->mTextFieldView->setText(c.typed);
    editor->saveBtnPressed();
    // The working profile holds the split name as soon as save is pressed; the saved profile is
    // checked only after the answer below.
    EXPECT_EQ(screen->mTempModificationProfile.first_name, c.first);
    EXPECT_EQ(screen->mTempModificationProfile.last_name, c.last);
    ASSERT_TRUE(saveSent());
    saveAnswered(json::array());
    EXPECT_EQ(saved->first_name, c.first);
    // The second case must also clear the last name left by the first, "Ann Smith", and not merely
    // skip it.
    EXPECT_EQ(saved->last_name, c.last);
    EXPECT_FALSE(screen->mCurrentEditingRow);
  }
  EXPECT_EQ(shownRow(Screen::kRealName)->mValueLblView->text(), "Cher");
}

TEST_F(ProfileSettingsScreen, ChecksBeforeASaveRefuseWithTheirMessageOrSendNothing) {
  // The longest first name accepted and one character more. With " Lee" added, both stay far below
  // the 150 characters the field allows, so it is the check at saving that tells them apart.
  const std::string name64(64, 'a'), name65(65, 'a');
  // A case changes the open editor, then names the error expected and whether a request goes out.
  // A null error with `sent` false is the silent refusal: no popup and no request.
  struct Case {
    const char* what;
    int row;
    std::function<void(KORVA_ProfileSettingsEditingCell&)> change;
    const char* error;  // nullptr: nothing shown
    bool sent;
  } cases[] = {
      {"a first name of 65", Screen::kRealName,
       [&](auto& e) { static_cast<KORVA_ProfileSettingsEditingTextCell&>(e).mTextFieldView->setText(name65 + " Lee"); },
       "KORVA_ERROR_REAL_NAME_TOO_LONG", false},
      {"a first name of 64", Screen::kRealName,
       [&](auto& e) { static_cast<KORVA_ProfileSettingsEditingTextCell&>(e).mTextFieldView->setText(name64 + " Lee"); },
       nullptr, true},
      {"a brace in the name", Screen::kRealName,
       [](auto& e) { static_cast<KORVA_ProfileSettingsEditingTextCell&>(e).mTextFieldView->setText("Ann {Lee}"); },
       "KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS", false},
      {"Facebook search while signed out", Screen::kFacebook,
       [](auto& e) { static_cast<KORVA_ProfileSettingsEditingFacebookCell&>(e).searchYesBtnPressed(); },
       "KORVA_ERROR_LOG_INTO_FACEBOOK_STR", false},
      {"no gender chosen", Screen::kGender,
       [](auto& e) {
         auto& g = static_cast<KORVA_ProfileSettingsEditingGenderCell&>(e);
         // 2 stands for neither button selected, which there is nothing to send for.
         g.setGender(2);
       },
       nullptr, false},
      {"an empty password", Screen::kPassword, [](auto&) {}, nullptr, false},
      {"a mobile number", Screen::kMobile,
       [](auto& e) { static_cast<KORVA_ProfileSettingsEditingTextCell&>(e).mTextFieldView->setText("5551234567"); },
       nullptr, true},
  };
  // Turns the names used in the table into text keys. `at` throws for a name not listed, so a new
  // error in the table needs an entry here too.
  const std::map<std::string, int> keys = {
      {"KORVA_ERROR_REAL_NAME_TOO_LONG", KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG},
      {"KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS", KorvaText::KORVA_ERROR_REAL_NAME_INVALID_CHARACTERS},
      {"KORVA_ERROR_LOG_INTO_FACEBOOK_STR", KorvaText::KORVA_ERROR_LOG_INTO_FACEBOOK_STR}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // saveSent and shownError report whatever they find, so calls and popups of the previous case
    // have to go first.
    dm().resetForTesting();
    popups().resetForTesting();
    auto editor = edit<KORVA_ProfileSettingsEditingCell>(c.row);
    ASSERT_TRUE(editor);
    c.change(*editor);
    // Takes the editor's value into the screen's working profile, as a change in the cell would.
    // saveCell then runs the checks directly, without the save button and any checks the editor
    // makes itself.
    screen->cellModified(*editor);
    screen->saveCell({0, c.row});
    EXPECT_EQ(saveSent(), c.sent);
    // The loading message is up exactly when a request left; a refused save must not leave the
    // screen waiting.
    EXPECT_EQ(popups().loadingMessage().has_value(), c.sent);
    EXPECT_EQ(shownError(), c.error ? KORVA_Text(keys.at(c.error)) : "(none)");
    // Answers the request so that it does not stay open into the next case. On success the working
    // values move into the saved profile.
    if (c.sent) saveAnswered(json::array());
  }
  // The mobile number went formatted.
  EXPECT_EQ(saved->mobileNumber, "(555) 123-4567");
}

TEST_F(ProfileSettingsScreen, OnlyASuccessfulSaveChangesTheSavedProfileAndUnknownFailuresShowTheGenericError) {
  // The same code can mean different things by row: "-20086" is a name that is too long on the
  // name row, and an unknown failure on the mobile row.
  struct Case {
    const char* what;
    int row;
    json result;
    int message;  // -1: the generic error; 0: none
    int errorPriority;
  } cases[] = {
      {"success", Screen::kGender, json::array(), 0, 0},
      {"an unknown code", Screen::kGender, json::array({"-7"}), -1, 1},
      {"a name too long for the service", Screen::kRealName, json::array({"-20086"}),
       KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG, 1},
      {"-20086 on another row", Screen::kMobile, json::array({"-20086"}), -1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case may have changed the profile, the record and the popups, so all three are put back.
    // The saved profile is overwritten in place, so `saved` stays the object used by the checks
    // below.
    popups().resetForTesting();
    *saved = *settingsSampleProfile();
    screen->setMMyProfile(saved);
    // The data manager's own record, apart from the screen's: it fills later saves.
    dm().mMyProfile = settingsSampleProfile();
    if (c.row == Screen::kGender) {
      auto g = edit<KORVA_ProfileSettingsEditingGenderCell>(c.row);
      // The sample is female (1), so choosing male (0) makes a change that can be seen, or seen to
      // be missing.
      g->maleBtnPressed();
      g->saveBtnPressed();
    } else {
      auto t = edit<KORVA_ProfileSettingsEditingTextCell>(c.row);
      t->mTextFieldView->setText(c.row == Screen::kMobile ? "4445556666" : "Annabel Leeward");
      t->saveBtnPressed();
    }
    ASSERT_TRUE(saveSent());
    saveAnswered(c.result);
    // An empty answer is the success; every other case here carries a code.
    const bool ok = c.result.empty();
    const KORVA_MyProfile& record = *dm().mMyProfile;
    if (c.row == Screen::kGender) {
      // On success both profiles go from 1 to 0. On a failure both keep 1, and the row shows the
      // old text again.
      EXPECT_EQ(saved->gender, ok ? 0 : 1);
      EXPECT_EQ(record.gender, ok ? 0 : 1);
      EXPECT_EQ(shownRow(Screen::kGender)->mValueLblView->text(),
                KORVA_Text(ok ? KorvaText::KORVA_PROFILE_SETTINGS_MALE_STR : KorvaText::KORVA_PROFILE_SETTINGS_FEMALE_STR));
    } else if (c.row == Screen::kRealName) {
      // The name row occurs here only with a failure, so the old name is expected without looking
      // at `ok`. The same holds for the mobile number below.
      EXPECT_EQ(saved->first_name, "Ann");
      EXPECT_EQ(record.first_name, "Ann");
      EXPECT_EQ(record.last_name, "Lee");
      EXPECT_EQ(shownRow(Screen::kRealName)->mValueLblView->text(), "Ann Lee");
    } else {
      EXPECT_EQ(saved->mobileNumber, "(555) 123-4567");
      EXPECT_EQ(record.mobileNumber, "(555) 123-4567");
    }
    const auto* shown = popups().shownErrorPopup();
    if (c.message == 0) {
      EXPECT_EQ(shown, nullptr);
    } else {
      // Must stop the test on null, as the next lines read through the pointer.
      ASSERT_NE(shown, nullptr);
      EXPECT_EQ(shown->priority, c.errorPriority);
      EXPECT_EQ(*shown->message, KORVA_Text(c.message == -1 ? KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR : c.message));
    }
    // Success or failure, the answer takes down the loading message and closes the editor.
    EXPECT_FALSE(popups().loadingMessage().has_value());
    EXPECT_FALSE(screen->mCurrentEditingRow);
  }
}

TEST_F(ProfileSettingsScreen, TheThreeKnownFailuresShowTheirOwnMessageOnlyOnTheirRow) {
  // `screenHearsIt` tells whether the popup gets a delegate. The last two cases send a known code
  // on a row it does not belong to, which must give the generic error with no delegate.
  struct Case {
    int row;
    json result;
    int message;  // -1: the generic error
    bool screenHearsIt;
  } cases[] = {
      {Screen::kFacebook, json::array({"-20020"}), KorvaText::KORVA_ERROR_FACEBOOK_ACCOUNT_ALREADY_MAPPED_STR, false},
      {Screen::kPassword, json::array({"passwordFailure"}), KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR, true},
      {Screen::kRealName, json::array({"-20086"}), KorvaText::KORVA_ERROR_REAL_NAME_TOO_LONG, true},
      {Screen::kRealName, json::array({"-20020"}), -1, false},
      {Screen::kPrivacy, json::array({"passwordFailure"}), -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    popups().resetForTesting();
    // The handler chooses the message by the row being edited, so a row has to be open before the
    // answer comes: "-20020" has its own message on the Facebook row and the generic one on the
    // name row.
    screen->editSetting({0, c.row});
    table().layoutIfNeeded();
    // Hands the notification straight to the screen, so no request has to be sent first. The
    // result lies under the name of the function that was called.
    host::Notification n;
    n.name = "DM_SAVE_SETTINGS_RETRIEVED";
    n.objects["saveProfileSettings:values:"] = c.result;
    screen->handleSaveProfileRetrieved(n);
    const auto* shown = popups().shownErrorPopup();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->priority, 1);
    EXPECT_EQ(*shown->message, KORVA_Text(c.message == -1 ? KorvaText::KORVA_ERROR_UNEXPECTED_ERROR_STR : c.message));
    EXPECT_EQ(shown->delegate != nullptr, c.screenHearsIt);
    EXPECT_FALSE(screen->mCurrentEditingRow);
  }
}

TEST_F(ProfileSettingsScreen, ThePasswordLeavesEveryProfileOnceItsRequestStartedAndBothFieldsMaskIt) {
  auto editor = edit<KORVA_ProfileSettingsEditingPasswordCell>(Screen::kPassword);
  ASSERT_TRUE(editor);
  // Opened right after the screen showed: empty fields, no marks.
  EXPECT_TRUE(editor->mPasswordTxtFieldView->text().empty());
  EXPECT_TRUE(editor->mPasswordValidImgView->isHidden());
  EXPECT_TRUE(editor->mConfirmationPasswordValidImgView->isHidden());
  EXPECT_TRUE(editor->mPasswordTxtFieldView->secureTextEntry);
  EXPECT_TRUE(editor->mConfirmPasswordTxtFieldView->secureTextEntry);
  // Typed through the keyboard and not set, so the field's masking and typing handlers take part.
  typeInto(*editor->mPasswordTxtFieldView, "n3wSecret");
  EXPECT_EQ(editor->mPasswordTxtFieldView->displayedText().find("n3w"), std::string::npos);
  typeInto(*editor->mConfirmPasswordTxtFieldView, "n3wSecret");
  editor->mConfirmPasswordTxtFieldView->resignFirstResponder();
  // A highlighted mark means not valid, a plain one valid. The two texts are equal, without blanks
  // and nine characters long, so both marks are plain.
  EXPECT_FALSE(editor->mPasswordValidImgView->isHighlighted());
  EXPECT_FALSE(editor->mConfirmationPasswordValidImgView->isHighlighted());
  editor->saveBtnPressed();
  ASSERT_TRUE(saveSent());
  EXPECT_GE(requestFor(204), 0);
  // Checked before any answer has come: the password is dropped when the request starts, not when
  // it ends, so an answer that never comes cannot leave it behind.
  EXPECT_FALSE(screen->mTempModificationProfile.mPassword.has_value());
  EXPECT_FALSE(saved->mPassword.has_value());
  // The refusal is reported with its own message; no profile keeps the password after it.
  saveAnswered(json::array({"passwordFailure"}));
  EXPECT_EQ(shownError(), KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR));
  EXPECT_FALSE(saved->mPassword.has_value());
  EXPECT_FALSE(screen->mTempModificationProfile.mPassword.has_value());
}

TEST_F(ProfileSettingsScreen, PasswordAndConfirmationCodesAndTheirMessages) {
  auto editor = edit<KORVA_ProfileSettingsEditingPasswordCell>(Screen::kPassword);
  ASSERT_TRUE(editor);
  // Three characters are too few, 16 are still accepted and 17 are not. "abc def" fails for its
  // blank, yet its confirmation is valid because the two are equal. "abcd?efh" differs from its
  // password in the last letter, so it gets 3. The checks below tell apart only zero, non-zero
  // and, for the confirmation, 3; the message shows which password rule failed.
  struct Case {
    const char* password;
    const char* confirm;
    int passwordCode;  // 0 valid
    int message;       // the description's text key, 0 for empty
    int confirmCode;
  } cases[] = {
      {"abc", "abc", 1, KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, 1},
      {"abcdefghijklmnop", "abcdefghijklmnop", 0, 0, 0},
      {"abcdefghijklmnopq", "abcdefghijklmnop", 1, KorvaText::KORVA_ERROR_PASSWORD_RESTRICTIONS_STR, 3},
      {"abc def", "abc def", 2, KorvaText::KORVA_ERROR_PASSWORD_CONTAIN_SPACES_STR, 0},
      {"abcd?efg", "abcd?efh", 4, KorvaText::KORVA_ERROR_PASSWORD_INVALID_STR, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    editor->mPasswordTxtFieldView->setText(c.password);
    editor->mConfirmPasswordTxtFieldView->setText(c.confirm);
    // The texts were set without typing, so the checks are run by hand. They must come before the
    // save, which goes by the marks they set.
    editor->checkPasswordValidity();
    editor->checkConfirmValidity();
    EXPECT_FALSE(editor->mPasswordValidImgView->isHidden());
    EXPECT_EQ(editor->mPasswordValidImgView->isHighlighted(), c.passwordCode != 0);
    EXPECT_EQ(editor->mPasswordDescLblView->text(), c.message ? KORVA_Text(c.message) : "");
    EXPECT_EQ(editor->mConfirmationPasswordValidImgView->isHighlighted(), c.confirmCode != 0);
    // The label under the confirmation is visible exactly while the confirmation is not valid.
    EXPECT_EQ(editor->mPasswordMatchingLblView->isHidden(), c.confirmCode == 0);
    if (c.confirmCode == 3) {
      EXPECT_EQ(editor->mPasswordMatchingLblView->text(), KORVA_Text(KorvaText::KORVA_ERROR_PASSWORD_DO_NOT_MATCH_STR));
    }
    // A save with a mark not valid sends nothing.
    editor->saveBtnPressed();
    // Only the 16-character case has both codes at 0, so it is the only one that sends.
    EXPECT_EQ(saveSent(), c.passwordCode == 0 && c.confirmCode == 0);
    if (saveSent()) {
      saveAnswered(json::array());
      // The successful save closed the editor, so the remaining cases need it opened again.
      editor = edit<KORVA_ProfileSettingsEditingPasswordCell>(Screen::kPassword);
    }
  }
}

TEST_F(ProfileSettingsScreen, GenderAndFacebookEditorsKeepAndRestoreTheirChoices) {
  auto gender = edit<KORVA_ProfileSettingsEditingGenderCell>(Screen::kGender);
  // Sets the value the editor goes back to on cancel; the two button presses below do not change
  // it. That is why cancelling gives 2, and neither the last press (1) nor the sample's 1.
  gender->setGender(2);
  EXPECT_FALSE(gender->mMaleBtnView->isSelected());
  EXPECT_FALSE(gender->mFemaleBtnView->isSelected());
  EXPECT_EQ(gender->getGender(), 2);
  gender->maleBtnPressed();
  EXPECT_EQ(gender->getGender(), 0);
  gender->femaleBtnPressed();
  EXPECT_EQ(gender->getGender(), 1);
  gender->cancelEditingCell();
  EXPECT_EQ(gender->getGender(), 2);

  auto fb = edit<KORVA_ProfileSettingsEditingFacebookCell>(Screen::kFacebook);
  ASSERT_TRUE(fb);
  // Signed out: no choice shown, the link offers signing in.
  EXPECT_EQ(fb->getSearchable(), 0);
  EXPECT_EQ(fb->mLogin->text(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOGINTOFACEBOOK_STR));
  // The two scales differ: a fetched 0 is a real setting and shows as choice 2, because a shown 0
  // already means no choice.
  struct Case {
    int fetched;
    int shown;
  } cases[] = {{1, 1}, {0, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fetched);
    // Set while signed out, the value waits; the choice appears once the sign-in is answered.
    fb->setSearchableFetched(c.fetched);
    fb->loginBtnPressed();
    dm().handleDataLayerCallCompleted("DL_FB_LOGIN", std::string("1"));
    EXPECT_TRUE(fb->mLoggedIn);
    EXPECT_EQ(fb->getSearchable(), c.shown);
    EXPECT_EQ(fb->mLogin->text(), KORVA_Text(KorvaText::KORVA_PROFILE_SETTINGS_LOGOUTTOFACEBOOK_STR));
    // The same button signs in or out, depending on the current state. The answer "1" means done
    // and "0" refused.
    fb->loginBtnPressed();
    // A refused sign-out changes nothing; a done one clears both choices.
    dm().handleDataLayerCallCompleted("DL_FB_LOGOUT", std::string("0"));
    EXPECT_EQ(fb->getSearchable(), c.shown);
    // The refused sign-out is over, so a new press is needed to start another. Its success leaves
    // the editor signed out, as the next case expects.
    fb->loginBtnPressed();
    dm().handleDataLayerCallCompleted("DL_FB_LOGOUT", std::string("1"));
    EXPECT_FALSE(fb->mLoggedIn);
    EXPECT_FALSE(fb->mSearchYes->isSelected());
    EXPECT_FALSE(fb->mSearchNo->isSelected());
  }
}

TEST_F(ProfileSettingsScreen, TheAvatarGridGrowsByRowsOfFiveAndATapChoosesTheAvatar) {
  // The height is 55 plus 63 for every row of five begun: 5 avatars fill one row (118), and the
  // sixth starts a second, 55 + 2 * 63 = 181.
  for (auto [count, height] : std::initializer_list<std::pair<int, double>>{{0, 55}, {1, 118}, {5, 118}, {6, 181}, {10, 181}})
    EXPECT_EQ(KORVA_ProfileSettingsEditingImageCell::getNewHeight(count), height) << count;
  auto gallery = std::make_shared<IdentityAvatarGallery>();
  // The list is optional, so it has to be created before anything is pushed into it.
  gallery->avatars.emplace();
  // Six avatars, the fewest that need a second row; their ids run from 81 to 86.
  for (int id = 81; id <= 86; ++id) gallery->avatars->push_back(settingsGalleryAvatar(id));
  dm().avatarGallery = gallery;
  // SetUp showed the screen before this gallery was in place, so it is shown again.
  screen->viewWillAppear(false);
  auto editor = edit<KORVA_ProfileSettingsEditingImageCell>(Screen::kImage);
  ASSERT_TRUE(editor);
  EXPECT_EQ(screen->heightForRowAtIndexPath(table(), {0, Screen::kImage}), 181);
  // Nothing chosen: the avatar row sends type 1 without an avatar.
  EXPECT_EQ(editor->getSelectedAvatar(), nullptr);
  // Taken before the save, so an earlier request of the same kind cannot pass for the new one.
  const int requestsBefore = requestFor(247);
  editor->saveBtnPressed();
  EXPECT_GT(requestFor(247), requestsBefore) << "no avatar request";
  saveAnswered(json::array());
  EXPECT_FALSE(saved->avatar);
  EXPECT_FALSE(screen->mTempModificationProfile.avatar);

  editor = edit<KORVA_ProfileSettingsEditingImageCell>(Screen::kImage);
  ASSERT_TRUE(editor);
  // The content view holds other views too, so the tiles are picked by type. The pointers are
  // borrowed from the editor and must not be used once the grid is built again.
  std::vector<KORVA_AvatarView*> tiles;
  for (const auto& v : editor->contentView()->subviews())
    if (auto* t = dynamic_cast<KORVA_AvatarView*>(v.get())) tiles.push_back(t);
  // The image editor was already opened once above. Exactly six tiles means the second opening did
  // not add its tiles to the first ones.
  ASSERT_EQ(tiles.size(), 6u);
  EXPECT_EQ(editor->mNumAvatars, 6);
  const double x0 = tiles[0]->frame().x, w = tiles[0]->frame().width, h = tiles[0]->frame().height;
  // The first tile starts left of the icon by the margin inside the tile, so the pictures line up
  // and not the tile edges.
  EXPECT_EQ(x0, editor->mIconImgView->frame().x - tiles[0]->mAvatarImg->frame().x);
  // Tiles stand 4 points apart. Index 4 is the last of the first row; index 5 goes back to the
  // left edge, one tile height and 4 points lower.
  EXPECT_EQ(tiles[4]->frame().x, x0 + 4 * (w + 4));
  EXPECT_EQ(tiles[0]->frame().y, 55);
  EXPECT_EQ(tiles[5]->frame().x, x0);
  EXPECT_EQ(tiles[5]->frame().y, 55 + h + 4);
  // Two taps in a row: the second must take the selection away from the first. Ids start at 81, so
  // the tile at index 4 is avatar 85, which is in the working profile before any save.
  tiles[2]->gameBtnAction();
  tiles[4]->gameBtnAction();
  EXPECT_FALSE(tiles[2]->mAvatarBtn->isSelected());
  EXPECT_TRUE(tiles[4]->mAvatarBtn->isSelected());
  ASSERT_TRUE(screen->mTempModificationProfile.avatar);
  EXPECT_EQ(screen->mTempModificationProfile.avatar->avatarId, 85);
  editor->saveBtnPressed();
  saveAnswered(json::array());
  ASSERT_TRUE(saved->avatar);
  EXPECT_EQ(saved->avatar->avatarId, 85);
  // Reopened, the grid is built afresh.
  editor = edit<KORVA_ProfileSettingsEditingImageCell>(Screen::kImage);
  EXPECT_EQ(editor->mNumAvatars, 6);
  // The saved avatar is not selected again in the new grid, although the profile now has one.
  EXPECT_EQ(editor->getSelectedAvatar(), nullptr);
}

TEST_F(ProfileSettingsScreen, BackCancelsAnEditAndOnlyThenLeavesTheScreen) {
  auto editor = edit<KORVA_ProfileSettingsEditingTextCell>(Screen::kMobile);
  // Setting the text alone does not reach the screen; cellModified carries it into the working
  // profile, so there is something to undo.
  editor->mTextFieldView->setText("999");
  screen->cellModified(*editor);
  EXPECT_EQ(screen->mTempModificationProfile.mobileNumber, "999");
  // With a row open, back only ends the edit. The editor and the working profile both return to
  // the saved number, and the screen stays.
  screen->backBtnPressed();
  EXPECT_FALSE(screen->mCurrentEditingRow);
  EXPECT_EQ(editor->getValue(), "(555) 123-4567");
  EXPECT_EQ(screen->mTempModificationProfile.mobileNumber, "(555) 123-4567");
  EXPECT_EQ(shownRow(Screen::kMobile)->mValueLblView->text(), "(555) 123-4567");
  EXPECT_EQ(saved->mobileNumber, "(555) 123-4567");
  // The back face was rebuilt with its title.
  ASSERT_EQ(screen->m_BackView->subviews().size(), 1u);

  // With no row open, the same button goes to the screen remembered here.
  root.mEPreviousScreen = KORVAUIMainViewController::kNews;
  screen->backBtnPressed();
  EXPECT_EQ(root.getCurrentScreen(), KORVAUIMainViewController::kNews);
}

}  // namespace

namespace {

// A text field taking the keyboard on a phone in portrait scrolls the table up by the
// field's distance from the content's top, at most 165 points, and freezes it; a tap on a
// row then only ends the typing, which scrolls back. A mobile number loses its blanks while
// typed; ten digits are written out as a North American number when the typing ends.
TEST_F(ProfileSettingsScreen, AFieldTakingTheKeyboardScrollsItsRowUpAtMost165PointsAndBackAfter) {
  // `typed` is set before the keyboard comes, `whileTyping` is the text once it is up and `after`
  // the text once it is gone. "555 123 4567" loses its blanks and, having ten digits, is written
  // out at the end. "+44 20 7946" loses its blanks too but is not a ten-digit number, so it stays
  // "+44207946". The name keeps its blank.
  struct Case {
    int row;
    const char* typed;
    const char* whileTyping;
    const char* after;
  } cases[] = {{Screen::kRealName, "Ann Lee", "Ann Lee", "Ann Lee"},
               {Screen::kMobile, "555 123 4567", "5551234567", "(555) 123-4567"},
               {Screen::kMobile, "+44 20 7946", "+44207946", "+44207946"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    auto editor = edit<KORVA_ProfileSettingsEditingTextCell>(c.row);
    ASSERT_TRUE(editor);
    host::uikit::TextField& field = *editor->mTextFieldView;
    field.setText(c.typed);
    // The offset at rest, which the table must return to when the typing ends.
    const double before = table().contentOffset().y;
    // The field's row as far below the content's top as the table shows it.
    const double below = table().frame().y + table().rectForRowAtIndexPath({0, c.row}).y - before;
    field.becomeFirstResponder();
    // The scroll is animated on the virtual clock, so time has to pass before the offset can be
    // read.
    advanceMs(1000);
    EXPECT_EQ(field.text(), c.whileTyping);
    // A row 100 points below the top scrolls by 100, one 300 points below by 165.
    EXPECT_DOUBLE_EQ(table().contentOffset().y, before + std::min(165.0, below)) << below;
    EXPECT_FALSE(table().isScrollEnabled());
    // Starting to type in the same edit again does not scroll further.
    screen->textFieldDidBeginEditing(field);
    advanceMs(1000);
    EXPECT_DOUBLE_EQ(table().contentOffset().y, before + std::min(165.0, below));

    // No path comes back, so the tap selects nothing; its only effect is to end the typing. After
    // that, the same tap is answered with its own path.
    EXPECT_FALSE(screen->willSelectRowAtIndexPath(table(), {0, 0}));
    advanceMs(1000);
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_TRUE(table().isScrollEnabled());
    EXPECT_DOUBLE_EQ(table().contentOffset().y, before);
    EXPECT_EQ(field.text(), c.after);
    EXPECT_EQ(screen->willSelectRowAtIndexPath(table(), {0, 0}), std::optional<IndexPath>(IndexPath{0, 0}));
  }
  // One case of each: a capped and an uncapped scroll.
  EXPECT_LT(table().rectForRowAtIndexPath({0, Screen::kRealName}).y, 165);
  EXPECT_GT(table().rectForRowAtIndexPath({0, Screen::kMobile}).y, 165);
}

// Beyond the phone in portrait the scroll depends on the layout mode and the side the device
// turned to: a tablet (mode 2) brings a field left of 352 points (turned left) or reaching
// past it (turned right) into view; mode 1, and mode 3 on its side, bring a field left of
// 165 points into view (turned left) or scroll by the field's inset less 15 (turned right);
// mode 3 upright scrolls as the phone in portrait; a tablet upright does not scroll. The
// screen stands at x in its window; the nib's fields sit 10 points in, so a turned-right
// scroll needs a field moved further in.
TEST_F(ProfileSettingsScreen, TheKeyboardScrollFollowsTheLayoutModeAndTheWayTheDeviceTurned) {
  namespace uu = KORVA_UniversalUtilities;
  // Each kind names one formula in the switch below. kNone means that the table must stay where it
  // is.
  enum Kind { kNone, kLeftOf165, kLeftOf352, kPast352, kInsetLess15, kBelowTop };
  // `x` moves the whole screen inside the window. In mode 2 turned left, a screen at 0 has its
  // field left of 352 and scrolls, while one at 400 is already past it. A field shifted by 40 goes
  // from an inset of 10 to 50, so the table scrolls by 50 - 15 = 35.
  const struct Case {
    int mode;
    long orientation;
    double x;
    Kind kind;
    double fieldShift = 0;  // the field moved right in its box
  } cases[] = {
      {2, 3, 0, kLeftOf352},  {2, 3, 400, kNone},        {2, 4, 200, kPast352},
      {2, 4, 0, kNone},       {2, 1, 0, kNone},          {1, 3, 0, kLeftOf165},
      {1, 3, 200, kNone},     {1, 4, 0, kInsetLess15, 40}, {1, 4, 0, kNone},  // an inset under 15
      {3, 3, 0, kLeftOf165},  {3, 4, 0, kInsetLess15, 40}, {3, 1, 0, kBelowTop},
      {3, 2, 0, kBelowTop},
  };
  // The scroll depends on places in the window, so the screen needs one to stand in. It is wide
  // enough for a screen moved 400 points to the right.
  auto window = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 1024, 1024});
  window->addSubview(screen->view());
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " orientation " << c.orientation << " x " << c.x);
    // The mode, the orientation and the position are set before the typing begins, as that is when
    // the scroll is worked out.
    root.setKORVAUIMode(c.mode);
    uu::setOrientation(c.orientation);
    host::uikit::Rect frame = screen->view()->frame();
    frame.x = c.x;
    screen->view()->setFrame(frame);
    auto editor = edit<KORVA_ProfileSettingsEditingTextCell>(Screen::kRealName);
    ASSERT_TRUE(editor);
    host::uikit::TextField& field = *editor->mTextFieldView;
    const host::uikit::Rect nibFrame = field.frame();
    field.setFrame({nibFrame.x + c.fieldShift, nibFrame.y, nibFrame.width, nibFrame.height});
    // The field's box and the content's corner where the window sees them.
    host::uikit::View& box = *field.superview();
    // A frame is given in its superview's coordinates, so the box is converted by its superview.
    // The content's corner and the field's own corner are converted from (0, 0) by the views
    // themselves.
    const host::uikit::Point boxAt = box.superview()->convertToWindow({box.frame().x, box.frame().y});
    const host::uikit::Point contentAt = screen->mContentView->convertToWindow({0, 0});
    const double inset = field.convertToWindow({0, 0}).x - contentAt.x;
    // Worked out from the views as they stand before the scroll, so the expectation follows the
    // real layout; once the table moves, these places change.
    double expected = 0;
    switch (c.kind) {
      case kNone: break;
      case kLeftOf165: expected = 165 - boxAt.x; break;
      case kLeftOf352: expected = 352 - boxAt.x; break;
      case kPast352: expected = boxAt.x + box.frame().width - 352; break;
      case kInsetLess15: expected = inset - 15; break;
      case kBelowTop: expected = std::min(165.0, boxAt.y - contentAt.y); break;
    }
    if (c.kind != kNone) {
      // Without this, a case whose formula gives 0 would pass even if the table never scrolled.
      EXPECT_GT(expected, 0) << "the case shows no scroll";
    }
    const double before = table().contentOffset().y;
    // Calls the handler directly, so only the scroll is tested and not the way the field takes the
    // keyboard.
    screen->textFieldDidBeginEditing(field);
    advanceMs(1000);
    EXPECT_DOUBLE_EQ(table().contentOffset().y - before, expected);
    // The table is frozen while typing even in the cases that do not scroll.
    EXPECT_FALSE(table().isScrollEnabled());
    EXPECT_FALSE(screen->willSelectRowAtIndexPath(table(), {0, 0}));  // ends the typing
    advanceMs(1000);
    EXPECT_TRUE(table().isScrollEnabled());
    field.setFrame(nibFrame);  // the editor is reused
  }
  // The orientation is set through a namespace function and not on this fixture, so it would last
  // into later tests if it were not turned upright again.
  uu::setOrientation(1);
  root.setKORVAUIMode(0);
}

}  // namespace
