/*
 * Builds the UI sprite atlas from a JSON source: it draws each sprite, packs the sprites into
 * square images and makes one textured quad per sprite. buildAtlas runs these steps in order,
 * since the quads need the positions that packing assigns. The results collect in an Atlas, which
 * holds the images, the mesh document and the index. writeAtlasFiles then writes it out as the
 * index, the meshes and one texture file per image. Sprite ids tie the parts together: they fix
 * the user id of a node and its place in the index.
 */
#include "atlasc/AtlasBuild.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>

#include "m3gwriter/M3GWriter.h"

namespace atlasc {
namespace {

using nlohmann::json;

// Sprite nodes carry this plus their index as user id; appearances keep the source's ids.
constexpr int kSpriteUserIdBase = 10000;
// Pixels around every sprite that repeat its edge, so that linear filtering of a
// stretched piece never picks up a neighbour.
constexpr int kPad = 2;

// Indexed by atlas image number, so the order must not change.
const char* const kTextureNames[26] = {"texture_quad_event_death.m3g",
                                       "texture_quad_event_hired.m3g",
                                       "texture_quad_event_houseupgrade.m3g",
                                       "texture_quad_event_kiss.m3g",
                                       "texture_quad_event_marriage.m3g",
                                       "texture_quad_event_persona.m3g",
                                       "texture_quad_event_promotion.m3g",
                                       "texture_quad_event_skillmax.m3g",
                                       "texture_quad_event_woohoo.m3g",
                                       "texture_quad_exportyourzib_tutorial.m3g",
                                       "texture_quad_hud_censor_pixellation.m3g",
                                       "texture_quad_hud_fishing.m3g",
                                       "texture_quad_hud_group01.m3g",
                                       "texture_quad_hud_group02_mkz_and_fe.m3g",
                                       "texture_quad_hud_group03_zibs_info.m3g",
                                       "texture_quad_hud_group04_mkz.m3g",
                                       "texture_quad_hud_group05.m3g",
                                       "texture_quad_hud_group06.m3g",
                                       "texture_quad_hud_group07_mkz_and_fe.m3g",
                                       "texture_quad_hud_group08_loadscreen.m3g",
                                       "texture_quad_hud_group09_build.m3g",
                                       "texture_quad_hud_npc_portraits.m3g",
                                       "texture_quad_icons_inventory.m3g",
                                       "texture_quad_logo_local_west.m3g",
                                       "texture_quad_logo_local_east.m3g",
                                       "texture_quad_ui_zibs_logo_small.m3g"};

// One atlas image as listed in the source. The size is the side of a square in pixels; size and
// blend keep these defaults when the source leaves them out.
struct ImageDef {
  int image = 0;
  int size = 256;
  int blend = 1;
  int appearance = 0;
};

// A sprite's own pixels, without padding, and its placement. pack fills in the position; the rest
// is set while the source is read.
struct Drawn {
  PlacedSprite placed;
  Canvas pixels;
};

// Leaves out unchanged when the field is missing or not an integer. Callers use the result for
// required fields and ignore it for optional ones.
bool intField(const json& o, const char* name, int& out) {
  if (!o.contains(name) || !o[name].is_number_integer()) return false;
  out = o[name].get<int>();
  return true;
}

// Shelves, tallest sprites first.
bool pack(std::vector<Drawn*>& sprites, int size, std::string& error) {
  // The tallest sprite opens each shelf, so later ones on it fit below its height. The stable sort
  // keeps source order among equal heights, which makes the layout repeatable. Just the pointers
  // move; the sprites stay where they are.
  std::stable_sort(sprites.begin(), sprites.end(),
                   [](const Drawn* a, const Drawn* b) { return a->pixels.height > b->pixels.height; });
  int x = 0, y = 0, shelf = 0;
  for (Drawn* d : sprites) {
    // Space is reserved with padding on both sides. In a 64-pixel image, 28 x 28 sprites take 32 x
    // 32 each: two fit side by side at x = 2 and 34, and the third opens a new shelf at y = 34.
    const int w = d->pixels.width + 2 * kPad, h = d->pixels.height + 2 * kPad;
    if (x + w > size) {
      x = 0;
      y += shelf;
      shelf = 0;
    }
    // Tested after the move to a new shelf, so a failure means that no room is left below, or that
    // the sprite is wider than the whole image.
    if (w > size || y + h > size) {
      error = "sprite " + std::to_string(d->placed.id) + " does not fit into atlas image " +
              std::to_string(d->placed.image);
      return false;
    }
    // Stores the corner of the art, not of its padding, so texture coordinates taken from it leave
    // the padding out.
    d->placed.x = x + kPad;
    d->placed.y = y + kPad;
    x += w;
    shelf = std::max(shelf, h);
  }
  return true;
}

// Copies a sprite into its atlas image together with its border. Clamping the source position
// repeats the edge: in a sprite 10 pixels wide, x = -2 reads column 0 and x = 11 reads column 9.
// The sprite must be at least 1 x 1 and already placed by pack, which reserved the border.
void blit(const Drawn& d, Canvas& image) {
  const Canvas& p = d.pixels;
  for (int y = -kPad; y < p.height + kPad; ++y)
    for (int x = -kPad; x < p.width + kPad; ++x) {
      const float* src = p.at(std::clamp(x, 0, p.width - 1), std::clamp(y, 0, p.height - 1));
      std::copy(src, src + 4, image.at(d.placed.x + x, d.placed.y + y));
    }
}

// Maps the source's blend number to the M3G constant. Any number without a case of its own draws
// as ALPHA.
uint8_t blendingOf(int blend) {
  switch (blend) {
    case 0:
      return 68;  // REPLACE
    case 2:
      return 65;  // ALPHA_ADD
    case 3:
      return 66;  // MODULATE
    default:
      return 64;  // ALPHA
  }
}

// One quad in sprite pixels (y up in the mesh), positions stored doubled so that half-pixel
// anchors stay exact.
m3gw::Ref addQuad(m3gw::Document& doc, const PlacedSprite& s, int imageSize, m3gw::Ref appearance,
                  m3gw::Ref strip) {
  // Coordinates are relative to the anchor. A sprite 5 wide and 3 high with its anchor at the
  // centre (2.5, 1.5) gets left -5, right 5, top 3, bottom -3; the scale of 0.5 below brings them
  // back to -2.5, 2.5, 1.5 and -1.5. Finer fractions of an anchor are rounded to half a pixel.
  const int left = int(std::lround(-2 * s.anchorX)),
            right = int(std::lround(2 * (float(s.width) - s.anchorX)));
  const int top = int(std::lround(2 * s.anchorY)),
            bottom = int(std::lround(2 * (s.anchorY - float(s.height))));
  m3gw::VertexArrayData positions;
  positions.componentType = 2;
  positions.componentCount = 3;
  // Bottom left, bottom right, top left, top right: the order in which a strip of four vertices
  // covers the rectangle with two triangles.
  positions.ints = {left, bottom, 0, right, bottom, 0, left, top, 0, right, top, 0};
  m3gw::Ref pos = doc.add(positions);
  m3gw::VertexArrayData uv;
  uv.componentType = 2;
  uv.componentCount = 2;
  const int u0 = s.x, u1 = s.x + s.width, v0 = s.y, v1 = s.y + s.height;
  // Same corner order as the positions. Image rows count downwards, so the bottom vertices take
  // the larger v1.
  uv.ints = {u0, v1, u1, v1, u0, v0, u1, v0};
  m3gw::Ref tex = doc.add(uv);
  m3gw::VertexBufferData vb;
  vb.positions = pos;
  vb.positionScale = 0.5f;
  // Brings pixel coordinates into 0 to 1: x = 34 in a 64-pixel image becomes 0.53125.
  vb.texCoords.push_back({tex, {0, 0, 0}, 1.0f / float(imageSize)});
  m3gw::Ref vbr = doc.add(vb);
  m3gw::MeshData mesh;
  // Must match the id that buildAtlas puts into the index for this sprite.
  mesh.userId = uint32_t(kSpriteUserIdBase + s.id);
  mesh.vertexBuffer = vbr;
  mesh.submeshes.push_back({strip, appearance});
  return doc.add(mesh);
}

}  // namespace

// The range test guards the array access, as the table ends at 25.
std::string textureFileName(int image) { return (image >= 0 && image < 26) ? kTextureNames[image] : ""; }

// Wraps one atlas image in an M3G document of its own, converting the float channels to bytes.
m3gw::Document textureDocument(const Canvas& pixels) {
  m3gw::Document doc;
  doc.header.authoringField = "zibs UI atlas image";
  m3gw::Image2DData image;
  image.format = 100;  // RGBA
  image.width = uint32_t(pixels.width);
  image.height = uint32_t(pixels.height);
  image.pixels.reserve(pixels.rgba.size());
  // Clamped before the conversion, since a value above 1 would wrap around in a byte: 1.2 becomes
  // 255. A value of 0.5 gives 127.5 and rounds to 128.
  for (float v : pixels.rgba)
    image.pixels.push_back(uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)));
  doc.add(image, "atlas");
  return doc;
}

