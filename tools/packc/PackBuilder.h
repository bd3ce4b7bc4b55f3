#pragma once
// Content-pack archives: the pack's readable source (pack.json), its "packdata.bin", the
// zip archive the game installs, and a printout of an archive or an installed folder.
//
// pack.json (every field optional unless said):
//   { "sellId": 100 (required), "name": "Garden" (required),
//     "textureA": "tex/a.png", "textureB": "", "scrollPeriod": 0, "personModel1": "",
//     "personModel2": "", "vehicleModel": "", "textureC": "",
//     "actions": [ids], "walls": [ids], "floors": [ids], "categoryCount": 15,
//     "objects": [{"kind", "category", "nameId", "secondId", "flags", "wants", "buyPrice",
//                  "sellValue", "width", "depth", "model", "usePoints": [[x, y]],
//                  "actions": [ids]}],
//     "items": [{"nameId", "iconId", "categories", "buyPrice", "sellPrice", "maxCount"}],
//     "categories": {"<0-14>": [{"id", "value", "files": [names]}]},
//     "texts": {"<lang>": ["text 0", ...]},      -> <lang>.lproj/strings_dlc.bin
//     "tag": {"width", "height", "color": "#RRGGBB"} -> tag.png
//     "files": [{"name": "models/sofa.m3g", "m3g": "sofa.json"}  (written by m3gwriter)
//               {"name": "models/sofa.m3g", "object": {"boxes": [...]}}  (zibgen's object boxes)
//               {"name": "models/p.m3g", "person": {"meshId", "torso": [{"id", "shape"}], ...}}
//                                        (zibgen's person model: the pack's own part meshes)
//               {"name": "tex/a.png", "png": {"width", "height", "color"}}
//               {"name": "x.bin", "source": "x.bin"}] }        (copied from the pack folder)
// File names are relative to the pack folder ("" for none).
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace packc {

constexpr int kVersion = 7;
constexpr int kCategories = 15;

struct ArchiveEntry {
  std::string name;
  std::string bytes;
  // Unix mode for the entry's attributes (0: none, as a plain archiver writes).
  uint32_t unixMode = 0;
  bool stored = false;  // stored instead of deflated
};

// The pack data of a pack.json; false with the reason for a missing or bad field.
bool encodePackData(const nlohmann::json& pack, std::string& out, std::string& error);
// Every file of the pack: packdata.bin, the texts, tag.png and the listed files (source
// files are read below sourceDir).
bool buildPackFiles(const nlohmann::json& pack, const std::filesystem::path& sourceDir,
                    std::vector<ArchiveEntry>& out, std::string& error);
// A zip archive of the entries, in order (any names, for the tests' hostile archives).
bool writeArchive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
                  std::string& error);
// The entries written as files below folder (an unpacked pack).
bool writeFolder(const std::filesystem::path& folder, const std::vector<ArchiveEntry>& entries,
                 std::string& error);
// A PNG of one colour.
std::string solidPng(int width, int height, uint32_t rgb);

// Prints pack data (fields, tables, option walks); false when it does not parse.
bool dumpPackData(const std::string& bytes, std::string& out, std::string& error);
// Prints an archive (its entries, then its pack data) or an installed folder (its files,
// then its pack data), or a registry file "dlcdata.bin".
bool dumpPath(const std::filesystem::path& path, std::string& out, std::string& error);

}  // namespace packc
