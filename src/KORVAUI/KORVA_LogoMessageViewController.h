#pragma once
// A speech bubble pointing at the overlay's floating logo: a title, a message, an optional
// picture and action button, and a close button. The bubble sizes itself to its contents,
// mirrors its background so the arrow faces the logo's corner, turns with the interface
// outside the overlay, and stands with the arrow's tip on an anchor point.
#include <memory>
#include <optional>
#include <string>

#include "KORVAUI/KORVAUIViewController.h"
#include "KORVAUI/KORVA_AutoSizeLabel.h"
#include "KORVAUI/KORVA_PictureRequest.h"
#include "host/uikit/Button.h"

class KORVA_LogoMessageViewControllerDelegate {
 public:
  virtual ~KORVA_LogoMessageViewControllerDelegate() = default;
  virtual void logoMessageButtonPressed() {}
  virtual void logoMessageDismissed() {}
};

// Where the logo stands (the root's numbering).
enum KORVA_LogoPosition : int {
  HALVEX_LOGO_POSITION_TOP_LEFT = 0,
  HALVEX_LOGO_POSITION_TOP_RIGHT = 1,
  HALVEX_LOGO_POSITION_BOTTOM_RIGHT = 2,
  HALVEX_LOGO_POSITION_BOTTOM_LEFT = 3,
  HALVEX_LOGO_POSITION_CUSTOM = 4,
};

struct KORVA_LogoMessageParams {
  std::optional<std::string> mTitle, mMessage, mButtonTitle, mImageLinkUrl;
  std::shared_ptr<host::cg::Image> mImage;
  std::shared_ptr<KORVA_LogoMessageViewControllerDelegate> mDelegate;
  // 2 the portrait layout; anything else the landscape one.
  int mArrowStyle = 0;
  std::shared_ptr<host::uikit::View> mParentView;
  std::shared_ptr<host::uikit::Window> mParentWindow;  // wins over mParentView
  std::shared_ptr<host::uikit::View> mBelowSubView;
};

class KORVA_LogoMessageViewController : public KORVAUIViewController, public KORVA_AutoSizeLabelDelegate {
 public:
  // Made from its nib for the arrow style, loaded and laid out at a zero anchor, and put
  // into the parent window or view when the parameters name one.
  static std::shared_ptr<KORVA_LogoMessageViewController> createLogoMessageViewController(
      const std::shared_ptr<KORVA_LogoMessageParams>& params);
  explicit KORVA_LogoMessageViewController(std::string nibName) : KORVAUIViewController(std::move(nibName)) {}
  ~KORVA_LogoMessageViewController() override;

  void viewDidLoad() override;
  void initialize(const KORVA_LogoMessageParams& params);
  void closeMessage();
  void button1Pressed();
  void layoutContentView();
  host::uikit::Size getInternalContentViewSize() const;
  void placeLogoMessageAtAnchorPoint(host::uikit::Point anchor, double pad, int logoPosition, int orientation,
                                     bool insideHalvexUI);
  void autoLabelChangedSize(KORVA_AutoSizeLabel&) override {}
  // The background's mirroring for a logo position and arrow style: (x scale, y scale).
  static host::uikit::Point backgroundFlip(int logoPosition, int arrowStyle);

  std::shared_ptr<KORVA_LogoMessageViewControllerDelegate> delegate;
  std::shared_ptr<host::uikit::View> mInternalContentView, mBackgroundView;
  std::shared_ptr<host::uikit::Label> mTitleLblView;
  std::shared_ptr<KORVA_AutoSizeLabel> mMessageLblView;
  std::shared_ptr<host::uikit::Button> mButtonView, mCloseButtonView, mAnchorButton;
  std::shared_ptr<host::uikit::ImageView> mImageView, mBkgTopImageView, mBkgMiddleImageView, mBkgBottomImageView;

 private:
  void iconUrlDoneLoading(const PictureInfo& info);
  void shrinkFrameRightIfNoImage();
  void layoutAutoLabel();
  void shrinkToInternalContents();
  void applyBackgroundViewFlip();
  void applyOffsetFromAnchor();

  std::shared_ptr<KORVA_LogoMessageParams> mInitParams;
  host::uikit::Rect mOriginalInternalContentViewFrame, mOriginalTitleLabelViewFrame, mOriginalMessageLabelViewFrame,
      mOriginalButtonViewFrame, mOriginalImageViewFrame, mOriginalCloseButtonFrame, mOriginalBoundsFromXib;
  host::uikit::Point mOriginalOffsetToArrow, mOriginalOffsetToContentCenter;
  double mButtonOffsetFromEdge = 0, mCloseButtonDistanceToNearEdge = 0;
  int mArrowStyle = 0;
  host::uikit::Point mAnchorPoint;
  double mAnchorPointPadDistance = 0;
  int mLogoPosition = 0;
  int mUIOrientation = 0;
  bool mInHalvexUI = false;
  KORVA_PictureRequest pictures_;
};
