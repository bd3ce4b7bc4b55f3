#pragma once
// The overlay's own-profile screen: one table with the signed-in user's info card, the
// user's games, an optional promotional banner and the links to the terms of use, the
// privacy policy and the about document, each opening in a document view over the
// screen. Data comes from the data manager behind a loading pop-up. The friend profile
// screen derives from it.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_MyProfile.h"
#include "KORVAUI/KORVA_PopupMessageManager.h"
#include "KORVAUI/KORVA_ProfileCells.h"
#include "host/foundation/NotificationCenter.h"
#include "host/uikit/TableView.h"

class HTMLDocumentViewController;

class KORVA_ProfileViewController : public KORVAUIViewController,
                                    public host::uikit::TableViewDataSource,
                                    public host::uikit::TableViewDelegate,
                                    public KORVA_CellDelegate,
                                    public KORVA_ProfileCellsDelegate,
                                    public KORVA_GameViewDelegate,
                                    public KORVA_PopupResultsLoadingDelegate,
                                    public KORVA_PopupErrorMessageViewControllerDelegate {
 public:
  KORVA_ProfileViewController() : KORVAUIViewController("KORVA_ProfileViewController") {}
  ~KORVA_ProfileViewController() override;

  // --- screen hooks ---
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void openingView() override;
  void closingView() override;
  void pausingView() override;
  void resumingView() override;
  void updateView() override;
  void reloadData() override;
  void orientationChanged() override;
  std::string getNavTitle() override;

  // --- own operations (the friend screen overrides some) ---
  virtual void specificOpening();
  virtual void specificClosing();
  virtual void removeDataManagerObservers();
  void reloadProfile();
  void handleMyProfileDataRetrieved(const host::Notification& n);
  void handleBannerRetrieved(const host::Notification& n);
  void bannerSelected() override;
  void switchLayout() override;
  void logout() override;
  void editPressed() override;
  void editSetting();
  void showTermsOfUse() override { showDocument("tos"); }
  void showPrivacyPolicy() override { showDocument("privacy"); }
  void showAbout() override { showDocument("license"); }
  void handleDocumentRetrieved(const host::Notification& n);
  void displayHTMLModalView(const std::string& html);
  void placeWebViewController();
  void resultsLoadingCancelled() override;
  using KORVA_CellDelegate::buyAction;
  using KORVA_CellDelegate::showLaunchErrorPopup;
  void showLaunchErrorPopup(int productId, int sellId) override;
  void buyAction(int productId, int sellId) override;
  void errorPopupClickedButtonAtIndex(int index) override;
  void resetFrames();
  void backTouchDown();
  void backTouchUp();
  void backPressed();
  std::shared_ptr<host::uikit::View> popupParentView() override { return view(); }

  // --- table ---
  int numberOfRowsInSection(host::uikit::TableView&, int section) override;
  double heightForRowAtIndexPath(host::uikit::TableView&, host::uikit::IndexPath path) override;
  std::shared_ptr<host::uikit::TableViewCell> cellForRowAtIndexPath(host::uikit::TableView&,
                                                                    host::uikit::IndexPath path) override;

  // Whether the profile shown is the signed-in user's.
  bool showsSignedInUser() const;

  std::shared_ptr<host::uikit::TableView> mMainTableView;
  std::shared_ptr<host::uikit::Label> mPageTitle;
  std::shared_ptr<host::uikit::View> mBackView;
  bool mUseExpandedInfo = false;
  std::shared_ptr<KORVA_MyProfile> mCurrentUser;
  std::optional<std::vector<GameInfo>> mGames;
  std::shared_ptr<HTMLDocumentViewController> webViewController;
  bool canCancelReload = true;
  int gameSellId = 0, gameProdId = 0;
  std::optional<Banner> mProfileBanner;
  host::uikit::Rect mWebViewOriginalRect;
  std::shared_ptr<host::uikit::View> mBackBtnNotPressed, mBackBtnPressed;
  bool mBackPressed = false;

 protected:
  void observe(const char* name, void (KORVA_ProfileViewController::*handler)(const host::Notification&));
  void stopObserving(const char* name);
  // The cell of row 0 (the info card), dequeued or made.
  virtual std::shared_ptr<host::uikit::TableViewCell> infoCell(host::uikit::TableView& table);
  virtual double infoCellHeight() const { return mUseExpandedInfo ? 150 : 165; }
  virtual void setupProfileGamesCell(KORVA_ProfileGamesCell& cell);
  // Rows before the banner and terms rows (the card and the games).
  int bannerRow() const { return 2; }
  std::shared_ptr<host::uikit::TableViewCell> bannerCell(host::uikit::TableView& table);
  std::shared_ptr<host::uikit::TableViewCell> gamesCell(host::uikit::TableView& table);
  static void fillInfoEntries(KORVA_ProfileBaseInfoCell& card, const SocialUser& user, bool withLastLogin);
  void removeDocumentView();
  bool landscapeLayout() const;
  int layoutMode() const;

 private:
  void showDocument(const char* name);
};

template <class Cell>
std::shared_ptr<Cell> KORVA_DequeueOrCreate(host::uikit::TableView& table, const std::string& identifier) {
  auto cell = std::dynamic_pointer_cast<Cell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) cell = KORVA_TableViewCell::createCell<Cell>();
  return cell;
}
