// packc: builds a content-pack archive (or an unpacked pack folder) from a pack source
// folder holding pack.json, and prints archives, installed folders and registries.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "packc/PackBuilder.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: packc --pack DIR --out ARCHIVE.zip [NAME=FILE...]\n"
               "                                             build the archive of DIR/pack.json, with\n"
               "                                             extra entries (the store's screenshot)\n"
               "       packc --pack DIR --folder OUT         write the unpacked pack into OUT\n"
               "       packc --registry FILE ID...           write a registry (dlcdata.bin)\n"
               "       packc --raw OUT.zip NAME=FILE...      an archive of any entry names (test fixtures);\n"
               "                                             link:NAME=TEXT makes a symbolic-link entry\n"
               "       packc --dump PATH                     print an archive, pack folder or registry\n");
  return 2;
}

}  // namespace

// Picks a mode from the first argument and the argument count; what matches no mode ends in the
// usage text. The exit code is 0 on success, 1 when reading, building or writing fails and 2 for a
// malformed command line.
int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  if (args.size() == 2 && args[0] == "--dump") {
    std::string out;
    if (!packc::dumpPath(args[1], out, error)) {
      std::fprintf(stderr, "packc: %s\n", error.c_str());
      return 1;
    }
    std::cout << out;
    return 0;
  }
  if (args.size() >= 2 && args[0] == "--raw") {
    std::vector<packc::ArchiveEntry> entries;
    for (size_t i = 2; i < args.size(); ++i) {
      // The split is at the first '=', so a=b=c gives the name "a" and the value "b=c".
      size_t eq = args[i].find('=');
      if (eq == std::string::npos) return usage();
      packc::ArchiveEntry e;
      e.name = args[i].substr(0, eq);
      std::string value = args[i].substr(eq + 1);
      // For a link the value is the target text itself, not a file to read: link:a=../b stores the
      // entry "a" with the bytes "../b". The octal mode is the Unix symbolic-link type plus
      // permissions 777.
      if (e.name.rfind("link:", 0) == 0) {
        e.name = e.name.substr(5);
        e.bytes = value;
        e.unixMode = 0120777;
      } else {
        std::ifstream in(value, std::ios::binary);
        if (!in) {
          std::fprintf(stderr, "packc: cannot read %s\n", value.c_str());
          return 1;
        }
        e.bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      }
      entries.push_back(e);
    }
    if (packc::writeArchive(args[1], entries, error)) return 0;
    std::fprintf(stderr, "packc: %s\n", error.c_str());
    return 1;
  }
  if (args.size() >= 2 && args[0] == "--registry") {
    std::string b;
    // Appends the low 32 bits of v, high byte first. The registry is the ID count followed by the
    // IDs, so the IDs 5 and 258 give 00000002 00000005 00000102 in hex, 12 bytes.
    auto i32 = [&](long v) {
      for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
    };
    i32(static_cast<long>(args.size() - 2));
    for (size_t i = 2; i < args.size(); ++i) i32(std::stol(args[i]));
    std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
    out << b;
    return out ? 0 : 1;
  }
  if (args.size() >= 4 && args[0] == "--pack" && (args[2] == "--out" || args[2] == "--folder")) {
    // Arguments after the fourth are extra entries, which only the archive form takes.
    if (args.size() > 4 && args[2] != "--out") return usage();
    std::filesystem::path dir(args[1]);
    std::ifstream in(dir / "pack.json");
    if (!in) {
      std::fprintf(stderr, "packc: cannot read %s\n", (dir / "pack.json").c_str());
      return 1;
    }
    // With exceptions switched off, bad JSON comes back as a discarded value, which the next test
    // turns into an ordinary error message.
    nlohmann::json pack = nlohmann::json::parse(in, nullptr, false);
    std::vector<packc::ArchiveEntry> files;
    if (pack.is_discarded()) {
      error = "pack.json is not JSON";
    } else if (packc::buildPackFiles(pack, dir, files, error)) {
      // Extra entries go behind those that buildPackFiles listed. An empty name is refused here,
      // while --raw lets it through.
      for (size_t i = 4; i < args.size(); ++i) {
        const size_t eq = args[i].find('=');
        if (eq == std::string::npos || eq == 0) return usage();
        std::ifstream extra(args[i].substr(eq + 1), std::ios::binary);
        if (!extra) {
          std::fprintf(stderr, "packc: cannot read %s\n", args[i].substr(eq + 1).c_str());
          return 1;
        }
        packc::ArchiveEntry e;
        e.name = args[i].substr(0, eq);
        e.bytes.assign((std::istreambuf_iterator<char>(extra)), std::istreambuf_iterator<char>());
        files.push_back(std::move(e));
      }
      std::error_code ec;
      if (args[2] == "--out") {
        // The error code keeps this call from throwing, and its result is not looked at: a bare
        // file name has an empty parent path, and that must not stop the write.
        std::filesystem::create_directories(std::filesystem::path(args[3]).parent_path(), ec);
        if (packc::writeArchive(args[3], files, error)) return 0;
      } else {
        // Deletes the whole OUT tree so that files of an earlier build do not linger. It comes
        // after buildPackFiles has succeeded, so a pack that fails to build leaves the old folder
        // in place.
        std::filesystem::remove_all(args[3], ec);
        if (packc::writeFolder(args[3], files, error)) return 0;
      }
    }
    std::fprintf(stderr, "packc: %s\n", error.c_str());
    return 1;
  }
  return usage();
}
