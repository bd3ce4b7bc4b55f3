/*
 * Shows a speech bubble whose arrow points at a given anchor point, with a picture, title, message
 * and button. A nib for each arrow style supplies the views, and viewDidLoad measures them before
 * any text goes in. Each layout pass starts again from those measurements, fits the content, sizes
 * the background around it and then places the whole bubble. The pass runs again when a linked
 * picture arrives, using the last placement given. Only the background is mirrored to turn the
 * arrow, so the text stays readable.
 */
#include "KORVAUI/KORVA_LogoMessageViewController.h"

#include <cmath>
#include <numbers>

#include "KORVAUI/KORVA_NibKit.h"

using host::uikit::Point;
using host::uikit::Rect;

namespace {

// The bubble's background: three pictures stacked (the top one carries the arrow), and the
// marker of the arrow's tip, which keeps its distance from the top and scales across.
class BubbleBackground : public host::uikit::View {
 public:
  // The width at construction is the reference for the tip: later widths scale its x, while its y
  // stays fixed.
  BubbleBackground(Rect frame, double top, double bottom, Point tip)
      : View(frame), nibWidth_(frame.width), top_(top), bottom_(bottom), tip_(tip) {}
  std::shared_ptr<host::uikit::ImageView> topPiece, middlePiece, bottomPiece;
  std::shared_ptr<host::uikit::Button> tipMarker;
  void layoutSubviews() override {
    const Rect b = bounds();
    if (topPiece) topPiece->setFrame({0, 0, b.width, top_});
    // The outer pieces keep their heights and the middle one takes the rest, 110 - 24 - 12 = 74 in
    // the portrait nib. It is held at zero when the bubble is lower than the two together.
    if (middlePiece) middlePiece->setFrame({0, top_, b.width, std::max(0.0, b.height - top_ - bottom_)});
    if (bottomPiece) bottomPiece->setFrame({0, b.height - bottom_, b.width, bottom_});
    // In portrait the tip is at 190 of 220; a bubble narrowed to 180 has it at 190 * 180 / 220,
    // about 155.
    if (tipMarker) tipMarker->setCenter({tip_.x * b.width / nibWidth_, tip_.y});
  }

