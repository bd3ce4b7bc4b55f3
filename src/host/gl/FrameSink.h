#pragma once
// Where presented frames go: a counter, and on request the pixels read back from the
// layer's colour renderbuffer (RGBA, top row first), which can be written as PNG or
// handed to a listener (the window).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace host::gl {

struct FrameImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes, top row first

  bool empty() const { return width <= 0 || height <= 0; }
  // The pixel at (x, y) from the top-left corner as 0xRRGGBBAA; 0 outside the image.
  uint32_t pixel(int x, int y) const;
};

// The picture as the player sees it: the portrait frame turned by quarterTurns clockwise
// quarter turns (0-3; other values are taken modulo 4).
FrameImage turnedImage(const FrameImage& image, int quarterTurns);
// The same into `out` (not `image`), reusing out's storage.
void turnImageInto(const FrameImage& image, int quarterTurns, FrameImage& out);
// A point of the turned picture (continuous coordinates, top-left origin) carried back to
// the unturned one, which is width x height.
void unturnPoint(int quarterTurns, double width, double height, double& x, double& y);

// Writes an image as an 8-bit RGBA PNG through a temporary file renamed over path.
bool writePng(const FrameImage& image, const std::string& path);
// Reads a PNG file as 8-bit RGBA (any PNG colour type is converted); false when the file
// is missing or not a PNG.
bool readPng(const std::string& path, FrameImage& image);

class FrameSink {
 public:
  using Listener = std::function<void(const FrameImage&)>;

  uint64_t frameCount() const { return frames_; }
  // While capturing, each present reads the frame back (costly; tests, --headless, window).
  void setCapture(bool capture) { capture_ = capture; }
  bool capturing() const { return capture_ || static_cast<bool>(listener_); }
  // Called with each captured frame (the window shows it).
  void setListener(Listener listener) { listener_ = std::move(listener); }

  // How the frames are turned before anyone sees them (clockwise quarter turns, 0 keeps
  // the framebuffer's portrait picture): the listener and lastFrame get them turned.
  void setQuarterTurns(int quarterTurns) { turns_ = ((quarterTurns % 4) + 4) % 4; }
  int quarterTurns() const { return turns_; }

  // The last frame, upright and turned. Without a listener that work is done here, once
  // per frame asked for, rather than at each present: a headless run keeps every frame but
  // writes few.
  const FrameImage& lastFrame() const;
  bool writeLastFramePng(const std::string& path) const;

  // The context's present.
  void countFrame() { ++frames_; }
  void deliver(FrameImage&& image);
  // The context reads each frame into readImage, kept from frame to frame, and delivers it
  // with deliverRead: a run capturing every frame allocates nothing per frame for it.
  FrameImage& readImage() { return read_; }
  void deliverRead();
  // The same for a frame as GL reads it back, bottom row first: its rows are put top row
  // first and, the layer being opaque on screen, its alpha channel is dropped (every alpha
  // 0xFF) before anyone sees it.
  void deliverLayerRead();
  // A frame presented while its context drew nothing (see Context::setDrawing): there is no
  // last frame until a drawn one comes, rather than an older picture standing for it.
  void deliverUndrawn();

 private:
  uint64_t frames_ = 0;
  bool capture_ = false;
  int turns_ = 0;
  Listener listener_;
  mutable FrameImage last_;
  FrameImage read_;
  void takeRead(bool layerRows);
  // The last frame as read, not yet made into last_: its rows first put upright and made
  // opaque when pendingLayerRows_, then turned by pendingTurns_ quarter turns.
  mutable FrameImage pending_;
  mutable bool framePending_ = false;
  bool pendingLayerRows_ = false;
  int pendingTurns_ = 0;
};

}  // namespace host::gl
