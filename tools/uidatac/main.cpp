// uidatac: builds the UI data file "zibsui.bin" from its readable source, and prints a
// built file back as that source.
//   uidatac build SOURCE.json OUT.bin
//   uidatac dump FILE.bin
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

#include "uidatac/UiData.h"

namespace {

int usage() {
  std::fputs("usage: uidatac build SOURCE.json OUT.bin\n       uidatac dump FILE.bin\n", stderr);
  return 2;
}

// An empty file counts as read and gives an empty vector; the JSON parser or decode then refuses
// it.
bool readFile(const std::string& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Writes to a temporary beside the target and renames it over the target, so a failed write leaves
// the old file in place.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed so that a late write error shows in the stream's state; the destructor would close
    // the file without reporting it.
    out.flush();
    if (!out) return false;
  }
  // The stream's block has ended, so the file is closed before it is renamed. The error_code form
  // reports failure without throwing.
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  return !ec;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  const std::string command = argv[1];
  if (command == "build" && argc == 4) {
    std::vector<uint8_t> text;
    if (!readFile(argv[2], text)) {
      std::fprintf(stderr, "uidatac: cannot read %s\n", argv[2]);
      return 1;
    }
    // The last two arguments turn exceptions off, so bad input gives a discarded value, and allow
    // comments in the source.
    nlohmann::json source = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, true);
    if (source.is_discarded()) {
      std::fprintf(stderr, "uidatac: %s: not JSON\n", argv[2]);
      return 1;
    }
    uidata::UiData data;
    std::string error;
    std::vector<uint8_t> bytes;
    // Encoding runs only on a source that passed, and the output is not touched unless both steps
    // succeed.
    if (!uidata::fromJson(source, data, error) || !uidata::encode(data, bytes, error)) {
      std::fprintf(stderr, "uidatac: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    if (!writeFile(argv[3], bytes)) {
      std::fprintf(stderr, "uidatac: cannot write %s\n", argv[3]);
      return 1;
    }
    return 0;
  }
  if (command == "dump" && argc == 3) {
    std::vector<uint8_t> bytes;
    if (!readFile(argv[2], bytes)) {
      std::fprintf(stderr, "uidatac: cannot read %s\n", argv[2]);
      return 1;
    }
    uidata::UiData data;
    std::string error;
    if (!uidata::decode(bytes, data, error)) {
      std::fprintf(stderr, "uidatac: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    std::cout << uidata::toJson(data).dump(2) << "\n";
    return 0;
  }
  // Also reached by a known command with the wrong number of arguments.
  return usage();
}