// Reads images, then masters, then sprites, as each may refer to the ones before. Packing and mesh
// building follow once all sprites are known. On failure out may be partly filled, so use it only
// after a true result.
bool buildAtlas(const json& source, Atlas& out, std::string& error) {
  // The later steps append to the lists in out, so it has to start empty.
  out = Atlas();
  std::map<int, ImageDef> images;
  if (!source.contains("images") || !source["images"].is_array() || !source.contains("sprites") ||
      !source["sprites"].is_array()) {
    error = "the atlas needs \"images\" and \"sprites\" lists";
    return false;
  }
  for (const json& i : source["images"]) {
    ImageDef def;
    if (!intField(i, "image", def.image) || def.image < 0 || def.image > 25 ||
        !intField(i, "appearance", def.appearance)) {
      error = "an image needs \"image\" (0 to 25) and \"appearance\"";
      return false;
    }
    // Results are ignored on purpose: a missing size stays 256 and a missing blend stays 1.
    intField(i, "size", def.size);
    intField(i, "blend", def.blend);
    // A power of two shares no bit with the number below it: 256 & 255 is 0, while 300 & 299 is
    // 296. The range test comes first and rules out 0 and negative sizes.
    if (def.size < 16 || def.size > 2048 || (def.size & (def.size - 1)) != 0) {
      error = "image " + std::to_string(def.image) + ": the size is a power of two from 16 to 2048";
      return false;
    }
    if (!images.emplace(def.image, def).second) {
      error = "image " + std::to_string(def.image) + " is listed twice";
      return false;
    }
  }
  // Masters are larger drawings that sprites cut regions from. They are drawn once here and do not
  // go into the atlas themselves. If a name is repeated, the later drawing replaces the earlier
  // one.
  std::map<std::string, Canvas> masters;
  for (const json& m : source.value("masters", json::array())) {
    int w = 0, h = 0;
    if (!m.contains("name") || !m["name"].is_string() || !m.contains("size") || !m["size"].is_array() ||
        m["size"].size() != 2) {
      error = "a master needs \"name\" and \"size\"";
      return false;
    }
    w = m["size"][0].get<int>();
    h = m["size"][1].get<int>();
    Canvas c(w, h);
    if (!drawShapes(m.value("shapes", json::array()), c, error)) {
      error = "master " + m["name"].get<std::string>() + ": " + error;
      return false;
    }
    masters[m["name"].get<std::string>()] = std::move(c);
  }

  // Pointers into this list are taken further down, so nothing may be added to it after the sprite
  // loop.
  std::vector<Drawn> drawn;
  std::set<int> ids;
  for (const json& s : source["sprites"]) {
    Drawn d;
    // The highest id gives 32767 index entries, which still fits the signed 16-bit count in the
    // index file.
    if (!intField(s, "id", d.placed.id) || d.placed.id < 0 || d.placed.id > 32766) {
      error = "a sprite needs an \"id\" from 0 to 32766";
      return false;
    }
    const std::string where = "sprite " + std::to_string(d.placed.id);
    if (!ids.insert(d.placed.id).second) {
      error = where + " is listed twice";
      return false;
    }
    // Later steps look up the image and its appearance by this number and count on finding them.
    if (!intField(s, "image", d.placed.image) || !images.count(d.placed.image)) {
      error = where + " names an atlas image that is not listed";
      return false;
    }
    if (s.contains("master")) {
      auto m = masters.find(s["master"].is_string() ? s["master"].get<std::string>() : "");
      if (m == masters.end()) {
        error = where + " names a master that is not listed";
        return false;
      }
      const json& r = s.value("region", json());
      if (!r.is_array() || r.size() != 4) {
        error = where + ": a master's region is [x, y, width, height]";
        return false;
      }
      const int rx = r[0].get<int>(), ry = r[1].get<int>(), rw = r[2].get<int>(), rh = r[3].get<int>();
      // The region must lie wholly inside and hold at least one pixel. With a master 160 wide, a
      // region 64 wide may start at x = 96 but not at 100.
      if (rx < 0 || ry < 0 || rw < 1 || rh < 1 || rx + rw > m->second.width || ry + rh > m->second.height) {
        error = where + ": the region lies outside its master";
        return false;
      }
      d.pixels = Canvas(rw, rh);
      // The pixels are copied, so several sprites can share or overlap regions of one master.
      for (int y = 0; y < rh; ++y)
        for (int x = 0; x < rw; ++x)
          std::copy(m->second.at(rx + x, ry + y), m->second.at(rx + x, ry + y) + 4, d.pixels.at(x, y));
    } else {
      const json& size = s.value("size", json());
      // At least 1 x 1, because blit clamps to the last row and column and needs them to exist.
      if (!size.is_array() || size.size() != 2 || size[0].get<int>() < 1 || size[1].get<int>() < 1) {
        error = where + " needs a \"size\" [width, height]";
        return false;
      }
      d.pixels = Canvas(size[0].get<int>(), size[1].get<int>());
      if (!drawShapes(s.value("shapes", json::array()), d.pixels, error)) {
        error = where + ": " + error;
        return false;
      }
    }
    d.placed.width = d.pixels.width;
    d.placed.height = d.pixels.height;
    // The centre is the default. The division is done in float, so a width of 5 gives 2.5 and not
    // 2.
    d.placed.anchorX = float(d.placed.width) / 2;
    d.placed.anchorY = float(d.placed.height) / 2;
    if (s.contains("anchor")) {
      const json& a = s["anchor"];
      if (!a.is_array() || a.size() != 2 || !a[0].is_number() || !a[1].is_number()) {
        error = where + ": the anchor is [x, y]";
        return false;
      }
      d.placed.anchorX = a[0].get<float>();
      d.placed.anchorY = a[1].get<float>();
    }
    drawn.push_back(std::move(d));
  }

  // The map goes by image number, so the order of the images in the source does not affect the
  // result.
  for (auto& [number, def] : images) {
    std::vector<Drawn*> mine;
    for (Drawn& d : drawn)
      if (d.placed.image == number) mine.push_back(&d);
    // Positions are written through the pointers into drawn, where blit and later addQuad read
    // them.
    if (!pack(mine, def.size, error)) return false;
    Canvas pixels(def.size, def.size);
    for (Drawn* d : mine) blit(*d, pixels);
    out.images[number] = std::move(pixels);
  }

  // The index and the meshes.
  m3gw::Document& doc = out.meshes;
  doc.header.authoringField = "zibs UI sprite atlas";
  m3gw::PolygonModeData polygon;
  polygon.culling = 162;  // CULL_NONE
  // Shared by the appearances of all images.
  const m3gw::Ref polygonRef = doc.add(polygon, "polygon");
  std::map<int, m3gw::Ref> appearances;
  for (auto& [number, def] : images) {
    m3gw::CompositingModeData comp;
    // The mesh gets the M3G constant, while the index entry below keeps the source's number.
    comp.blending = blendingOf(def.blend);
    // All quads lie at z = 0, so a depth test could not order them.
    comp.depthTestEnabled = false;
    comp.depthWriteEnabled = false;
    comp.alphaWriteEnabled = false;
    const m3gw::Ref compRef = doc.add(comp);
    m3gw::AppearanceData look;
    // The index entry carries the same id, which links an atlas image to its appearance in the
    // mesh file.
    look.userId = uint32_t(def.appearance);
    look.compositingMode = compRef;
    look.polygonMode = polygonRef;
    appearances[number] = doc.add(look, "image" + std::to_string(number));
    out.index.images.push_back({def.appearance, number, def.blend});
  }
  m3gw::TriangleStripArrayData strip;
  strip.stripLengths = {4};
  // One strip serves every quad, since they all have four vertices in the same order.
  const m3gw::Ref stripRef = doc.add(strip, "quad");

  int count = 0;
  // The number of entries is the highest id plus one, not the number of sprites: ids 0 and 2 give
  // three entries.
  for (const Drawn& d : drawn) count = std::max(count, d.placed.id + 1);
  out.spriteCount = count;
  std::vector<const Drawn*> byId(size_t(count), nullptr);
  for (const Drawn& d : drawn) byId[size_t(d.placed.id)] = &d;
  m3gw::GroupData root;
  // Going by id keeps the index entries and the children of the root in step: position n in both
  // belongs to sprite n. out.sprites skips ids without art, so its positions are not ids.
  for (int id = 0; id < count; ++id) {
    out.index.spriteIds.push_back(kSpriteUserIdBase + id);
    if (const Drawn* d = byId[size_t(id)]) {
      out.sprites.push_back(d->placed);
      root.children.push_back(
          addQuad(doc, d->placed, images[d->placed.image].size, appearances[d->placed.image], stripRef));
    } else {
      // A sprite without art: an empty group, which draws nothing.
      m3gw::GroupData empty;
      // Carries the user id of the missing sprite, so the index entry still has its node.
      empty.userId = uint32_t(kSpriteUserIdBase + id);
      root.children.push_back(doc.add(empty));
    }
  }
  // Added last, because it holds references to nodes that must already be in the document.
  doc.add(root, "sprites");
  return true;
}

// Writes index, meshes and textures in that order and stops at the first failure, so files written
// before it stay in place. The folder must already exist, as nothing here creates it.
bool writeAtlasFiles(const Atlas& atlas, const std::string& folder, std::string& error) {
  auto writeBytes = [&](const std::string& name, const std::string& bytes) {
    const std::string path = folder + "/" + name, tmp = path + ".tmp";
    {
      // The stream closes at the end of this block, before the rename, so the data has left its
      // buffer by then.
      std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
      out.write(bytes.data(), std::streamsize(bytes.size()));
      if (!out) {
        error = tmp + ": cannot be written";
        return false;
      }
    }
    // The target is replaced only after the temporary file is written, so a failed write leaves
    // the old index as it was.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
      error = path + ": cannot be replaced";
      return false;
    }
    return true;
  };
  if (!writeBytes("anim2d.bin", assetc::writeAtlas(atlas.index))) return false;
  if (!m3gw::writeDocumentFile(atlas.meshes, folder + "/anim2d.m3g", &error)) return false;
  for (const auto& [number, pixels] : atlas.images)
    if (!m3gw::writeDocumentFile(textureDocument(pixels), folder + "/" + textureFileName(number), &error))
      return false;
  return true;
}

}  // namespace atlasc
