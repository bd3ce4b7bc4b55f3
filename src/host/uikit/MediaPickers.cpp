/*
 * Lists the media files of a home folder, shows them as buttons on a modal panel and reports the
 * choice to a delegate. The constructors read the folder and set up an empty panel; the buttons
 * are made each time the panel is about to appear, when its window and orientation are known. A
 * tap and a script call end in the same pick or cancel, which only tell the delegate: closing the
 * picker is not done here. The music player is separate state that a caller fills with the picked
 * items.
 */
#include "host/uikit/MediaPickers.h"

#include <algorithm>
#include <filesystem>
#include <numbers>

#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "host/graphics2d/ImageFiles.h"
#include "host/uikit/Application.h"
#include "host/uikit/Button.h"
#include "host/uikit/Label.h"

namespace host::uikit {
namespace {

constexpr double kBarHeight = 44;
constexpr double kThumb = 75, kGap = 4, kRowHeight = 44;

// The regular files of a home folder with one of the extensions, in name order.
std::vector<std::string> listFolder(const std::string& name, std::initializer_list<const char*> extensions) {
  std::vector<std::string> files;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(homeDirectory()) / name;
  // A missing folder sets ec and gives an end iterator, so the list comes out empty and nothing is
  // thrown.
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    std::string ext = entry.path().extension().string();
    // Lower-casing lets "A.JPG" match ".jpg". The parameter is unsigned char because tolower is
    // undefined for negative values.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    for (const char* e : extensions)
      if (ext == e) files.push_back(entry.path().string());
  }
  // Directory order is unspecified; sorting gives the indexes used by pick a steady meaning. The
  // order is by character code, so "Zoo.png" comes before "apple.png".
  std::sort(files.begin(), files.end());
  return files;
}

MediaPickerBase* presentedPicker() {
  return dynamic_cast<MediaPickerBase*>(ViewController::currentPresentation().get());
}

}  // namespace

MusicPlayer& MusicPlayer::systemPlayer() {
  static MusicPlayer player;
  return player;
}

void MusicPlayer::setQueue(std::vector<MediaItem> items) {
  queue_ = std::move(items);
  // A new queue always stops the player, so play must be called after setQueue.
  playing_ = false;
}

void MusicPlayer::play() {
  playing_ = !queue_.empty();
  if (playing_)
    ZLOG_INFO("music player: playing \"%s\" (%zu in the queue)", queue_[0].title.c_str(), queue_.size());
}

void MusicPlayer::stop() { playing_ = false; }

void MediaPickerBase::buildPanel(const std::string& title) {
  auto panel = std::make_shared<View>(Rect{0, 0, 480, 320});
  panel->setName("MediaPickerPanel");
  panel->setBackgroundColor(0xFFFFFFFF);
  setView(panel);
  titleText_ = title;
}

void MediaPickerBase::viewWillAppear(bool) {
  // Laid out for the frame the presentation gave.
  const std::shared_ptr<View>& panel = view();
  // Walks a copy, because each removal changes the panel's own list. Starting from nothing also
  // drops buttons whose indexes belong to an earlier listing.
  for (const auto& v : std::vector<std::shared_ptr<View>>(panel->subviews())) v->removeFromSuperview();
  // Upright in the interface's orientation: turned with it over the portrait window.
  if (const View* window = panel->superview()) {
    const Rect w = window->bounds();
    Application* app = Application::shared();
    const int orientation = app ? app->statusBarOrientation() : 1;
    const int turns = orientation == 3 ? 1 : orientation == 2 ? 2 : orientation == 4 ? 3 : 0;
    // An odd number of quarter turns swaps the sides. In a 320 by 480 window with orientation 3
    // the panel is 480 by 320, centred at (160, 240), and the quarter turn makes it cover the
    // window.
    panel->setFrame({0, 0, turns % 2 ? w.height : w.width, turns % 2 ? w.width : w.height});
    panel->setCenter({w.x + w.width / 2, w.y + w.height / 2});
    panel->setRotation(turns * std::numbers::pi / 2);
  }
  const Rect b = panel->bounds();
  auto bar = std::make_shared<View>(Rect{0, 0, b.width, kBarHeight});
  bar->setBackgroundColor(0xFFF2F2F4);
  panel->addSubview(bar);
  auto heading = std::make_shared<Label>(Rect{80, 0, b.width - 160, kBarHeight}, titleText_);
  heading->setFontSize(17);
  heading->setBold(true);
  heading->setTextAlignment(cg::TextAlignment::Center);
  bar->addSubview(heading);
  auto cancelButton = std::make_shared<Button>(Rect{b.width - 84, 4, 80, kBarHeight - 8}, "Cancel");
  cancelButton->setTitleColor(0xFF1C7CF4);
  cancelButton->setAction([this] { cancel(); });
  bar->addSubview(cancelButton);
  auto line = std::make_shared<View>(Rect{0, kBarHeight - 1, b.width, 1});
  line->setBackgroundColor(0xFFB2B2B2);
  bar->addSubview(line);
  // A width of 480 gives (480 - 4) / 79, so 6 columns. At least one is kept, since the column
  // count is a divisor below.
  const size_t columns = std::max<size_t>(1, static_cast<size_t>((b.width - kGap) / (kThumb + kGap)));
  for (size_t i = 0; i < itemCount(); ++i) {
    Rect frame;
    if (grid())
      frame = {kGap + static_cast<double>(i % columns) * (kThumb + kGap),
               kBarHeight + kGap + static_cast<double>(i / columns) * (kThumb + kGap), kThumb, kThumb};
    else
      frame = {0, kBarHeight + static_cast<double>(i) * kRowHeight, b.width, kRowHeight};
    // Frames never move up as i grows, so the first one below the edge ends the loop. Items left
    // out can still be picked by index.
    if (frame.y >= b.height) break;  // the panel does not scroll; the rest stays off screen
    panel->addSubview(makeItemView(i, frame));
  }
}

