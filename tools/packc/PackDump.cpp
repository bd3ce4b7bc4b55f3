// Printing pack data, archives, installed folders and registries.
#include <unzip.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>

#include "packc/PackBuilder.h"

namespace packc {
namespace {

// Reads the big-endian values that Bytes writes, from a string it only references. bad is never
// cleared once set, so a run of reads can be checked once at the end.
struct Reader {
  const std::string& b;
  size_t at = 0;
  bool bad = false;
  int64_t take(int n) {
    // A short read skips to the end and gives 0, so integer reads after it fail as well.
    if (at + static_cast<size_t>(n) > b.size()) {
      bad = true;
      at = b.size();
      return 0;
    }
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | static_cast<uint8_t>(b[at++]);
    // Shifting up and back spreads the sign: FF FE is 0xFFFE, and 48 bits up and down make it -2.
    // n must be 1 to 8.
    int shift = 64 - 8 * n;
    return static_cast<int64_t>(v << shift) >> shift;  // signed
  }
  std::string str() {
    int64_t n = take(1);
    // A length byte above 127 arrives negative and is rejected before the cast to size_t could
    // turn it into a huge number.
    if (n < 0 || at + static_cast<size_t>(n) > b.size()) {
      bad = true;
      return {};
    }
    std::string s = b.substr(at, static_cast<size_t>(n));
    at += static_cast<size_t>(n);
    return s;
  }
};

std::string quoted(const std::string& s) { return s.empty() ? "(none)" : "\"" + s + "\""; }

bool readFile(const std::filesystem::path& p, std::string& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace

bool dumpPackData(const std::string& bytes, std::string& out, std::string& error) {
  Reader r{bytes};
  std::ostringstream o;
  int64_t version = r.take(4);
  // Checked before anything else, since the later reads assume this version's layout.
  if (r.bad || version != kVersion) {
    error = "pack data version " + std::to_string(version) + " (expected 7)";
    return false;
  }
  o << "version " << version << "\n";
  o << "sellId " << r.take(4) << "\n";
  o << "name " << quoted(r.str()) << "\n";
  o << "textureA " << quoted(r.str()) << "\n";
  o << "textureB " << quoted(r.str()) << "\n";
  o << "scrollPeriod " << r.take(4) << "\n";
  o << "personModel1 " << quoted(r.str()) << "\n";
  o << "personModel2 " << quoted(r.str()) << "\n";
  o << "vehicleModel " << quoted(r.str()) << "\n";
  o << "textureC " << quoted(r.str()) << "\n";
  // Turns a negative or unreadable count into 0 so that the loops using it do not run, and leaves
  // the reader bad so that the dump fails at the end.
  auto counted = [&](int width) {
    int64_t n = r.take(width);
    if (n < 0) r.bad = true;
    return r.bad ? 0 : n;
  };
  int64_t n = counted(1);
  o << "actions " << n << ":";
  for (int64_t i = 0; i < n && !r.bad; ++i) o << " " << r.take(2);
  o << "\n";
  n = counted(2);
  o << "objects " << n << "\n";
  for (int64_t k = 0; k < n && !r.bad; ++k) {
    o << "  object " << k << ": kind " << r.take(1);
    o << " category " << r.take(1);
    o << " name " << r.take(2);
    o << " second " << r.take(2);
    // take sign-extends, so the mask keeps a value with its top bit set to eight hex digits.
    // std::hex stays in force on the stream until std::dec resets it.
    o << " flags 0x" << std::hex << (r.take(4) & 0xFFFFFFFF) << std::dec;
    o << " wants " << r.take(2);
    o << " buy " << r.take(2);
    o << " sell " << r.take(2);
    o << " size " << (r.take(1) & 0xFF);
    o << "x" << (r.take(1) & 0xFF);
    o << " model " << quoted(r.str());
    int64_t u = counted(1);
    o << " use";
    for (int64_t i = 0; i < u && !r.bad; ++i) {
      o << " (" << r.take(1);
      o << "," << r.take(1) << ")";
    }
    int64_t a = counted(1);
    o << " actions";
    for (int64_t i = 0; i < a && !r.bad; ++i) o << " " << r.take(2);
    o << "\n";
  }
  n = counted(1);
  o << "items " << n << "\n";
  for (int64_t k = 0; k < n && !r.bad; ++k) {
    o << "  item " << k << ": name " << r.take(2);
    o << " icon " << r.take(2);
    o << " categories 0x" << std::hex << (r.take(4) & 0xFFFFFFFF) << std::dec;
    o << " buy " << r.take(2);
    o << " sell " << r.take(2);
    o << " max " << r.take(1) << "\n";
  }
  for (const char* what : {"walls", "floors"}) {
    n = counted(1);
    o << what << " " << n << ":";
    for (int64_t i = 0; i < n && !r.bad; ++i) o << " " << r.take(2);
    o << "\n";
  }
  o << "categoryCount " << r.take(1) << "\n";
  // The option walk: categories 0, 1 and 8 offer the files of their option 0.
  for (int c = 0; c < kCategories && !r.bad; ++c) {
    int64_t m = counted(1);
    int64_t offered = 0;
    // The option lines are held back because the heading printed before them needs the offered
    // total, known only after the walk.
    std::ostringstream opts;
    for (int64_t k = 0; k < m && !r.bad; ++k) {
      opts << "    option " << k << ": id " << r.take(4);
      opts << " value " << r.take(4) << " files";
      int64_t f = counted(1);
      // Categories 0, 1 and 8 add the file count of option 0 and nothing for later options; the
      // others add 1 per option. Two options with 3 and 2 files give 3 in category 0 but 2 in
      // category 2.
      if (c == 0 || c == 1 || c == 8 ? k == 0 : true) offered += (c == 0 || c == 1 || c == 8) ? f : 1;
      for (int64_t i = 0; i < f && !r.bad; ++i) opts << " " << quoted(r.str());
      opts << "\n";
    }
    o << "  category " << c << ": " << m << " options, " << offered << " offered\n" << opts.str();
  }
  if (r.bad) {
    error = "pack data ends early or holds a negative count";
    return false;
  }
  // Surplus bytes are reported, not treated as an error.
  if (r.at != bytes.size()) o << "trailing bytes " << (bytes.size() - r.at) << "\n";
  out = o.str();
  return true;
}

bool dumpPath(const std::filesystem::path& path, std::string& out, std::string& error) {
  std::error_code ec;
  std::ostringstream o;
  std::string packdata;
  if (std::filesystem::is_directory(path, ec)) {
    std::vector<std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
      if (it->is_regular_file())
        files.push_back(std::filesystem::relative(it->path(), path).generic_string());
    // Directory iteration order is unspecified; sorting makes the printout repeatable.
    std::sort(files.begin(), files.end());
    o << "folder " << path.string() << "\n";
    for (const std::string& f : files)
      o << "  " << f << " " << std::filesystem::file_size(path / f, ec) << "\n";
    // Names are relative to path, so only files at its top level match. A folder with a registry
    // and no pack data beside it is printed as a registry.
    if (std::find(files.begin(), files.end(), "dlcdata.bin") != files.end() &&
        std::find(files.begin(), files.end(), "packdata.bin") == files.end()) {
      out = o.str();
      // dumpPath assigns its result rather than appending, so a separate string keeps the file
      // listing from being lost.
      std::string sub;
      if (!dumpPath(path / "dlcdata.bin", sub, error)) return false;
      out += sub;
      return true;
    }
    if (!readFile(path / "packdata.bin", packdata)) {
      error = "no packdata.bin in " + path.string();
      return false;
    }
  } else if (path.filename() == "dlcdata.bin") {
    std::string b;
    if (!readFile(path, b)) {
      error = "cannot read " + path.string();
      return false;
    }
    Reader r{b};
    // A count, then that many four-byte values. Damage is marked in the printed line and still
    // returns true, unlike damage in pack data.
    int64_t n = r.take(4);
    o << "registry " << n << ":";
    for (int64_t i = 0; i < n && !r.bad; ++i) o << " " << r.take(4);
    o << (r.bad || n < 0 ? " (damaged)" : "") << "\n";
    out = o.str();
    return true;
  } else {
    unzFile zip = unzOpen64(path.c_str());
    if (!zip) {
      error = "not an archive: " + path.string();
      return false;
    }
    o << "archive " << path.string() << "\n";
    for (int step = unzGoToFirstFile(zip); step == UNZ_OK; step = unzGoToNextFile(zip)) {
      unz_file_info64 info{};
      char name[1024] = {};
      if (unzGetCurrentFileInfo64(zip, &info, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK) break;
      o << "  " << name << " " << info.uncompressed_size << "\n";
      if (std::string(name) == "packdata.bin" && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[8192];
        int r;
        // The read gives 0 at the end of the entry and a negative value on error; either ends the
        // loop.
        while ((r = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
          packdata.append(buf, static_cast<size_t>(r));
        unzCloseCurrentFile(zip);
      }
    }
    unzClose(zip);
    // Covers both an archive without the entry and one whose entry is empty.
    if (packdata.empty()) {
      error = "no packdata.bin in " + path.string();
      return false;
    }
  }
  std::string fields;
  if (!dumpPackData(packdata, fields, error)) return false;
  out = o.str() + fields;
  return true;
}

}  // namespace packc
