// korvatext --keys KEYS.txt --sources DIR --bundle BUNDLE
//
// Writes the overlay's text tables into BUNDLE/res: for each DIR/<code>.json (an object of
// key name to text) the property list of that language ("en" -> "English Text.plist").
// A key name outside KEYS.txt (one name a line), a language without a table file name,
// or a text that is not a string is refused: nothing is written and the exit code is 1.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "host/foundation/FileIO.h"
#include "host/foundation/PropertyList.h"

namespace {

// Maps a language code to its table's file name without the extension. The map is built on the
// first call and returned by reference, so the iterator from find and the one from end() in main
// belong to the same object and may be compared.
const std::map<std::string, std::string>& tableNames() {
  static const std::map<std::string, std::string> names = {{"zh", "Chinese Simplified Text"},
                                                           {"en", "English Text"},
                                                           {"fr", "French Text"},
                                                           {"de", "German Text"},
                                                           {"it", "Italian Text"},
                                                           {"ja", "Japanese Text"},
                                                           {"ko", "Korean Text"},
                                                           {"es", "Spanish Text"},
                                                           {"nl", "Dutch Text"},
                                                           {"ru", "Russian Text"},
                                                           {"pt", "Portuguese Brazilian Text"}};
  return names;
}

int usage() {
  std::fprintf(stderr, "usage: korvatext --keys KEYS.txt --sources DIR --bundle BUNDLE\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string keysPath, sources, bundle;
  // Arguments are taken as flag and value pairs, hence the step of 2. A repeated flag keeps its
  // last value, and an unknown one ends in the usage text with exit code 2.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--keys")
      keysPath = argv[i + 1];
    else if (flag == "--sources")
      sources = argv[i + 1];
    else if (flag == "--bundle")
      bundle = argv[i + 1];
    else
      return usage();
  }
  if (keysPath.empty() || sources.empty() || bundle.empty()) return usage();

  std::set<std::string> keys;
  {
    std::ifstream in(keysPath);
    if (!in) {
      std::fprintf(stderr, "korvatext: cannot read %s\n", keysPath.c_str());
      return 1;
    }
    // Blank lines are skipped so that the empty string does not become an allowed key; duplicate
    // lines collapse in the set.
    for (std::string line; std::getline(in, line);)
      if (!line.empty()) keys.insert(line);
  }

  // Holds the checked tables by file name. Writing starts only after the loop below has accepted
  // every source, which is why a refused key or text leaves the bundle untouched.
  std::map<std::string, nlohmann::json> tables;
  namespace fs = std::filesystem;
  for (const auto& entry : fs::directory_iterator(sources)) {
    if (entry.path().extension() != ".json") continue;
    const std::string code = entry.path().stem().string();
    auto name = tableNames().find(code);
    if (name == tableNames().end()) {
      std::fprintf(stderr, "korvatext: %s: no text table for the language \"%s\"\n", entry.path().c_str(),
                   code.c_str());
      return 1;
    }
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    // The false argument turns off exceptions: malformed text yields a discarded value, which is
    // not an object, so the next check refuses bad syntax and a wrong top-level type alike.
    const auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) {
      std::fprintf(stderr, "korvatext: %s: not a JSON object\n", entry.path().c_str());
      return 1;
    }
    for (const auto& [key, value] : doc.items()) {
      if (!keys.count(key)) {
        std::fprintf(stderr, "korvatext: %s: \"%s\" is not a key name of the text table\n",
                     entry.path().c_str(), key.c_str());
        return 1;
      }
      if (!value.is_string()) {
        std::fprintf(stderr, "korvatext: %s: the text of \"%s\" is not a string\n", entry.path().c_str(),
                     key.c_str());
        return 1;
      }
    }
    // For en.json the code is "en" and the table is stored as "English Text", later written to
    // BUNDLE/res/English Text.plist.
    tables[name->second] = doc;
  }

  for (const auto& [name, table] : tables) {
    const std::string path = (fs::path(bundle) / "res" / (name + ".plist")).string();
    if (!host::writeFileReplacing(path, host::writePropertyList(table))) {
      std::fprintf(stderr, "korvatext: cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
