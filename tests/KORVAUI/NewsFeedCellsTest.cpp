// The news screen's rows without pixels: the game button of the achievement, score and
// gameplay rows by state (title, which button stands where, what a tap sends), the
// promotion row's states, the info row's fitted description and the one-line title.
#include <gtest/gtest.h>

#include "KORVAUI/KORVA_NewsFeedCells.h"
#include "KORVAUI/KORVA_StringManager.h"
#include "OverlayBundleTest.h"

namespace {

using host::uikit::IndexPath;
using host::uikit::Rect;

// Each test creates its cells directly, without a table, sets a state and reads the subviews'
// titles, frames and hidden flags. Where taps matter, the cell gets a Heard as its delegate and an
// index path, then its press method is called. Heard writes down the callback's name with the row,
// so a test sees which action was sent and for which row. The expected titles come from the text
// tables, so the checks don't depend on their wording.
class NewsFeedCells : public korvatest::OverlayBundleTest {};

struct Heard : KORVA_CellDelegate {
  std::vector<std::string> said;
  // Only the row is kept; the section is dropped from the text.
  void note(const char* what, IndexPath p) {
    said.push_back(std::string(what) + " " + std::to_string(p.row));
  }
  void newsFeedAchievementChallenge(IndexPath p) override { note("achievement challenge", p); }
  void newsFeedAchievementLaunch(IndexPath p) override { note("achievement launch", p); }
  void newsFeedAchievementProfile(IndexPath p) override { note("achievement profile", p); }
  void newsFeedScoreChallenge(IndexPath p) override { note("score challenge", p); }
  void newsFeedScoreLaunch(IndexPath p) override { note("score launch", p); }
  void newsFeedScoreProfile(IndexPath p) override { note("score profile", p); }
  void newsFeedGameplayChallenge(IndexPath p) override { note("gameplay challenge", p); }
  void newsFeedGameplayLaunch(IndexPath p) override { note("gameplay launch", p); }
  void newsFeedPromotionGetIt(IndexPath p) override { note("promotion get it", p); }
  void newsFeedPromotionLaunch(IndexPath p) override { note("promotion launch", p); }
  void showLaunchErrorPopup(IndexPath p) override { note("launch error", p); }
  // This callback gets a bare row number instead of an index path, and is written in the same
  // form, such as "buy 3".
  void buyAction(int row) override { said.push_back("buy " + std::to_string(row)); }
  void newsFeedSuperClose(IndexPath p) override { note("close", p); }
};

// Any kind but the first two gives a gameplay row. The shared base type lets one table of cases
// drive all three classes.
std::shared_ptr<KORVA_NewsFeedGameCell> makeGameCell(const std::string& kind) {
  if (kind == "achievement") return KORVA_TableViewCell::createCell<KORVA_NewsFeedAchievementCell>();
  if (kind == "score") return KORVA_TableViewCell::createCell<KORVA_NewsFeedScoreCell>();
  return KORVA_TableViewCell::createCell<KORVA_NewsFeedGameplayCell>();
}

TEST_F(NewsFeedCells, TheGameButtonFollowsTheStateAndTheProfileButtonTakesItsPlaceWithoutOne) {
  const std::string launch = KORVA_Text(KorvaText::KORVA_NEWS_LAUNCH_STR);
  const std::string challenge = KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR);
  struct Row {
    const char* kind;
    int state;
    std::string title;  // empty: the game button is hidden
    const char* tap;
    bool selectable;
  };
  // State 3 has the same title as state 2 but its tap reports a launch error. State 4 buys, under
  // a title that differs between the achievement row and the other two. States 0 and 7 hide the
  // button. Whether the row can be selected depends on its kind, not its state.
  const Row rows[] = {
      {"achievement", 0, "", nullptr, true},
      {"achievement", 1, challenge, "achievement challenge 3", true},
      {"achievement", 2, launch, "achievement launch 3", true},
      {"achievement", 3, launch, "launch error 3", true},
      {"achievement", 4, KORVA_Text(KorvaText::KORVA_FRIENDS_BUY_STR), "buy 3", true},
      {"score", 0, "", nullptr, false},
      {"score", 1, challenge, "score challenge 3", false},
      {"score", 2, launch, "score launch 3", false},
      {"score", 3, launch, "launch error 3", false},
      {"score", 4, KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR), "buy 3", false},
      {"gameplay", 1, challenge, "gameplay challenge 3", false},
      {"gameplay", 2, launch, "gameplay launch 3", false},
      {"gameplay", 4, KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR), "buy 3", false},
      {"gameplay", 0, "", nullptr, false},
      {"gameplay", 7, "", nullptr, false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.kind) + " state " + std::to_string(r.state));
    auto cell = makeGameCell(r.kind);
    ASSERT_TRUE(cell);
    Heard heard;
    cell->mDelegate = &heard;
    cell->mIndexPath = {0, 3};
    // The game button's frame is read before a state is set; the profile button's own place comes
    // from the frame the cell stores.
    const Rect game = cell->mGameBtnView->frame(), profile = cell->mProfileBtnFrame;
    // Were the two places equal, the frame checks below couldn't tell whether the profile button
    // had moved.
    ASSERT_NE(game, profile);
    EXPECT_EQ(cell->mProfileBtnView->title(), KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR));
    cell->setButtonState(r.state);
    EXPECT_EQ(cell->mGameBtnView->isHidden(), r.title.empty());
    EXPECT_EQ(cell->mProfileBtnView->frame(), r.title.empty() ? game : profile);
    EXPECT_EQ(cell->mIsSelectable, r.selectable);
    // Also keeps the null tap of a hidden button from being made into a string.
    if (!r.title.empty()) {
      EXPECT_EQ(cell->mGameBtnView->title(), r.title);
      cell->gameButtonPressed();
      // Comparing the whole list also shows that one press sends exactly one callback.
      EXPECT_EQ(heard.said, std::vector<std::string>{r.tap});
    }
    // Back to a state with a title: the game button shows and the profile button returns.
    cell->setButtonState(1);
    EXPECT_FALSE(cell->mGameBtnView->isHidden());
    EXPECT_EQ(cell->mProfileBtnView->frame(), profile);
    EXPECT_EQ(cell->mGameBtnView->title(), challenge);
  }
}