 private:
  double nibWidth_, top_, bottom_;
  Point tip_;
};


// An image view that holds no picture counts as no image, which lets the layout close the gap it
// would leave.
bool hasImage(const std::shared_ptr<host::uikit::ImageView>& v) { return v && v->image(); }

// The two layouts. Portrait (style 2): the arrow on the top edge near the right, the close
// button at the content's left. Landscape: the arrow on the left edge near the top, the
// close button at the content's right.
host::uikit::NibViews bubbleNib(host::uikit::ViewController* owner, bool portrait) {
  using namespace korvanib;
  auto* c = dynamic_cast<KORVA_LogoMessageViewController*>(owner);
  const double W = portrait ? 220 : 232, H = 110;
  auto root = std::make_shared<host::uikit::View>(Rect{0, 0, W, H});
  const Point tip = portrait ? Point{190, 0} : Point{0, 30};
  auto background = std::make_shared<BubbleBackground>(Rect{0, 0, W, H}, portrait ? 24 : 44, 12, tip);
  root->addSubview(background);
  const std::string prefix = portrait ? "logo_msg_bkg_" : "logo_msg_land_bkg_";
  background->topPiece = add(background, image({}, prefix + "top.png"));
  background->middlePiece = add(background, image({}, prefix + "middle.png"));
  background->bottomPiece = add(background, image({}, prefix + "bottom.png"));
  // Only the centre of this hidden button matters: viewDidLoad reads it to learn where the arrow's
  // tip is.
  background->tipMarker = add(background, std::make_shared<host::uikit::Button>(Rect{0, 0, 2, 2}));
  background->tipMarker->setHidden(true);
  // Lays the pieces out at once, so that the marker's centre is already on the tip when
  // viewDidLoad measures it.
  background->layoutSubviews();

  // The margins around the 196 wide content are 12 and 12 in portrait, and 24 and 12 in landscape,
  // where the arrow needs room on the left. shrinkToInternalContents adds the same sums, 24 and
  // 36.
  auto content = add(root, std::make_shared<host::uikit::View>(portrait ? Rect{12, 20, 196, 80} : Rect{24, 15, 196, 80}));
  // In portrait the close button ends at 22, so the picture starts after it at 28; in landscape
  // that button is on the right and the picture can start at 6.
  const double left = portrait ? 28 : 6;  // where the picture starts
  auto close = add(content, button(portrait ? Rect{4, 4, 18, 18} : Rect{174, 4, 18, 18}, "Arial", 10));
  close->setImage(host::cg::loadNamedImage("logo_msg_close.png"));
  auto picture = add(content, image({left, 6, 40, 40}));
  picture->setContentMode(host::uikit::ContentMode::ScaleAspectFit);
  auto title = add(content, label({left + 46, 4, 116, 18}, "Helvetica-Bold", 13, 0xFF1F2A36));
  auto message = add(content, label<KORVA_AutoSizeLabel>({left + 46, 24, 116, 16}, "Arial", 11, 0xFF333333));
  message->initialFrame = message->frame();
  message->mPreserveOriginalWidth = true;
  message->setLineBreakMode(host::cg::LineBreakMode::WordWrap);
  auto action = add(content, button({114, 50, 76, 24}, "Arial", 12, 0xFFFFFFFF, "btn_orange_small.png"));
  if (c) {
    c->setView(root);
    c->mBackgroundView = background;
    c->mBkgTopImageView = background->topPiece;
    c->mBkgMiddleImageView = background->middlePiece;
    c->mBkgBottomImageView = background->bottomPiece;
    c->mAnchorButton = background->tipMarker;
    c->mInternalContentView = content;
    c->mCloseButtonView = close;
    c->mImageView = picture;
    c->mTitleLblView = title;
    c->mMessageLblView = message;
    c->mButtonView = action;
    message->autoSizeDelegate = c;
    using Bubble = KORVA_LogoMessageViewController;
    close->setAction(ownerAction(c, [](Bubble& b) { b.closeMessage(); }));
    action->setAction(ownerAction(c, [](Bubble& b) { b.button1Pressed(); }));
  }
  return {root};
}

}  // namespace

// The two names registered here are those that createLogoMessageViewController chooses between.
void KORVA_RegisterLogoMessageNibs() {
  host::uikit::registerNib("KORVA_LogoMessageViewController",
                           [](host::uikit::ViewController* o) { return bubbleNib(o, true); });
  host::uikit::registerNib("KORVA_LogoMessageViewController_Land",
                           [](host::uikit::ViewController* o) { return bubbleNib(o, false); });
}

std::shared_ptr<KORVA_LogoMessageViewController> KORVA_LogoMessageViewController::createLogoMessageViewController(
    const std::shared_ptr<KORVA_LogoMessageParams>& params) {
  // Only arrow style 2 takes the portrait nib; other styles, and null params, take the landscape
  // one.
  auto controller = std::make_shared<KORVA_LogoMessageViewController>(
      params && params->mArrowStyle == 2 ? "KORVA_LogoMessageViewController" : "KORVA_LogoMessageViewController_Land");
  // Must come before the view is loaded, because viewDidLoad falls back to empty params when it
  // finds none.
  controller->mInitParams = params ? params : std::make_shared<KORVA_LogoMessageParams>();
  const std::shared_ptr<host::uikit::View> view = controller->getView();
  const auto& p = *controller->mInitParams;
  // A parent window wins over a parent view. With neither, the controller is returned with its
  // view not attached.
  std::shared_ptr<host::uikit::View> parent =
      p.mParentWindow ? std::static_pointer_cast<host::uikit::View>(p.mParentWindow) : p.mParentView;
  if (parent) {
    // Just below the named subview when it is the parent's; else on top.
    if (p.mBelowSubView && p.mBelowSubView->superview() == parent.get())
      parent->insertSubview(view, p.mBelowSubView->indexInSuperview());
    else
      parent->addSubview(view);
  }
  return controller;
}

