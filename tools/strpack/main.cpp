// strpack: compiles the readable string sources into the strings files of the bundle.
//   strpack --sources <content/strings> --bundle <bundle dir> [--merge <texts.json>]...
//       writes <bundle>/res/<lang>.lproj/<stem>.bin for every <lang>/<stem>.json, with
//       generated texts (the game data's) merged into their pack
//   strpack --dump <strings file>
//       prints the header and every text with its index
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "strpack/StringPack.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: strpack --sources DIR --bundle DIR [--merge FILE]...\n"
               "       strpack --dump FILE\n");
  return 2;
}

int dump(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "strpack: cannot open %s\n", path.c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string header, error;
  std::vector<std::string> texts;
  bool ok = strpack::decode(ss.str(), header, texts, error);
  std::cout << "header: " << header << "\n";
  for (size_t i = 0; i < texts.size(); ++i) std::cout << i << ": " << texts[i] << "\n";
  if (!ok) {
    std::fprintf(stderr, "strpack: %s: %s\n", path.c_str(), error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string sources, bundle, dumpFile;
  std::vector<std::string> merges;
  if (argc % 2 == 0) return usage();  // a flag without its value
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--sources")
      sources = argv[i + 1];
    else if (flag == "--bundle")
      bundle = argv[i + 1];
    else if (flag == "--dump")
      dumpFile = argv[i + 1];
    else if (flag == "--merge")
      merges.push_back(argv[i + 1]);
    else
      return usage();
  }
  if (!dumpFile.empty()) return dump(dumpFile);
  if (sources.empty() || bundle.empty()) return usage();
  std::vector<strpack::Language> languages;
  std::string error;
  bool ok = strpack::loadSources(sources, languages, error) && strpack::checkLanguagesAgree(languages, error);
  for (size_t i = 0; ok && i < merges.size(); ++i) {
    std::ifstream in(merges[i], std::ios::binary);
    if (!in) {
      error = "cannot read " + merges[i];
      ok = false;
      break;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    ok = strpack::mergeTexts(ss.str(), languages, error);
  }
  if (!ok || !strpack::writeBundle(languages, bundle, error)) {
    std::fprintf(stderr, "strpack: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
