// korvadump FILE [--now SECONDS]: prints an identity-cache file; ages are counted to the
// given time (seconds since 1970), else to the current time.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "host/foundation/DateFormat.h"
#include "host/foundation/FileIO.h"
#include "korvadump/KorvaDump.h"

int main(int argc, char** argv) {
  std::string file;
  double now = host::nowSeconds();
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--now" && i + 1 < argc) {
      char* end = nullptr;
      now = std::strtod(argv[++i], &end);
      // strtod leaves end at the first character it did not use, so "12x" is refused instead of
      // being read as 12.
      if (!end || *end) {
        std::fprintf(stderr, "korvadump: --now needs seconds since 1970\n");
        return 2;
      }
    } else if (file.empty() && !a.empty() && a[0] != '-') {
      file = a;
    } else {
      // Reached for an unknown option, a second file name or a "--now" without a value. Clearing
      // the name sends all of these to the usage message below.
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fprintf(stderr, "usage: korvadump FILE [--now SECONDS]\n");
    return 2;
  }
  auto bytes = host::readWholeFile(file);
  if (!bytes) {
    std::fprintf(stderr, "korvadump: cannot read %s\n", file.c_str());
    return 1;
  }
  std::string error;
  auto text = korvadump::dumpKorvaCache(*bytes, now, &error);
  if (!text) {
    std::fprintf(stderr, "korvadump: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  // Written by length, so percent signs in the cache's text are not taken as format codes.
  std::fwrite(text->data(), 1, text->size(), stdout);
  return 0;
}