// The picture callback captures a bare this, so requests still pending must end with the bubble.
KORVA_LogoMessageViewController::~KORVA_LogoMessageViewController() { pictures_.cancel(this); }

// Records the nib's geometry, which later passes restore or scale. All of it has to be read before
// initialize, whose layout pass already moves and resizes these views.
void KORVA_LogoMessageViewController::viewDidLoad() {
  if (!mInitParams) mInitParams = std::make_shared<KORVA_LogoMessageParams>();
  if (mCloseButtonView) mOriginalCloseButtonFrame = mCloseButtonView->frame();
  // Distance from the button's right edge to the content's: 196 - (114 + 76) = 6 in both nibs.
  if (mInternalContentView && mButtonView)
    mButtonOffsetFromEdge =
        mInternalContentView->frame().width - (mButtonView->frame().x + mButtonView->frame().width);
  if (mInternalContentView) mOriginalInternalContentViewFrame = mInternalContentView->frame();
  if (mTitleLblView) mOriginalTitleLabelViewFrame = mTitleLblView->frame();
  if (mMessageLblView) mOriginalMessageLabelViewFrame = mMessageLblView->frame();
  if (mButtonView) mOriginalButtonViewFrame = mButtonView->frame();
  if (mImageView) mOriginalImageViewFrame = mImageView->frame();
  const int style = mInitParams->mArrowStyle;
  const Rect content = mOriginalInternalContentViewFrame, close = mOriginalCloseButtonFrame;
  // Distance to the edge the close button sits at, right for style 1 and left for style 2. Both
  // nibs give 4, so the button can change sides and keep its margin.
  mCloseButtonDistanceToNearEdge = style == 1 ? content.width - (close.x + close.width) : style == 2 ? close.x : 0;
  if (mBackgroundView) {
    mOriginalBoundsFromXib = mBackgroundView->bounds();
    const Rect bg = mBackgroundView->frame();
    const Point bgCentre{bg.x + bg.width / 2, bg.y + bg.height / 2};
    if (mAnchorButton) {
      const Point a = mAnchorButton->center();
      // Distances from the background's centre to the tip, without sign: (80, 55) in portrait and
      // (116, 25) in landscape. applyOffsetFromAnchor adds the signs from the logo position.
      mOriginalOffsetToArrow = {double(std::fabs(float(bg.width / 2 - a.x))),
                                double(std::fabs(float(bg.height / 2 - a.y)))};
    }
    if (mInternalContentView) {
      const Point cc = mInternalContentView->center();
      // The content's centre relative to the background's: (0, 5) in portrait and (6, 0) in
      // landscape.
      mOriginalOffsetToContentCenter = {cc.x - bgCentre.x, cc.y - bgCentre.y};
    }
  }
  initialize(*mInitParams);
}

void KORVA_LogoMessageViewController::initialize(const KORVA_LogoMessageParams& params) {
  if (mTitleLblView) mTitleLblView->setText(params.mTitle.value_or(""));
  if (mMessageLblView) {
    mMessageLblView->setFrame(mOriginalMessageLabelViewFrame);
    mMessageLblView->setText(std::optional<std::string>(params.mMessage.value_or("")));
    // The frame the label has once its text is set becomes the baseline, so that later passes
    // restore this one and not the nib's.
    mOriginalMessageLabelViewFrame = mMessageLblView->frame();
  }
  if (mButtonView) {
    if (params.mButtonTitle)
      mButtonView->setTitle(*params.mButtonTitle);
    else
      mButtonView->setHidden(true);
  }
  if (params.mImage && mImageView) mImageView->setImage(params.mImage);
  if (params.mImageLinkUrl)
    pictures_.fetch(*params.mImageLinkUrl, this, weak_from_this(),
                    [this](const PictureInfo& info) { iconUrlDoneLoading(info); });
  delegate = params.mDelegate;
  // Needed before the layout below, which chooses sides, margins and mirroring by the arrow style.
  mArrowStyle = params.mArrowStyle;
  layoutContentView();
}

