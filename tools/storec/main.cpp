// storec SOURCE_DIR BUNDLE_DIR
//
// Reads SOURCE_DIR/store.json: {"landscape": {plist keys}, "portrait": {plist keys}} whose
// "ErrorMessagesFile", "StringsFile", "ImageNamesFile" and "HelpTextFile" name files
// relative to the bundle root; each named file's source is SOURCE_DIR/<its base name>
// (UTF-8 JSON). Writes BUNDLE_DIR/storeconfig.plist, storeconfig_port.plist and every
// table as UTF-16 (little-endian, with a byte-order mark). Refuses a table without "en" or
// "fr", a French table without a key of the English one, an error table without the
// store's own codes, and a help file without "en" or "fr".
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "host/foundation/FileIO.h"
#include "host/foundation/PropertyList.h"
#include "storec/Catalogue.h"
#include "storec/OverlayImages.h"
#include "storec/StoreImages.h"

namespace {

// The 1 becomes the exit code, so a check can end the run with "return fail(...)"; wrong usage
// exits with 2 instead.
int fail(const std::string& what) {
  std::fprintf(stderr, "storec: %s\n", what.c_str());
  return 1;
}

// Decodes one UTF-8 character at a time and writes it as little-endian 16-bit units behind the
// mark FF FE. A continuation byte where a character should start, or a character cut off at the
// end, sets ok to false and gives an empty result, so callers have to test ok before they write
// anything.
std::string toUtf16(const std::string& utf8, bool* ok) {
  std::string out = "\xFF\xFE";
  *ok = true;
  for (size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // The lead byte tells how many bytes follow: 0xE2 gives 2. The mask on cp then drops the
    // length bits, 0x3F >> 2 leaving 0x0F, and each following byte adds six bits: E2 82 AC runs
    // through 0x2 and 0x82 to 0x20AC, stored as AC 20.
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (c >= 0x80 && c < 0xC0) return *ok = false, "";
    // The character's last byte sits at i + extra, so that index must lie inside the string before
    // the loop below reads it.
    if (extra && i + extra >= utf8.size()) return *ok = false, "";
    uint32_t cp = extra ? c & (0x3F >> extra) : c;
    for (int k = 1; k <= extra; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += 1 + extra;
    auto put = [&](uint32_t u) {
      out += static_cast<char>(u & 0xFF);
      out += static_cast<char>((u >> 8) & 0xFF);
    };
    // Code points above 0xFFFF do not fit one unit and go out as a surrogate pair: for 0x1F600 the
    // rest is 0xF600, whose upper bits 0x3D give 0xD83D and whose lower ten bits 0x200 give
    // 0xDE00.
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

// The member's language entries must hold an "en" table.
bool hasEnglishTable(const nlohmann::json& root, const char* member) {
  // The expected shape is a list of language entries, where the value under "en" is itself a list
  // with the table as its first item. A failed parse gives a value that is no object and so ends
  // here as false.
  if (!root.is_object() || !root.contains(member) || !root[member].is_array()) return false;
  for (const auto& entry : root[member])
    if (entry.is_object() && entry.contains("en") && entry["en"].is_array() && !entry["en"].empty() &&
        entry["en"][0].is_object())
      return true;
  return false;
}

// The first key of the member's "en" table that its "fr" table lacks ("fr" itself when there
// is no French table); empty when every English key has a French entry.
std::string missingFrenchKey(const nlohmann::json& root, const char* member) {
  // Call this after hasEnglishTable has returned true for the same member: english is dereferenced
  // below without a test, and that check guarantees it gets set. With several tables for a
  // language, the first one counts.
  const nlohmann::json *english = nullptr, *french = nullptr;
  for (const auto& entry : root[member])
    for (const auto& [code, tables] : entry.items()) {
      if (!tables.is_array() || tables.empty() || !tables[0].is_object()) continue;
      if (code == "en" && !english) english = &tables[0];
      if (code == "fr" && !french) french = &tables[0];
    }
  if (!french) return "\"fr\"";
  for (const auto& [key, value] : english->items())
    if (!french->contains(key)) return key;
  return "";
}

// The gallery's configuration lists, its UTF-16 text file and its static pages from
// SOURCE_DIR/gallery.json: {"iphone": {plist}, "ipad": {plist}, "strings": {"en": {...},
// "fr": {...}}}. Every language must hold every key the gallery reads; each language's
// "StaticPage" is copied from SOURCE_DIR under its own name.
int writeGallery(const std::filesystem::path& source, const std::filesystem::path& bundle) {
  const auto text = host::readWholeFile((source / "gallery.json").string());
  // With exceptions turned off, malformed JSON becomes a discarded value, which is no object, and
  // an unreadable file becomes null. Both therefore end in the same message as a missing member.
  const nlohmann::json config = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
  if (!config.is_object() || !config.contains("iphone") || !config.contains("ipad") || !config.contains("strings"))
    return fail("gallery.json needs \"iphone\", \"ipad\" and \"strings\"");
  const char* keys[] = {"StaticPage", "AlertMsgStr", "ServerErrMsg", "AlertButStr", "MoreStr", "GamesStr",
                        "CatYouStr", "CatNewStr", "CatHotstr", "CatAllStr", "CatSoonStr", "BackPadImg",
                        "BackPadHiImg"};
  nlohmann::json entries = nlohmann::json::array();
  for (const auto& [language, table] : config["strings"].items()) {
    for (const char* key : keys)
      if (!table.contains(key) || !table[key].is_string()) return fail("gallery texts \"" + language + "\" lack " + key);
    // Wraps the table in a one-item list, the same shape that hasEnglishTable accepts for the
    // store's tables.
    entries.push_back({{language, nlohmann::json::array({table})}});
  }
  if (!config["strings"].contains("en")) return fail("gallery texts have no \"en\"");
  std::string stringsFile;
  for (const char* device : {"iphone", "ipad"}) {
    const nlohmann::json& plist = config[device];
    if (!plist.contains("StringsFile") || !plist["StringsFile"].is_string()) return fail(std::string(device) + " lacks StringsFile");
    stringsFile = plist["StringsFile"].get<std::string>();
    if (!host::writePropertyListFile((bundle / (std::string("vxgconfig_") + device + ".plist")).string(), plist))
      return fail(std::string("cannot write vxgconfig_") + device + ".plist");
  }
  // Slot 0 is the text file, generated below; the others are static pages to copy, which is why
  // the copying loop starts at 1. All names are checked before the text file or a page is written,
  // since they are joined to the bundle path.
  std::vector<std::string> names = {stringsFile};
  for (const auto& [language, table] : config["strings"].items()) names.push_back(table["StaticPage"].get<std::string>());
  for (const std::string& name : names)
    if (name.empty() || std::filesystem::path(name).is_absolute() || name.find("..") != std::string::npos)
      return fail("bad file name " + name);
  bool ok = false;
  const std::string utf16 = toUtf16(nlohmann::json{{"strings", entries}}.dump(1), &ok);
  if (!ok || !host::writeFileReplacing((bundle / stringsFile).string(), utf16)) return fail("cannot write " + stringsFile);
  for (size_t i = 1; i < names.size(); ++i) {
    const auto page = host::readWholeFile((source / names[i]).string());
    if (!page || page->empty()) return fail("cannot read the gallery's static page " + names[i]);
    if (!host::writeFileReplacing((bundle / names[i]).string(), *page)) return fail("cannot write " + names[i]);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // These forms must be tested before the plain one: --images also makes argc 3 and would
  // otherwise be taken for SOURCE_DIR.
  if (argc == 3 && std::string(argv[1]) == "--images") return storec::writeStoreImages(argv[2]);
  if (argc == 3 && std::string(argv[1]) == "--overlay-images") return storec::writeOverlayImages(argv[2]);
  if (argc == 4 && std::string(argv[1]) == "--gallery") return writeGallery(argv[2], argv[3]);
  if (argc == 4 && std::string(argv[1]) == "--catalogue") {
    const auto text = host::readWholeFile(argv[2]);
    if (!text) return fail(std::string("cannot read ") + argv[2]);
    return storec::writeCatalogue(nlohmann::json::parse(*text, nullptr, false), argv[3]);
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: storec SOURCE_DIR BUNDLE_DIR          the store's configuration files\n"
                 "       storec --catalogue CATALOGUE.json OUT_DIR  the sample catalogue the fake services serve\n"
                 "       storec --images RES_DIR                    the store screens' bundle pictures\n"
                 "       storec --overlay-images RES_DIR            the social overlay's bundle pictures\n"
                 "       storec --gallery SOURCE_DIR BUNDLE_DIR     the more-games gallery's files\n");
    return 2;
  }
  const std::filesystem::path source = argv[1], bundle = argv[2];
  const auto text = host::readWholeFile((source / "store.json").string());
  if (!text) return fail("cannot read " + (source / "store.json").string());
  const nlohmann::json config = nlohmann::json::parse(*text, nullptr, false);
  if (!config.is_object() || !config.contains("landscape") || !config.contains("portrait"))
    return fail("store.json needs \"landscape\" and \"portrait\"");
  // A member names the list that holds the language entries; a null member marks the help file,
  // whose languages are keys of the top-level object and whose French text is a plain string.
  const struct {
    const char* key;
    const char* member;
  } files[] = {{"ErrorMessagesFile", "strings"}, {"StringsFile", "strings"}, {"ImageNamesFile", "image_names"},
               {"HelpTextFile", nullptr}};
  for (const char* orientation : {"landscape", "portrait"}) {
    const nlohmann::json& plist = config[orientation];
    for (const auto& f : files) {
      if (!plist.contains(f.key) || !plist[f.key].is_string()) return fail(std::string(orientation) + " lacks " + f.key);
      const std::string name = plist[f.key].get<std::string>();
      const std::filesystem::path relative(name);
      // Refusing absolute names and ".." keeps the output below the bundle folder; a name such as
      // a..b is refused too.
      if (relative.is_absolute() || name.find("..") != std::string::npos) return fail("bad file name " + name);
      // Just the last part of the name selects the source, while the output keeps the folders:
      // res/errors.json is read from SOURCE_DIR/errors.json and written to
      // BUNDLE_DIR/res/errors.json.
      const auto body = host::readWholeFile((source / relative.filename()).string());
      if (!body) return fail("cannot read source of " + name);
      const nlohmann::json table = nlohmann::json::parse(*body, nullptr, false);
      if (f.member ? !hasEnglishTable(table, f.member) : !(table.is_object() && table.contains("en")))
        return fail(name + " has no \"en\" entry");
      if (f.member) {
        if (const std::string missing = missingFrenchKey(table, f.member); !missing.empty())
          return fail(name + " has no French entry for " + missing);
      } else if (!table.contains("fr") || !table["fr"].is_string()) {
        return fail(name + " has no \"fr\" entry");
      }
      if (std::string(f.key) == "ErrorMessagesFile")
        for (const char* code : {"-1111", "-2222", "-3333", "-4444", "-5555", "-6666", "-7777", "-8888", "-9999"}) {
          bool found = false;
          // The code may stand in any of the English entries, not just in the first one, which is
          // what missingFrenchKey compares.
          for (const auto& entry : table["strings"])
            if (entry.contains("en") && entry["en"][0].contains(code)) found = true;
          if (!found) return fail(name + " has no English text for " + code);
        }
      bool ok = false;
      const std::string utf16 = toUtf16(table.dump(1), &ok);
      if (!ok) return fail(name + " is not UTF-8");
      if (!host::writeFileReplacing((bundle / relative).string(), utf16)) return fail("cannot write " + name);
    }
    const std::string out = std::string(orientation) == "landscape" ? "storeconfig.plist" : "storeconfig_port.plist";
    // The plist comes after the orientation's four tables, so a refused table leaves that plist
    // unwritten; tables already written in the same run stay.
    if (!host::writePropertyListFile((bundle / out).string(), plist)) return fail("cannot write " + out);
  }
  return 0;
}
