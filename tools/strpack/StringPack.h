#pragma once
// String packs: the strings files the game reads ("strings_hdr.bin", "strings_generic.bin",
// a content pack's "strings_dlc.bin") and their readable sources.
//
// File, big-endian: the 13-byte magic AB 53 74 72 69 6E 67 73 BB 0D 0A 1A 0A; the header
// (unsigned 16-bit byte count, UTF-8 bytes); a signed 32-bit count; count texts in the
// header's form. Text k has index k, and string id (pack << 11) | k.
//
// Source (content/strings/<lang>/<file stem>.json), one file per pack and language:
//   { "pack": 1, "header": "...",
//     "texts": [ { "id": 2054, "key": "MONEY_PATTERN", "text": "\\0 K" }, ... ] }
// Ids must belong to the file's pack and appear once; indexes without a text are written
// as empty texts. In texts, a backslash is followed by a digit 0 to 2 (an argument) or a
// second backslash. Every language lists the same files and the same ids.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace strpack {

constexpr int kIndexBits = 11;
constexpr int kMaxIndex = (1 << kIndexBits) - 1;
extern const unsigned char kMagic[13];

std::string encode(const std::string& header, const std::vector<std::string>& texts);
// False, with the reason, for another magic or data that ends early.
bool decode(const std::string& bytes, std::string& header, std::vector<std::string>& texts,
            std::string& error);

struct PackSource {
  std::string stem;  // the output is stem + ".bin"
  int pack = 0;
  std::string header;
  std::map<int, std::string> texts;  // by index
  std::map<int, std::string> keys;   // by index, where given
  // Generated texts only: an entry's "translations" {"<lang>": text}, by language, then index.
  std::map<std::string, std::map<int, std::string>> translations;
  // The texts in index order, gaps filled with empty texts.
  std::vector<std::string> ordered() const;
};

struct Language {
  std::string code;
  std::vector<PackSource> packs;  // sorted by stem
};

// A text's markers are all valid (see above).
bool checkMarkers(const std::string& text, std::string& error);
bool parseSource(const std::string& json, const std::string& stem, PackSource& out, std::string& error);
// Every <lang>/<stem>.json below dir, languages and stems sorted.
bool loadSources(const std::filesystem::path& dir, std::vector<Language>& out, std::string& error);
// Same files and same ids in every language.
bool checkLanguagesAgree(const std::vector<Language>& languages, std::string& error);
// Adds generated texts ({"pack": P, "texts": [{"id", "key", "text"}]}, such as the game
// data's names) to pack P of every language. An entry may carry "translations"
// ({"fr": "..."}): a language listed there gets that text, the others the given one. A
// language's own entry with the same id and key is its translation and is kept; the same
// id under another key is an error, and so are a pack that no source file holds and a
// translation into a language the sources do not have.
bool mergeTexts(const std::string& json, std::vector<Language>& languages, std::string& error);
// <bundle>/res/<lang>.lproj/<stem>.bin, and the language folder <bundle>/<lang>.lproj that
// makes the language one the bundle offers.
bool writeBundle(const std::vector<Language>& languages, const std::filesystem::path& bundle,
                 std::string& error);

}  // namespace strpack
