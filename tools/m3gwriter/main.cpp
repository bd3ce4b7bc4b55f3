// m3gwriter: writes M3G files from JSON descriptions and shows what a file holds.
//
//   m3gwriter DESCRIPTION.json OUTPUT.m3g   write a file
//   m3gwriter --dump FILE.m3g              sections, then the objects as a JSON description
//   m3gwriter --check FILE.m3g             exit status 0 when the file reads cleanly
//   m3gwriter --samples FOLDER             the built-in sample documents, as .m3g and .json
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "m3gwriter/M3GJson.h"
#include "m3gwriter/M3GReader.h"
#include "m3gwriter/M3GSamples.h"
#include "m3gwriter/M3GWriter.h"

namespace {

// Turns the command line into one of four jobs and returns the exit status: 0 on success, 1 when a
// file cannot be read, decoded or written, 2 for a wrong argument count. Inspection loads the
// whole file into memory, runs the layout and document decoders over the same bytes and prints to
// stdout. Writing goes from JSON text, or a built-in sample, through a Document to
// writeDocumentFile. The m3gw calls that can fail return false and leave their message in an error
// string, which goes to stderr.
bool readWhole(const char* path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

int usage() {
  std::fprintf(stderr,
               "usage: m3gwriter DESCRIPTION.json OUTPUT.m3g\n"
               "       m3gwriter --dump FILE.m3g\n"
               "       m3gwriter --check FILE.m3g\n"
               "       m3gwriter --samples FOLDER\n");
  return 2;
}

// Serves both --dump and --check: quiet returns after decoding, so a check passes exactly when a
// dump would start printing.
int dump(const char* path, bool quiet) {
  std::vector<uint8_t> bytes;
  if (!readWhole(path, bytes)) {
    std::fprintf(stderr, "m3gwriter: cannot read %s\n", path);
    return 1;
  }
  std::string error;
  m3gw::FileLayout layout;
  m3gw::Document doc;
  // The second decoder runs only if the first succeeds, so error holds the message of the one that
  // failed.
  if (!m3gw::readLayout(bytes.data(), bytes.size(), layout, &error) ||
      !m3gw::decodeDocument(bytes.data(), bytes.size(), doc, &error)) {
    std::fprintf(stderr, "m3gwriter: %s: %s\n", path, error.c_str());
    return 1;
  }
  if (quiet) return 0;
  for (size_t s = 0; s < layout.sections.size(); ++s) {
    const auto& sec = layout.sections[s];
    std::printf("section %zu at %zu: compression %u, length %u, uncompressed %u, %zu objects, checksum %08x\n", s,
                sec.offset, sec.compression, sec.totalLength, sec.uncompressedLength, sec.objectCount, sec.checksum);
  }
  for (const auto& o : layout.objects)
    std::printf("  index %u: %s (type %u), %zu bytes\n", o.fileIndex, m3gw::typeName(o.type), o.type, o.data.size());
  // The JSON follows the listing on the same stream, so the listing must be cut off before the
  // output can be used as a description.
  std::printf("%s\n", m3gw::documentToJson(doc).dump(2).c_str());
  return 0;
}

int samples(const std::string& folder) {
  struct Sample {
    const char* name;
    m3gw::Document doc;
  };
  m3gw::Document plain = m3gw::sampleSceneDocument();
  // Only this copy is changed; the first sample keeps the compression its builder chose.
  for (auto& section : plain.sections) section.compression = 0;
  const Sample all[] = {{"sample_scene", m3gw::sampleSceneDocument()},
                        {"sample_scene_plain", plain},
                        {"skinned_small", m3gw::skinnedModelDocument(200, 3)}};
  for (const Sample& s : all) {
    std::string error;
    const std::string base = folder + "/" + s.name;
    if (!m3gw::writeDocumentFile(s.doc, base + ".m3g", &error)) {
      std::fprintf(stderr, "m3gwriter: %s: %s\n", s.name, error.c_str());
      return 1;
    }
    std::ofstream json(base + ".json");
    json << m3gw::documentToJson(s.doc).dump(2) << "\n";
    // Tested after the insertion, so a file that could not be opened ends up here too.
    if (!json) {
      std::fprintf(stderr, "m3gwriter: cannot write %s.json\n", base.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is the program name, so 3 means exactly two arguments.
  if (argc != 3) return usage();
  if (std::strcmp(argv[1], "--dump") == 0) return dump(argv[2], false);
  if (std::strcmp(argv[1], "--check") == 0) return dump(argv[2], true);
  if (std::strcmp(argv[1], "--samples") == 0) return samples(argv[2]);
  std::ifstream in(argv[1]);
  if (!in) {
    std::fprintf(stderr, "m3gwriter: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  m3gw::Document doc;
  // Nothing is written unless the description parses.
  if (!m3gw::documentFromJsonText(text, doc, &error) || !m3gw::writeDocumentFile(doc, argv[2], &error)) {
    std::fprintf(stderr, "m3gwriter: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
