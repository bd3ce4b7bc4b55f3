// assetc: compiles the asset tables of content/assets into the bundle's "res" folder.
//
//   assetc --sources <content/assets> --out <bundle/res>
//
// soundevents.json -> soundevents.bin; animations2d.json -> animdata.bin, color.bin,
// image.bin; atlas.json (when there is one) -> anim2d.bin; anim3d.json -> anim3d.bin.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "assetc/AssetFormats.h"

namespace {

namespace fs = std::filesystem;

bool readJson(const fs::path& path, nlohmann::json& doc, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = path.string() + ": cannot be read";
    return false;
  }
  doc = nlohmann::json::parse(in, nullptr, false, true);
  if (doc.is_discarded()) {
    error = path.string() + ": not valid JSON";
    return false;
  }
  return true;
}

// Writes a temporary file next to the target and renames it over the target.
bool writeFile(const fs::path& path, const std::string& bytes, std::string& error) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  fs::path tmp = path;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      error = tmp.string() + ": cannot be written";
      return false;
    }
  }
  fs::rename(tmp, path, ec);
  if (ec) {
    error = path.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool compile(const fs::path& sources, const fs::path& out, std::string& error) {
  nlohmann::json doc;
  assetc::SoundEventTable sounds;
  if (!readJson(sources / "soundevents.json", doc, error)) return false;
  if (!assetc::parseSoundEvents(doc, sounds, error)) {
    error = "soundevents.json: " + error;
    return false;
  }
  assetc::VectorAnimations anims;
  if (!readJson(sources / "animations2d.json", doc, error)) return false;
  if (!assetc::parseVectorAnimations(doc, anims, error)) {
    error = "animations2d.json: " + error;
    return false;
  }
  // The UI atlas index is written by atlasc with its meshes; an atlas.json here is the
  // index alone (tests write it that way).
  assetc::SpriteAtlas atlas;
  const bool hasAtlas = fs::exists(sources / "atlas.json");
  if (hasAtlas && !readJson(sources / "atlas.json", doc, error)) return false;
  if (hasAtlas && !assetc::parseAtlas(doc, atlas, error)) {
    error = "atlas.json: " + error;
    return false;
  }
  std::vector<assetc::Animation3D> anims3d;
  if (!readJson(sources / "anim3d.json", doc, error)) return false;
  if (!assetc::parseAnim3D(doc, anims3d, error)) {
    error = "anim3d.json: " + error;
    return false;
  }
  return writeFile(out / "soundevents.bin", assetc::writeSoundEvents(sounds), error) &&
         writeFile(out / "animdata.bin", assetc::writeAnimData(anims), error) &&
         writeFile(out / "color.bin", assetc::writeColors(anims), error) &&
         writeFile(out / "image.bin", assetc::writeImageTable(anims), error) &&
         (!hasAtlas || writeFile(out / "anim2d.bin", assetc::writeAtlas(atlas), error)) &&
         writeFile(out / "anim3d.bin", assetc::writeAnim3D(anims3d), error);
}

}  // namespace

int main(int argc, char** argv) {
  std::string sources;
  std::string out;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--sources") == 0) {
      sources = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      out = argv[i + 1];
    }
  }
  if (sources.empty() || out.empty()) {
    std::fprintf(stderr, "usage: assetc --sources <dir> --out <res dir>\n");
    return 2;
  }
  std::string error;
  if (!compile(sources, out, error)) {
    std::fprintf(stderr, "assetc: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