// Without an image in the result the present picture stays. The layout runs again because a first
// picture widens the content by 40.
void KORVA_LogoMessageViewController::iconUrlDoneLoading(const PictureInfo& info) {
  if (info.image && mImageView) mImageView->setImage(info.image);
  layoutContentView();
}

// Only tells the delegate; the bubble does not remove itself.
void KORVA_LogoMessageViewController::closeMessage() {
  if (auto d = delegate) d->logoMessageDismissed();
}

void KORVA_LogoMessageViewController::button1Pressed() {
  if (auto d = delegate) d->logoMessageButtonPressed();
}

// The order matters: the first step restores the measured frames and sets the width, the second
// derives the height, the third sizes the background from both, and the placement needs that final
// size.
void KORVA_LogoMessageViewController::layoutContentView() {
  shrinkFrameRightIfNoImage();
  layoutAutoLabel();
  shrinkToInternalContents();
  placeLogoMessageAtAnchorPoint(mAnchorPoint, mAnchorPointPadDistance, mLogoPosition, mUIOrientation, mInHalvexUI);
}

host::uikit::Size KORVA_LogoMessageViewController::getInternalContentViewSize() const {
  if (!mInternalContentView) return {};
  return {mInternalContentView->frame().width, mInternalContentView->frame().height};
}

void KORVA_LogoMessageViewController::shrinkFrameRightIfNoImage() {
  if (!mInternalContentView) return;
  // Starting from the recorded frames keeps repeated passes from adding their shifts up.
  mInternalContentView->setFrame(mOriginalInternalContentViewFrame);
  if (mTitleLblView) mTitleLblView->setFrame(mOriginalTitleLabelViewFrame);
  if (mMessageLblView) mMessageLblView->setFrame(mOriginalMessageLabelViewFrame);
  if (mButtonView) mButtonView->setFrame(mOriginalButtonViewFrame);
  if (mImageView) mImageView->setFrame(mOriginalImageViewFrame);
  const float closeWidth = float(mOriginalCloseButtonFrame.width);
  // s is the shift to the left that makes room when the close button changes sides. In landscape
  // with the arrow on the right it is -(18 + 6) = -24, moving the picture from 6 to 30; in
  // portrait with the arrow on the left it is 24, moving it from 28 to 4.
  float s = 0;
  if (mArrowStyle == 1 && (mLogoPosition == 1 || mLogoPosition == 2)) s = -(closeWidth + 6);
  if (mArrowStyle == 2 && (mLogoPosition == 0 || mLogoPosition == 3)) s = closeWidth + 6;
  // Without a picture the texts move a further 40 left and the content narrows by 40. In landscape
  // at position 1 the sum is -24 + 40 = 16, so the title goes from 52 to 36.
  const float p = hasImage(mImageView) ? 0.0f : 40.0f;
  if (std::fabs(s) > 0.00001f && mImageView) korvanib::setX(mImageView, mImageView->frame().x - s);
  if (std::fabs(s + p) > 0.00001f) {
    if (mTitleLblView) korvanib::setX(mTitleLblView, mTitleLblView->frame().x - (s + p));
    if (mMessageLblView) korvanib::setX(mMessageLblView, mMessageLblView->frame().x - (s + p));
  }
  if (p > 0.00001f) {
    Rect f = mInternalContentView->frame();
    f.width -= p;
    mInternalContentView->setFrame(f);
  }
  const double width = mInternalContentView->frame().width;
  if (mCloseButtonView) {
    mCloseButtonView->setFrame(mOriginalCloseButtonFrame);
    // Positions 0 and 3 have the arrow on the left, so the close button goes right: 196 - 4 - 18 =
    // 174, or 134 without a picture. Otherwise it stands at 4.
    korvanib::setX(mCloseButtonView, mLogoPosition == 0 || mLogoPosition == 3
                               ? width - mCloseButtonDistanceToNearEdge - mOriginalCloseButtonFrame.width
                               : mCloseButtonDistanceToNearEdge);
  }
  // Measured from the right edge, so the button follows a narrowed content: 156 - 6 - 76 = 74.
  if (mButtonView) korvanib::setX(mButtonView, width - mButtonOffsetFromEdge - mButtonView->frame().width);
}

