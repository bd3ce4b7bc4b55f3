// savedump: prints a settings file or a game slot field by field, with the container's
// checksum verdict and whether the game would accept it.
//   savedump [--settings|--slot] [--data ZIBSDATA] FILE
// The kind comes from the file name ("vroxset", "vroxdat0" to "vroxdat6") unless given.
// With the bundle's game data (--data), a slot's simulation block is printed field by field.
// Exit status: 0 the game accepts the file, 1 it would not, 2 usage or unreadable file.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "savedump/SaveFile.h"
#include "savedump/SimulationBlock.h"

namespace {
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  std::optional<savefile::Kind> kind;
  std::string path, dataPath;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc)
      dataPath = argv[++i];
    else if (a == "--settings")
      kind = savefile::Kind::Settings;
    else if (a == "--slot")
      kind = savefile::Kind::Slot;
    else if (path.empty() && !a.starts_with("--"))
      path = a;
    else
      path.clear(), i = argc;
  }
  if (path.empty()) {
    std::fputs("usage: savedump [--settings|--slot] [--data ZIBSDATA] FILE\n", stderr);
    return 2;
  }
  if (!kind) kind = savefile::kindForName(path);
  if (!kind) {
    std::fprintf(stderr, "savedump: %s: name it --settings or --slot\n", path.c_str());
    return 2;
  }
  std::vector<uint8_t> bytes, gameData;
  if (!readFile(path, bytes)) {
    std::fprintf(stderr, "savedump: cannot read %s\n", path.c_str());
    return 2;
  }
  if (!dataPath.empty() && !readFile(dataPath, gameData)) {
    std::fprintf(stderr, "savedump: cannot read %s\n", dataPath.c_str());
    return 2;
  }
  const savefile::Report report = savefile::inspect(bytes, *kind);
  std::printf("%s: %s\n", path.c_str(), *kind == savefile::Kind::Settings ? "settings" : "game slot");
  for (const std::string& line : report.lines) std::printf("  %s\n", line.c_str());
  bool ok = report.ok;
  if (ok && *kind == savefile::Kind::Slot && !dataPath.empty()) {
    std::printf("simulation block:\n");
    bool read = false;
    for (const std::string& line :
         savefile::describeSimulationBlock(gameData, savefile::readContainer(bytes).payload, read))
      std::printf("  %s\n", line.c_str());
    ok = read;
  }
  return ok ? 0 : 1;
}
