// The add-friends tab's network choices on their table: which choice each row reports
// with and without the notice row, the notice removed by a touch or an interaction, search
// texts trimmed to 3 or more characters, the SMS and e-mail radio pair, and the mapping
// kept right after a reload that follows a removed notice.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_FriendsNetworkSelectionTableView.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OverlayBundleTest.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

namespace {

using host::uikit::IndexPath;

// The tests press buttons on cells taken from a laid-out table and read what reaches the screen's
// delegate. FriendsScreen writes each callback down as one text, in call order, so both the choice
// and the order of calls can be compared. The list grows until it is cleared, so a test that
// presses repeatedly clears it before each press it checks. A press can also remove the notice and
// shift the rows, which is why the helpers look cells up again by row.
struct FriendsScreen : KORVA_FriendsNetworkSelectionViewDelegate {
  std::vector<std::string> heard;
  void connectToNetwork(int network) override { heard.push_back("connect " + std::to_string(network)); }
  void searchFriend(const std::optional<std::string>& text) override {
    // An absent text is written as "(none)", so it can't be mistaken for an empty one.
    heard.push_back("search " + text.value_or("(none)"));
  }
  void inviteByEmail() override { heard.push_back("email"); }
  void inviteBySMS() override { heard.push_back("sms"); }
  void setSearchNetworkType(int network) override { heard.push_back("network " + std::to_string(network)); }
  void networkSearchHalvexError() override { heard.push_back("search error"); }
};

class NetworkSelection : public korvatest::OverlayBundleTest {
 protected:
  void SetUp() override {
    OverlayBundleTest::SetUp();
    selection = std::make_shared<KORVA_FriendsNetworkSelectionTableView>();
    selection->getView();
    selection->initialize();
    selection->mDelegate = &screen;
    // Tests ask the table for cells by row straight away, so the rows are laid out here, after the
    // delegate is set.
    selection->table().layoutIfNeeded();
  }
  void TearDown() override {
    // The table view goes while the base fixture's set-up still stands.
    selection.reset();
    OverlayBundleTest::TearDown();
  }
  template <class Cell>
  std::shared_ptr<Cell> cellAt(int row) {
    // Null when the table has no cell there or the cell is of another class; pressEachGo relies on
    // this to tell the kinds of row apart.
    return std::dynamic_pointer_cast<Cell>(selection->table().cellForRowAtIndexPath({0, row}));
  }
  // Presses the go button of every row, top to bottom, after preparing the table.
  std::vector<std::string> pressEachGo(const std::function<void()>& prepare) {
    std::vector<std::string> all;
    for (int i = 0; i < 5; ++i) {
      // Runs before each press, not once, because a press removes the notice that the preparation
      // puts up.
      prepare();
      // Worked out after the preparation: with the notice in row 0, choice 4 stands in row 5,
      // without it in row 4.
      const int row = i + (selection->isShowingNoResults() ? 1 : 0);
      screen.heard.clear();
      if (auto search = cellAt<KORVA_FriendsNetworkHalvexCell>(row)) {
        // Three characters, the shortest text the search accepts, so this row reports a search and
        // not an error.
        search->mSearchTextView->setText("ann");
        search->searchBtnPressed();
      } else if (auto invite = cellAt<KORVA_FriendsNetworkHalvexInviteCell>(row)) {
        invite->inviteBtnPressed();
      } else if (auto network = cellAt<KORVA_FriendsNetworkCell>(row)) {
        network->networkBtnPressed();
      } else {
        // The failure doesn't end the loop: an empty entry is added for this row and the later
        // choices keep their places in the result.
        ADD_FAILURE() << "no choice at row " << row;
      }
      std::string line;
      for (const auto& h : screen.heard) line += (line.empty() ? "" : ", ") + h;
      all.push_back(line);
    }
    return all;
  }
  // Declared before the table view, which holds its address, so it is destroyed after it.
  FriendsScreen screen;
  std::shared_ptr<KORVA_FriendsNetworkSelectionTableView> selection;
};

TEST_F(NetworkSelection, EachRowReportsItsChoiceWithAndWithoutTheNotice) {
  // The network numbers don't follow the row order, and the last row makes two calls: the network
  // type first, then the invitation.
  const std::vector<std::string> choices = {"search ann", "connect 2", "connect 3", "connect 0",
                                            "network 5, email"};
  EXPECT_EQ(selection->table().numberOfRowsInSection(0), 5);
  EXPECT_EQ(pressEachGo([] {}), choices);

  // With the notice: the press removes it (row 0, top animation) and still reports the
  // row's own choice, as each cell's stored row counts the notice.
  EXPECT_EQ(pressEachGo([&] {
              selection->showNoResultsFound(true);
              selection->table().layoutIfNeeded();
              // A failed ASSERT leaves only this lambda; the press that follows still runs.
              ASSERT_EQ(selection->table().numberOfRowsInSection(0), 6);
            }),
            choices);
  EXPECT_FALSE(selection->isShowingNoResults());
  EXPECT_EQ(selection->table().numberOfRowsInSection(0), 5);
}

TEST_F(NetworkSelection, AReloadAfterTheNoticeWentKeepsEveryChoiceWhereItIs) {
  selection->showNoResultsFound(true);
  selection->table().layoutIfNeeded();
  // With the notice in row 0, row 2 holds choice 1, the one that reports "connect 2".
  auto facebook = cellAt<KORVA_FriendsNetworkCell>(2);
  ASSERT_TRUE(facebook);
  selection->controlHasBeenInteractedWithBegin(facebook->mIndexPath);  // the notice goes
  EXPECT_TRUE(selection->noticeRowDeleted());
  // The screen comes back before anything cleared the flag: the rows are filled again
  // without the notice, and each still reports its own choice.
  selection->viewWillAppear(false);
  selection->table().layoutIfNeeded();
  EXPECT_FALSE(selection->noticeRowDeleted());
  EXPECT_EQ(pressEachGo([] {}), (std::vector<std::string>{"search ann", "connect 2", "connect 3", "connect 0",
                                                          "network 5, email"}));
}

TEST_F(NetworkSelection, TheNoticeScrollsToTheTopAndATapRemovesIt) {
  // Starting away from the top makes the offset of 0 below a result of the scroll.
  selection->table().setContentOffset({0, 40});
  selection->showNoResultsFound(true);
  advanceMs(600);
  EXPECT_EQ(selection->table().contentOffset().y, 0);
  auto notice = cellAt<KORVA_FriendsNetworkNoResultsCell>(0);
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice->mNoResultsTextLabelView->text(), KORVA_Text(KorvaText::KORVA_ERROR_NO_RESULTS_FOUND_STR));
  // The tap is on a choice's row, not on the notice, and still removes the notice. Unlike a press
  // on the row's button, it reports no choice.
  selection->table().tapRow({0, 3});
  EXPECT_FALSE(selection->isShowingNoResults());
  EXPECT_EQ(selection->table().numberOfRowsInSection(0), 5);
  EXPECT_TRUE(screen.heard.empty());
}