void KORVA_LogoMessageViewController::layoutAutoLabel() {
  if (!mInternalContentView || !mMessageLblView) return;
  // With no title the message takes its place, moving up from 24 to 4.
  if (mTitleLblView && mTitleLblView->text().empty()) {
    Rect f = mMessageLblView->frame();
    f.y = mTitleLblView->frame().y;
    mMessageLblView->setFrame(f);
  }
  const Rect m = mMessageLblView->frame();
  double bottom = 0;
  // Without a button the lower of message and picture ends the content: a message ending at 40
  // beside a picture ending at 46 gives 46. With a button, the button ends it, 2 points below the
  // message: 40 + 2 + 24 = 66.
  if (!mButtonView || mButtonView->isHidden()) {
    bottom = m.y + m.height;
    if (hasImage(mImageView)) bottom = std::max(bottom, mImageView->frame().y + mImageView->frame().height);
  } else {
    Rect b = mButtonView->frame();
    b.y = m.y + m.height + 2;
    mButtonView->setFrame(b);
    bottom = b.y + b.height;
  }
  Rect c = mInternalContentView->frame();
  c.height = bottom;
  mInternalContentView->setFrame(c);
}

void KORVA_LogoMessageViewController::shrinkToInternalContents() {
  if (!mInternalContentView || !mBackgroundView) return;
  const Rect content = mInternalContentView->frame();
  // The 30 added to the height is the nib's own margin, 110 - 80. A content height of 66 gives a
  // bubble of 96.
  const double W = content.width + (mArrowStyle == 1 ? 36 : 24), H = content.height + 30;
  // The bounds change about the centre, as the platform's bounds do.
  const Point c = mBackgroundView->center();
  mBackgroundView->setFrame({c.x - W / 2, c.y - H / 2, W, H});
  applyBackgroundViewFlip();
  // The outer view takes the background's size; its position is left to applyOffsetFromAnchor,
  // which sets the centre.
  Rect v = view()->frame();
  v.width = W;
  v.height = H;
  view()->setFrame(v);
}

// Gives the mirroring that brings the drawn arrow to the wanted corner: 0 is top left, 1 top
// right, 2 bottom right and 3 bottom left, with other values treated as 2. The signs differ by
// style because the portrait art has its arrow at the right and the landscape art at the left,
// both near the top.
Point KORVA_LogoMessageViewController::backgroundFlip(int logoPosition, int arrowStyle) {
  const bool portrait = arrowStyle == 2;
  switch (logoPosition) {
    case 0:
      return portrait ? Point{-1, 1} : Point{1, 1};
    case 1:
      return portrait ? Point{1, 1} : Point{-1, 1};
    case 2:
      return portrait ? Point{1, -1} : Point{-1, -1};
    case 3:
      return portrait ? Point{-1, -1} : Point{1, -1};
    default:
      return portrait ? Point{1, -1} : Point{-1, -1};
  }
}

void KORVA_LogoMessageViewController::applyBackgroundViewFlip() {
  if (!mBackgroundView) return;
  const Point f = backgroundFlip(mLogoPosition, mArrowStyle);
  mBackgroundView->setTransform(host::uikit::AffineTransform::scale(f.x, f.y));
}

