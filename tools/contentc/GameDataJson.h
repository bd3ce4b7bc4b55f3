#pragma once
// Reading the readable sources of the simulation sections (content/game/*.json).
#include <filesystem>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "GameDataModel.h"

namespace contentc {

// Texts of the sources: keys with their English text and the string id given to each
// (pack << 11 | index, in the order the sources list them). They belong to the game's own
// pack 1 ("strings_generic.bin", merged in by strpack), above the indexes that the generic
// string sources use, so that the names show in every language the bundle offers.
struct TextTable {
  static constexpr int kIndexLimit = 2048;  // 11 index bits
  int pack = 1;
  // Above every id that the program names directly (the scenes use up to 3237, index 1189);
  // 806 names today, 858 fit.
  int firstIndex = 1190;
  struct Entry {
    std::string key, text;
    int id = 0;
    std::map<std::string, std::string> translations;  // by language code, besides English
  };
  std::vector<Entry> entries;
  std::map<std::string, int> idByKey;
  // Adds a key (an error when it is listed twice or no index below kIndexLimit is left).
  bool add(const std::string& key, const std::string& text, std::string& error,
           std::map<std::string, std::string> translations = {});
  // Adds a source's "texts" entry: an English string, or {"en": ..., "<lang>": ...} with
  // the name in other languages beside it.
  bool addSource(const std::string& key, const nlohmann::ordered_json& value, std::string& error);
};

// The source files of the simulation sections, in the order they are read.
extern const char* const kGameDataSourceFiles[];

// Reads every source file of dir into data, giving ids to their texts. Returns false
// with a message naming the file on a malformed source.
bool loadGameDataSources(const std::filesystem::path& dir, GameData& data, TextTable& texts,
                         std::string& error);

}  // namespace contentc