ImagePickerController::ImagePickerController() {
  reloadPhotos();
  buildPanel("Photos");
}

// Buttons hold indexes into photos_ and are only made anew in viewWillAppear, so call this while
// the picker is off screen.
void ImagePickerController::reloadPhotos() { photos_ = listFolder("Pictures", {".png", ".jpg", ".jpeg"}); }

std::shared_ptr<View> ImagePickerController::makeItemView(size_t index, Rect frame) {
  auto thumb = std::make_shared<Button>(frame);
  thumb->setBackgroundColor(0xFFDDDDDD);
  // A picture that cannot be read leaves a grey square that still takes taps; pick then returns
  // false.
  if (auto image = cg::loadImageFile(photos_[index])) thumb->setBackgroundImage(image);
  thumb->setAction([this, index] { pick(index); });
  return thumb;
}

bool ImagePickerController::pick(size_t index) {
  if (index >= photos_.size()) return false;
  // The file is read again at the pick, so one deleted since the listing is refused and the
  // delegate hears nothing.
  std::shared_ptr<cg::Image> image = cg::loadImageFile(photos_[index]);
  if (!image) return false;
  if (delegate_) delegate_->imagePickerDidFinishPicking(*this, std::move(image));
  return true;
}

void ImagePickerController::cancel() {
  if (delegate_) delegate_->imagePickerDidCancel(*this);
}

MusicPickerController::MusicPickerController() {
  for (const std::string& path : listFolder("Music", {".wav", ".ogg", ".caf", ".flac"}))
    songs_.push_back({std::filesystem::path(path).stem().string(), path});
  buildPanel("Songs");
}

std::shared_ptr<View> MusicPickerController::makeItemView(size_t index, Rect frame) {
  auto row = std::make_shared<Button>(frame, songs_[index].title);
  row->setTitleColor(0xFF000000);
  auto line = std::make_shared<View>(Rect{15, frame.height - 1, frame.width - 15, 1});
  line->setBackgroundColor(0xFFC8C7CC);
  row->addSubview(line);
  row->setAction([this, index] { pick(index); });
  return row;
}

bool MusicPickerController::pick(size_t index) { return pickItems({index}); }

bool MusicPickerController::pickItems(const std::vector<size_t>& indexes) {
  std::vector<MediaItem> items;
  // One bad index refuses the whole choice before the delegate is told. Order and repeats are
  // kept: {2, 0, 2} hands over three items.
  for (size_t i : indexes) {
    if (i >= songs_.size()) return false;
    items.push_back(songs_[i]);
  }
  if (items.empty()) return false;
  if (delegate_) delegate_->mediaPickerDidPickItems(*this, items);
  return true;
}

void MusicPickerController::cancel() {
  if (delegate_) delegate_->mediaPickerDidCancel(*this);
}

bool pickPresented(size_t index) {
  MediaPickerBase* picker = presentedPicker();
  return picker && picker->pick(index);
}

bool cancelPresented() {
  MediaPickerBase* picker = presentedPicker();
  if (!picker) return false;
  // The delegate may dismiss the picker during this call, so the pointer is not used afterwards.
  picker->cancel();
  return true;
}

}  // namespace host::uikit