TEST_F(NewsFeedCells, TheScoreRowsButtonFontsShrinkWhenTheirTitlesAreWider) {
  // Challenge: Arial 11 when wider than the button, else 12; profile: 10 when wider, else 12.
  const std::string challenge = KORVA_Text(KorvaText::KORVA_NEWS_CHALLENGE_STR);
  const std::string profile = KORVA_Text(KorvaText::KORVA_CAT_PROFILE_STR);
  // A title 50 points wide gets a button of 48 points with the first value, so its font shrinks,
  // and one of 52 with the second, so it stays at 12.
  for (double extra : {2.0, -2.0}) {
    SCOPED_TRACE(extra);
    auto cell = KORVA_TableViewCell::createCell<KORVA_NewsFeedScoreCell>();
    ASSERT_TRUE(cell);
    cell->setButtonState(1);
    for (auto& [button, text] : {std::pair{cell->mGameBtnView, challenge}, std::pair{cell->mProfileBtnView, profile}}) {
      // Measured in the button's font before the choice, within its width plus 20.
      button->setFontNamed("Arial", 12);
      const double w = host::uikit::measureText(text, button->titleStyle(), {400, 100}).width;
      Rect f = button->frame();
      f.width = w - extra;
      button->setFrame(f);
    }
    // The fonts are chosen here, so the title and the frames must be set before this call.
    cell->viewWillAppear(false);
    EXPECT_EQ(cell->mGameBtnView->titleStyle().size, extra > 0 ? 11 : 12);
    EXPECT_EQ(cell->mProfileBtnView->titleStyle().size, extra > 0 ? 10 : 12);
    EXPECT_EQ(cell->mGameBtnView->title(), challenge);
  }
}

TEST_F(NewsFeedCells, APromotionRowNeverHighlightsAndItsButtonFollowsItsState) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_NewsFeedPromotionCell>();
  ASSERT_TRUE(cell);
  Heard heard;
  cell->mDelegate = &heard;
  cell->mIndexPath = {0, 5};
  struct Row {
    int state;
    bool hidden;
    int title;
    // State 9 stands for a value without a case of its own: it shows the launch title, yet its tap
    // reports "get it". Coming after state 2 on the same cell, it also shows that a hidden button
    // returns.
    const char* tap;
  } rows[] = {{0, false, KorvaText::KORVA_NEWS_GET_IT_STR, "promotion get it 5"},
              {1, false, KorvaText::KORVA_NEWS_LAUNCH_STR, "promotion launch 5"},
              {2, true, 0, nullptr},
              {9, false, KorvaText::KORVA_NEWS_LAUNCH_STR, "promotion get it 5"}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.state);
    heard.said.clear();
    cell->setButtonState(r.state);
    // Asked for in each state, and refused in each.
    cell->setHighlighted(true);
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_EQ(cell->mGetItLaunchBtnView->isHidden(), r.hidden);
    // A hidden button has no title or tap to compare; the 0 and null in its case are placeholders.
    if (r.hidden) continue;
    EXPECT_EQ(cell->mGetItLaunchBtnView->title(), KORVA_Text(r.title));
    cell->getItLaunchPressed();
    EXPECT_EQ(heard.said, std::vector<std::string>{r.tap});
  }
}

