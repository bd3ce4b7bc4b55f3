// storec --catalogue CATALOGUE.json OUT_DIR: the sample store that tools/fakeservices serves.
//
// Writes into OUT_DIR:
//   services.json   the reply bodies by request path (items, categories, thumbs, tickers,
//                   banner), in English; "@SERVER@" stands for the fake services' base URL
//   services_fr.json the same replies in French: each text from its entry's "fr" form
//   packs/<sell id>.zip  each downloadable product's descriptor pack: "item_screenshot.png"
//                   and "pack.json"
//   images/*.png    the drawn pictures (also inlined in the replies as base64)
//   state.json      the simulated payment service's state file for a test home: the paid
//                   products with their prices, their texts (also in French) and the owned
//                   items
#include "storec/Catalogue.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "host/foundation/FileIO.h"
#include "host/foundation/PropertyList.h"
#include "host/gl/FrameSink.h"

namespace storec {
namespace {

using nlohmann::json;

int catalogueFail(const std::string& what) {
  std::fprintf(stderr, "storec: %s\n", what.c_str());
  return 1;
}

uint32_t parseColour(const json& entry) {
  const std::string text = entry.value("colour", std::string("#808080"));
  if (text.size() != 7 || text[0] != '#') return 0x808080;
  return static_cast<uint32_t>(std::strtoul(text.c_str() + 1, nullptr, 16));
}

// A picture of the item: its colour as a background, a lighter frame, and a darker
// block whose place depends on the sell id, so that no two screenshots are alike.
host::gl::FrameImage drawPicture(int width, int height, uint32_t rgb, int seed) {
  host::gl::FrameImage image;
  image.width = width;
  image.height = height;
  image.rgba.resize(static_cast<size_t>(width) * height * 4);
  const int r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const int blockX = (seed * 37) % (width / 2), blockY = (seed * 17) % (height / 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
      const bool frame = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
      const bool block = x >= blockX && x < blockX + width / 3 && y >= blockY && y < blockY + height / 3;
      const int shade = frame ? 80 : block ? -70 : 0;
      auto channel = [&](int c) { return static_cast<uint8_t>(std::clamp(c + shade, 0, 255)); };
      p[0] = channel(r);
      p[1] = channel(g);
      p[2] = channel(b);
      p[3] = 255;
    }
  return image;
}

// Writes the picture and returns its PNG bytes.
std::optional<std::string> writePicture(const std::filesystem::path& path, const host::gl::FrameImage& image) {
  std::filesystem::create_directories(path.parent_path());
  if (!host::gl::writePng(image, path.string())) return std::nullopt;
  return host::readWholeFile(path.string());
}

bool writeZip(const std::filesystem::path& path, const std::vector<std::pair<std::string, std::string>>& entries) {
  std::filesystem::create_directories(path.parent_path());
  const std::string temp = path.string() + ".tmp";
  zipFile zip = zipOpen64(temp.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  bool ok = true;
  for (const auto& [name, bytes] : entries) {
    zip_fileinfo info{};
    ok = ok &&
         zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                               Z_DEFAULT_COMPRESSION, 0) == ZIP_OK &&
         zipWriteInFileInZip(zip, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK &&
         zipCloseFileInZip(zip) == ZIP_OK;
  }
  if (zipClose(zip, nullptr) != ZIP_OK) ok = false;
  std::error_code ec;
  if (ok) std::filesystem::rename(temp, path, ec);
  if (!ok || ec) std::filesystem::remove(temp, ec);
  return ok && !ec;
}

// The French form of an entry's text: its "fr" object's value for the key; nullopt when
// the entry has none.
std::optional<std::string> frenchText(const json& entry, const char* key) {
  if (!entry.contains("fr") || !entry["fr"].is_object() || !entry["fr"].contains(key) ||
      !entry["fr"][key].is_string() || entry["fr"][key].get<std::string>().empty())
    return std::nullopt;
  return entry["fr"][key].get<std::string>();
}

// Puts the French forms of the keys' texts of each catalogue entry into its reply entry,
// in the same order; false (with the entry named on stderr) when one lacks its French form.
bool translateEntries(const json& entries, json& replies, std::initializer_list<const char*> keys, const char* what) {
  for (size_t i = 0; i < entries.size() && i < replies.size(); ++i)
    for (const char* key : keys) {
      if (!entries[i].contains(key)) continue;
      const auto text = frenchText(entries[i], key);
      if (!text) {
        catalogueFail(std::string("the ") + what + " \"" + entries[i].value("title", "") + "\" has no French " + key);
        return false;
      }
      replies[i][key] = *text;
    }
  return true;
}

}  // namespace

int writeCatalogue(const nlohmann::json& catalogue, const std::filesystem::path& out) {
  if (!catalogue.is_object() || !catalogue.contains("products") || !catalogue["products"].is_array() ||
      !catalogue.contains("categories") || !catalogue["categories"].is_array())
    return catalogueFail("the catalogue needs \"products\" and \"categories\" arrays");
  const std::filesystem::path images = out / "images";

  json items = json::array();
  json storeProducts = json::array();
  for (const auto& p : catalogue["products"]) {
    const int sellId = p.value("sellId", 0);
    if (sellId <= 0) return catalogueFail("a product without a positive sellId");
    const std::string id = std::to_string(sellId);
    json item = {{"sellId", sellId},
                 {"title", p.value("title", "")},
                 {"desc", p.value("desc", "")},
                 {"ver", p.value("ver", "1")},
                 {"categories", p.value("categories", "")},
                 {"free", p.value("free", false)},
                 {"consumable", p.value("consumable", false)},
                 {"size", 0}};
    if (p.value("pack", true)) {
      const auto screenshot = writePicture(images / ("item_" + id + ".png"), drawPicture(160, 120, parseColour(p), sellId));
      if (!screenshot) return catalogueFail("cannot draw the screenshot of " + id);
      const json descriptor = {{"sellId", sellId}, {"title", p.value("title", "")}, {"ver", p.value("ver", "1")}};
      const std::filesystem::path pack = out / "packs" / (id + ".zip");
      if (!writeZip(pack, {{"item_screenshot.png", *screenshot}, {"pack.json", descriptor.dump(1)}}))
        return catalogueFail("cannot write " + pack.string());
      item["size"] = static_cast<int64_t>(std::filesystem::file_size(pack));
      item["packUrl"] = "@SERVER@/packs/" + id + ".zip";
    }
    items.push_back(item);
    if (!p.value("free", false))
      storeProducts.push_back({{"identifier", "com.qz.mtx." + id},
                               {"title", p.value("title", "")},
                               {"description", p.value("desc", "")},
                               {"price", p.value("price", 0.0)},
                               {"currencySymbol", p.value("currencySymbol", "$")},
                               {"currencyCode", p.value("currencyCode", "USD")},
                               // The platform gives a French device the French texts.
                               {"localized",
                                {{"fr",
                                  {{"title", frenchText(p, "title").value_or(p.value("title", ""))},
                                   {"description", frenchText(p, "desc").value_or(p.value("desc", ""))}}}}}});
  }

  json categories = json::array();
  for (const auto& c : catalogue["categories"]) {
    const int id = c.value("categoryId", 0);
    const auto on = writePicture(images / ("category_" + std::to_string(id) + "_on.png"),
                                 drawPicture(68, 45, parseColour(c), id));
    const auto off = writePicture(images / ("category_" + std::to_string(id) + "_off.png"),
                                  drawPicture(68, 45, (parseColour(c) >> 1) & 0x7F7F7F, id));
    if (!on || !off) return catalogueFail("cannot draw category " + std::to_string(id));
    categories.push_back({{"categoryId", id},
                          {"title", c.value("title", "")},
                          {"imageOn", host::base64Encode(*on)},
                          {"imageOff", host::base64Encode(*off)}});
  }

  auto banner = [&](const json& b, int width, int height) -> std::optional<json> {
    json entry = b;
    entry.erase("colour");
    entry.erase("fr");
    const int id = b.value("bannerId", 0);
    const auto png = writePicture(images / ("banner_" + std::to_string(id) + ".png"),
                                  drawPicture(width, height, parseColour(b), id));
    if (!png) return std::nullopt;
    entry["image"] = host::base64Encode(*png);
    return entry;
  };
  json thumbs = json::array();
  for (const auto& t : catalogue.value("thumbs", json::array())) {
    auto entry = banner(t, 68, 45);
    if (!entry) return catalogueFail("cannot draw a thumb");
    thumbs.push_back(*entry);
  }
  json tickers = json::array();
  for (json t : catalogue.value("tickers", json::array())) {
    t.erase("fr");
    tickers.push_back(t);
  }
  json bannerReply = {{"resultCode", 0}};
  if (catalogue.contains("banner")) {
    auto entry = banner(catalogue["banner"], 320, 50);
    if (!entry) return catalogueFail("cannot draw the banner");
    bannerReply.update(*entry);
  }

  const json services = {
      {"/product/api/core/getAvailableItems", {{"resultCode", 0}, {"productData", items}}},
      {"/product/api/core/getMTXGameCategories", {{"resultCode", 0}, {"gameCategoryData", categories}}},
      {"/m2u/api/core/getBanners", {{"resultCode", 0}, {"banners", thumbs}}},
      {"/m2u/api/core/getTickers", {{"resultCode", 0}, {"tickers", tickers}}},
      {"/m2u/api/core/getBanner", bannerReply},
  };
  if (!host::writeFileReplacing((out / "services.json").string(), services.dump(1)))
    return catalogueFail("cannot write services.json");
  // The French replies: the same pictures, sizes and addresses with every text in French
  // (the fake services answer a request whose language is French with them).
  json french = services;
  if (!translateEntries(catalogue["products"], french["/product/api/core/getAvailableItems"]["productData"],
                        {"title", "desc"}, "product") ||
      !translateEntries(catalogue["categories"], french["/product/api/core/getMTXGameCategories"]["gameCategoryData"],
                        {"title"}, "category") ||
      !translateEntries(catalogue.value("thumbs", json::array()), french["/m2u/api/core/getBanners"]["banners"],
                        {"title"}, "thumb") ||
      !translateEntries(catalogue.value("tickers", json::array()), french["/m2u/api/core/getTickers"]["tickers"],
                        {"title", "message"}, "ticker"))
    return 1;
  if (catalogue.contains("banner")) {
    json banners = json::array({french["/m2u/api/core/getBanner"]});
    if (!translateEntries(json::array({catalogue["banner"]}), banners, {"title"}, "banner")) return 1;
    french["/m2u/api/core/getBanner"] = banners[0];
  }
  if (!host::writeFileReplacing((out / "services_fr.json").string(), french.dump(1)))
    return catalogueFail("cannot write services_fr.json");
  const json state = {{"canMakePayments", true},
                      {"productsDelay", 0.2},
                      {"products", storeProducts},
                      {"owned", catalogue.value("owned", json::array())},
                      {"transactions", json::array()}};
  if (!host::writeFileReplacing((out / "state.json").string(), state.dump(1)))
    return catalogueFail("cannot write state.json");
  return 0;
}

}  // namespace storec
