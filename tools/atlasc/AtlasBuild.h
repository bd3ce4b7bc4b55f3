#pragma once
// The UI sprite atlas from its readable source: each sprite is drawn from simple shapes
// (or cut from a larger named drawing, for sliced bars and frames), packed into its atlas
// image and given a pixel-sized quad mesh. The result is the sprite index "anim2d.bin",
// the meshes and appearances "anim2d.m3g" and one "texture_quad_*.m3g" per atlas image,
// which agree with each other by construction.
#include <array>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "assetc/AssetFormats.h"
#include "m3gwriter/M3GDocument.h"

namespace atlasc {

// Straight-alpha RGBA pixels, row 0 at the top.
struct Canvas {
  int width = 0;
  int height = 0;
  std::vector<float> rgba;  // 0..1
  Canvas() = default;
  Canvas(int w, int h) : width(w), height(h), rgba(size_t(w) * h * 4, 0.0f) {}
  float* at(int x, int y) { return &rgba[(size_t(y) * width + x) * 4]; }
  const float* at(int x, int y) const { return &rgba[(size_t(y) * width + x) * 4]; }
};

// Draws the shapes of a JSON list onto the canvas (see atlas.json's comment for the
// shapes); false with a message for a shape it does not know.
bool drawShapes(const nlohmann::json& shapes, Canvas& canvas, std::string& error);

struct PlacedSprite {
  int id = 0;
  int image = 0;     // atlas image number
  int x = 0, y = 0;  // rectangle in the atlas image
  int width = 0, height = 0;
  float anchorX = 0, anchorY = 0;  // point placed by the renderer, from the top-left
};

struct Atlas {
  assetc::SpriteAtlas index;          // anim2d.bin
  m3gw::Document meshes;              // anim2d.m3g
  std::map<int, Canvas> images;       // atlas image number -> pixels
  std::vector<PlacedSprite> sprites;  // the drawn sprites
  int spriteCount = 0;                // highest id + 1; ids without art are empty groups
};

// Fails with a message for a sprite naming an image the source does not list, a missing
// master, a region outside its master, a sprite that does not fit its image or a repeated id.
bool buildAtlas(const nlohmann::json& source, Atlas& out, std::string& error);

// The file of an atlas image: the resource name of 256 + image.
std::string textureFileName(int image);
// The texture file of one image: an Image2D (RGBA) as its only object.
m3gw::Document textureDocument(const Canvas& pixels);

// Writes anim2d.bin, anim2d.m3g and the texture files into a folder.
bool writeAtlasFiles(const Atlas& atlas, const std::string& folder, std::string& error);

}  // namespace atlasc
