#pragma once
// Shared by the resource and text tests: a temporary bundle and home installed as the
// program's directories, string packs written with the string-pack tool, and a text font
// with fixed metrics that logs what it draws.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/assets/TextFont.h"
#include "host/foundation/Directories.h"
#include "runtime/Graphics.h"
#include "runtime/String.h"
#include "strpack/StringPack.h"
#include "support/TestSupport.h"

namespace texttest {

using midp::ReferenceCountedPointer;
using midp::String;

inline ReferenceCountedPointer<String> str(const std::string& utf8) {
  return ReferenceCountedPointer<String>(String::fromUtf8(utf8));
}

// Takes over the one reference that a loader hands to its caller.
template <class T>
ReferenceCountedPointer<T> adopt(T* p) {
  ReferenceCountedPointer<T> held(p);
  midp::releaseReference(p);
  return held;
}

// A bundle and a home in a temporary folder, installed for the test's duration.
class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = host::directoryRoots();
    std::filesystem::create_directories(dir_ / "bundle");
    host::setDirectoryRoots({(dir_ / "bundle").string(), (dir_ / "home").string()});
  }
  void TearDown() override { host::setDirectoryRoots(previous_); }

  std::filesystem::path bundle() const { return dir_ / "bundle"; }
  std::filesystem::path documents() const { return dir_ / "home" / "Documents"; }
  void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // res/<lang>.lproj/<file> in the bundle, and the <lang>.lproj folder that lists it.
  void writeBundlePack(const std::string& lang, const std::string& file,
                       const std::vector<std::string>& texts) {
    std::filesystem::create_directories(bundle() / (lang + ".lproj"));
    writeFile(bundle() / "res" / (lang + ".lproj") / file, strpack::encode("test pack", texts));
  }

  testsupport::TempDir dir_;
  host::DirectoryRoots previous_;
};

// Every character is `charWidth` wide (or its entry in `widths`), lines are `height` tall.
// Draws are logged as the drawn text with its position and anchor.
class FixedFont : public midp::TextFont {
 public:
  struct Draw {
    std::string text;
    int32_t x, y, anchor;
  };
  explicit FixedFont(int32_t charWidth = 1, int32_t height = 10) : charWidth_(charWidth), height_(height) {}
  midp::Class* getClass() override { return nullptr; }

  void drawString(midp::Graphics*, String* text, int32_t x, int32_t y, int32_t anchor) override {
    draws.push_back({text->toUtf8(), x, y, anchor});
  }
  void drawString(midp::Graphics*, midp::StringBuffer* text, int32_t x, int32_t y, int32_t anchor) override {
    ReferenceCountedPointer<String> s(text->toString());
    draws.push_back({s->toUtf8(), x, y, anchor});
  }
  void drawSubstring(midp::Graphics*, String* text, int32_t offset, int32_t length, int32_t x, int32_t y,
                     int32_t anchor) override {
    ReferenceCountedPointer<String> part(text->substring(offset, offset + length));
    draws.push_back({part->toUtf8(), x, y, anchor});
  }
  int32_t charsWidth(const midp::array<char16_t>&, int32_t, int32_t length) override {
    return charWidth_ * length;
  }
  int32_t charWidth(char16_t ch) override {
    auto it = widths.find(ch);
    return it != widths.end() ? it->second : charWidth_;
  }
  int32_t getBaselinePosition() override { return height_ - 2; }
  int32_t getHeight() override { return height_; }
  int32_t stringWidth(String* text) override { return substringWidth(text, 0, text->length()); }
  int32_t substringWidth(String* text, int32_t offset, int32_t length) override {
    int32_t w = 0;
    for (int32_t i = offset; i < offset + length; ++i) w += charWidth(text->charAt(i));
    return w;
  }

  std::map<char16_t, int32_t> widths;
  std::vector<Draw> draws;

 private:
  int32_t charWidth_;
  int32_t height_;
};

// A screen with a clip rectangle that logs the texts drawn on it.
class ClipGraphics : public midp::Graphics {
 public:
  struct Text {
    std::string text;
    int32_t x, y, anchor, flags, color;
    midp::Font* font;
  };
  ClipGraphics(int32_t clipY, int32_t clipH) : clipY_(clipY), clipH_(clipH) {}
  midp::Class* getClass() override { return nullptr; }
  void drawString(String* text, int32_t x, int32_t y, int32_t anchor, int32_t flags) override {
    texts.push_back({text ? text->toUtf8() : "", x, y, anchor, flags, getColor(), getFont()});
  }
  void drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t anchor,
                     int32_t flags) override {
    ReferenceCountedPointer<String> part(text->substring(offset, offset + length));
    drawString(part.get(), x, y, anchor, flags);
  }
  std::vector<Text> texts;
  void drawArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void drawLine(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRect(int32_t, int32_t, int32_t, int32_t) override {}
  void drawRegion(midp::Image*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                  int32_t) override {}
  void fillArc(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void fillRect(int32_t, int32_t, int32_t, int32_t) override {}
  void fillTriangle(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  int32_t getClipHeight() override { return clipH_; }
  int32_t getClipWidth() override { return 1000; }
  int32_t getClipX() override { return 0; }
  int32_t getClipY() override { return clipY_; }
  int32_t getGrayScale() override { return 0; }
  int32_t getStrokeStyle() override { return 0; }
  void setClip(int32_t, int32_t y, int32_t, int32_t h) override {
    clipY_ = y;
    clipH_ = h;
  }
  void invalidateState() override {}

 private:
  int32_t clipY_;
  int32_t clipH_;
};

}  // namespace texttest
