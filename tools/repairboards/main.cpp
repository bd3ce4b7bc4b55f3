// repairboards SOURCE.json OUT.bin   writes the boards file
// repairboards --dump FILE.bin       prints it (one line per board)
#include <cstdio>
#include <fstream>
#include <iterator>

#include "repairboards/RepairBoards.h"

// Both forms take exactly two arguments, so the first one decides: "--dump" prints a file,
// anything else is the path of the JSON source.
int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: repairboards SOURCE.json OUT.bin | repairboards --dump FILE.bin\n");
    return 2;
  }
  const std::string first = argv[1];
  std::string error;
  std::vector<repairboards::Board> boards;
  if (first == "--dump") {
    std::ifstream in(argv[2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "repairboards: cannot read %s\n", argv[2]);
      return 1;
    }
    // The parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!repairboards::read(bytes, boards, error)) {
      std::fprintf(stderr, "repairboards: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    std::fputs(repairboards::dump(boards).c_str(), stdout);
    return 0;
  }
  // No open check is needed here: parsing a stream that failed to open throws, and the handler
  // below reports it.
  std::ifstream in(first);
  nlohmann::json source;
  try {
    source = nlohmann::json::parse(in);
  } catch (const nlohmann::json::exception& e) {
    std::fprintf(stderr, "repairboards: %s: %s\n", first.c_str(), e.what());
    return 1;
  }
  std::vector<uint8_t> bytes;
  // write runs only if fromJson succeeded, so error belongs to the step that failed. The output is
  // opened afterwards, and a refused source leaves an existing file untouched.
  if (!repairboards::fromJson(source, boards, error) || !repairboards::write(boards, bytes, error)) {
    std::fprintf(stderr, "repairboards: %s: %s\n", first.c_str(), error.c_str());
    return 1;
  }
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "repairboards: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