TEST_F(NetworkSelection, SearchTextsAreTrimmedAndNeedThreeCharacters) {
  struct Row {
    const char* typed;
    const char* heard;
  };
  // The length counts after trimming: "  ab  " is six characters typed but two left, so it is an
  // error. The space inside "é à" stays and counts as the third character.
  for (const Row& row :
       {Row{"  ab  ", "search error"}, Row{"abc", "search abc"}, Row{"  abc\n", "search abc"},
        Row{"\t\n", "search error"}, Row{"é à", "search é à"}}) {
    auto search = cellAt<KORVA_FriendsNetworkHalvexCell>(0);
    ASSERT_TRUE(search);
    screen.heard.clear();
    search->mSearchTextView->setText(row.typed);
    search->searchBtnPressed();
    EXPECT_EQ(screen.heard, std::vector<std::string>{row.heard}) << row.typed;
  }
  // The privacy reset empties the field.
  selection->resetInfoForPrivacy();
  EXPECT_EQ(cellAt<KORVA_FriendsNetworkHalvexCell>(0)->mSearchTextView->text(), "");
}

TEST_F(NetworkSelection, SmsAndEmailAreARadioPairAndNeitherInvitesByEmail) {
  auto invite = cellAt<KORVA_FriendsNetworkHalvexInviteCell>(4);
  ASSERT_TRUE(invite);
  struct Row {
    std::vector<const char*> presses;
    const char* heard;
  };
  // One cell serves all the cases, so each starts from the selection the previous one left: the
  // second presses SMS while e-mail is selected.
  for (const Row& row : {Row{{"sms", "email"}, "email"}, Row{{"sms"}, "sms"}, Row{{"email", "sms"}, "sms"}}) {
    for (const char* press : row.presses)
      (std::string(press) == "sms" ? invite->smsBtnPressed() : invite->emailBtnPressed());
    // Unequal flags mean that exactly one of the two is selected.
    EXPECT_NE(invite->mSMSBtnView->isSelected(), invite->mEmailBtnView->isSelected());
    screen.heard.clear();
    invite->inviteBtnPressed();
    EXPECT_EQ(screen.heard, (std::vector<std::string>{"network 5", row.heard}));
  }
  // No radio button was pressed on this cell. It stands outside the table, so its delegate and row
  // are set by hand; row 4 is the invitation's place without the notice.
  auto fresh = KORVA_TableViewCell::createCell<KORVA_FriendsNetworkHalvexInviteCell>();
  fresh->mDelegate = selection.get();
  fresh->mIndexPath = {0, 4};
  screen.heard.clear();
  fresh->inviteBtnPressed();
  EXPECT_EQ(screen.heard, (std::vector<std::string>{"network 5", "email"}));
}

TEST(NetworkSelectionBeforeShown, APrivacyResetBeforeTheSearchRowWasShownDoesNothing) {
  KORVA_FriendsNetworkSelectionTableView selection;
  // No view was loaded and no row filled, so the search cell is still null when the reset runs.
  selection.resetInfoForPrivacy();
  EXPECT_EQ(selection.mHalvexSearchCell, nullptr);
}

}  // namespace