void KORVA_LogoMessageViewController::placeLogoMessageAtAnchorPoint(Point anchor, double pad, int logoPosition,
                                                                    int orientation, bool insideHalvexUI) {
  // Stored before the check for missing views, since layoutContentView repeats the placement from
  // these fields.
  mAnchorPoint = anchor;
  mAnchorPointPadDistance = pad;
  mLogoPosition = logoPosition;
  mUIOrientation = orientation;
  mInHalvexUI = insideHalvexUI;
  if (!mInternalContentView || !mBackgroundView) return;
  // Outside that UI the bubble turns itself to match the orientation: 2 is a half turn, 3 and 4
  // are quarter turns in opposite directions, and other values leave it upright. Inside it the
  // transform is not touched.
  if (!insideHalvexUI) {
    const double angle = orientation == 2   ? std::numbers::pi
                         : orientation == 3 ? std::numbers::pi / 2
                         : orientation == 4 ? -std::numbers::pi / 2
                                            : 0.0;
    view()->setTransform(host::uikit::AffineTransform::rotation(angle));
  }
  applyBackgroundViewFlip();
  applyOffsetFromAnchor();
}

void KORVA_LogoMessageViewController::applyOffsetFromAnchor() {
  const Rect bg = mBackgroundView->bounds();
  const Rect nib = mOriginalBoundsFromXib;
  // A side of zero in the nib scales by 1 instead of dividing by zero.
  const Point S{nib.width > 0 ? bg.width / nib.width : 1, nib.height > 0 ? bg.height / nib.height : 1};
  double dx = mOriginalOffsetToArrow.x * S.x;
  // The tip keeps its distance from the top edge instead of scaling: in landscape that is 55 - 25
  // = 30, so a height of 96 gives 48 - 30 = 18. In portrait it is 0, and dy is half the height.
  double dy = bg.height * 0.5 - (nib.height * 0.5 - mOriginalOffsetToArrow.y);
  // The pad lengthens the offset in the arrow's direction, up or down for style 2 and sideways for
  // style 1, leaving a gap between tip and anchor.
  if (mArrowStyle == 2) dy += mAnchorPointPadDistance;
  if (mArrowStyle == 1) dx += mAnchorPointPadDistance;
  Point offset;
  // The signs turn the distances into a vector from the bubble's centre to the tip, matching the
  // corners of backgroundFlip.
  switch (mLogoPosition) {
    case 0:
      offset = {-dx, -dy};
      break;
    case 1:
      offset = {dx, -dy};
      break;
    case 3:
      offset = {-dx, dy};
      break;
    default:
      offset = {dx, dy};
      break;
  }
  if (!mInHalvexUI) {
    const Point o = offset;
    // The view is rotated, so the vector needs the same turn: orientation 3 takes (x, y) to (-y,
    // x), as a rotation by half of pi does.
    if (mUIOrientation == 2) offset = {-o.x, -o.y};
    if (mUIOrientation == 3) offset = {-o.y, o.x};
    if (mUIOrientation == 4) offset = {o.y, -o.x};
  }
  // Landscape at position 0, size 232 by 96, pad 4 and anchor (100, 200) gives the offset (-120,
  // -18) and the centre (220, 218). The left edge is then at 104, 4 points from the anchor, with
  // the tip at height 200.
  view()->setCenter({mAnchorPoint.x - offset.x, mAnchorPoint.y - offset.y});
  // Bounds and not the frame, because the children are placed in the view's own unrotated
  // coordinates.
  const Rect v = view()->bounds();
  mBackgroundView->setCenter({v.width / 2, v.height / 2});
  const Point bc = mBackgroundView->center();
  // The content is a sibling of the background and so is not mirrored with it; its offset scales
  // with the bubble, 5 * 96 / 110 or about 4.4 for a portrait height of 96.
  mInternalContentView->setCenter(
      {bc.x + mOriginalOffsetToContentCenter.x * S.x, bc.y + mOriginalOffsetToContentCenter.y * S.y});
}