TEST_F(NewsFeedCells, TheTitleLineAndTheInfoDescriptionKeepTheirNibEdges) {
  auto score = KORVA_TableViewCell::createCell<KORVA_NewsFeedScoreCell>();
  ASSERT_TRUE(score);
  const Rect description0 = score->mDescriptionLblView->frame();
  // Taken before a title is set. The description's left edge moves with the name's width while
  // this edge stays, so a longer name leaves a narrower description.
  const double right = description0.x + description0.width;
  for (const char* name : {"Al", "Bartholomew"}) {
    SCOPED_TRACE(name);
    score->setTitle(name);
    const Rect n = score->mNameLblView->frame(), s = score->mSeparator->frame(),
               d = score->mDescriptionLblView->frame();
    EXPECT_EQ(score->mNameLblView->text(), name);
    EXPECT_NEAR(n.width, host::uikit::measureText(name, score->mNameLblView->style(), {0, 0}).width, 0.01);
    // With a name 40 points wide at x 50, the separator stands at 93 and the description starts
    // where the separator ends.
    EXPECT_DOUBLE_EQ(s.x, n.x + n.width + 3);
    EXPECT_DOUBLE_EQ(d.x, s.x + s.width);
    EXPECT_DOUBLE_EQ(d.x + d.width, right);
    EXPECT_FALSE(score->mSeparator->isHidden());
  }

  auto info = KORVA_TableViewCell::createCell<KORVA_NewsFeedInfoCell>();
  ASSERT_TRUE(info);
  // The rectangle the cell stored before any text was fitted; it bounds the height of the fitted
  // texts.
  const Rect nib = info->mOriginalLabelRect;
  info->setDescText("Short.");
  // The height of one line, used below to show that the long text takes more than that.
  const double one = info->mDescriptionLblView->frame().height;
  EXPECT_GT(one, 0);
  EXPECT_LT(one, nib.height);
  // A long text is cut at the nib's height, never wider than the nib.
  info->setDescText(std::string(400, 'w') + " and many more words that cannot all fit in two lines of text");
  EXPECT_LE(info->mDescriptionLblView->frame().height, nib.height);
  EXPECT_GT(info->mDescriptionLblView->frame().height, one);
  // Fitting changes the height only; the width and left edge stay as stored, even for a text that
  // fills the label.
  EXPECT_EQ(info->mDescriptionLblView->frame().width, nib.width);
  EXPECT_EQ(info->mDescriptionLblView->frame().x, nib.x);
}

TEST_F(NewsFeedCells, TheCompactRowShowsTheArrowOrGetItAndSelectsOnlyWithTheArrow) {
  auto cell = KORVA_TableViewCell::createCell<KORVA_NewsFeedCell>();
  ASSERT_TRUE(cell);
  // The arrow and the "get it" button exclude each other, and the row can be selected only while
  // the arrow shows.
  cell->setMoreButton(true);
  EXPECT_FALSE(cell->mMoreImgView->isHidden());
  EXPECT_TRUE(cell->mGetItBtnView->isHidden());
  EXPECT_TRUE(cell->mIsSelectable);
  // Called with the arrow showing, so the call has to hide the arrow and end the selectability as
  // well as show its own button.
  cell->showGetIt();
  EXPECT_TRUE(cell->mMoreImgView->isHidden());
  EXPECT_FALSE(cell->mGetItBtnView->isHidden());
  EXPECT_EQ(cell->mGetItBtnView->title(), KORVA_Text(KorvaText::KORVA_NEWS_GET_IT_STR));
  EXPECT_FALSE(cell->mIsSelectable);
  // Hiding the arrow this way doesn't make the row selectable again.
  cell->setMoreButton(false);
  EXPECT_TRUE(cell->mMoreImgView->isHidden());
  EXPECT_FALSE(cell->mIsSelectable);
}

}  // namespace
