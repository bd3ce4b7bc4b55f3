// Resources named by their full path (a content pack's files in the home's Caches or the
// bundle's baked packs) open from there and nowhere else; every resource that cannot be
// found is logged under the one "missing resource" prefix.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/foundation/Directories.h"
#include "platform/Files.h"
#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"
#include "support/TestSupport.h"

namespace resourcepath {

namespace fs = std::filesystem;
using midp::ReferenceCountedPointer;

std::string readResource(const std::string& name) {
  ReferenceCountedPointer<midp::FileInputStreamIPhone> in(midp::OpenResourceStream(midp::String::fromUtf8(name)));
  if (!in) return "<null>";
  std::string out;
  for (int c; (c = in->read()) >= 0;) out += static_cast<char>(c);
  return out;
}

TEST(ResourcePath, FullPathsOpenInsideTheCachesOrTheBundleOnlyAndWhatIsMissingIsLogged) {
  testsupport::TempDir tmp;
  const host::DirectoryRoots previous = host::directoryRoots();
  const fs::path bundle = tmp / "bundle", home = tmp / "home";
  host::setDirectoryRoots({bundle.string(), home.string()});
  auto put = [](const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  };
  const std::string packFile = put(home / "Caches" / "100" / "textures" / "a.png", "pack");
  const std::string bakedFile = put(bundle / "baked_dlc" / "110" / "b.m3g", "baked");
  const std::string outside = put(tmp / "outside.bin", "outside");
  put(home / "Documents" / "secret.bin", "documents");

  const struct {
    std::string name;
    std::string expected;
  } cases[] = {
      {packFile, "pack"},
      {bakedFile, "baked"},
      {outside, "<null>"},
      // Climbing out of the Caches by name is not inside them.
      {(home / "Caches" / "100" / ".." / ".." / ".." / "outside.bin").string(), "<null>"},
      {(home / "Documents" / "secret.bin").string(), "<null>"},
      {"/etc/hostname", "<null>"},
  };
  for (const auto& c : cases) {
    testsupport::LogCapture log;
    EXPECT_EQ(readResource(c.name), c.expected) << c.name;
    EXPECT_EQ(log.contains("missing resource: " + c.name), c.expected == "<null>") << log.joined();
  }
  host::setDirectoryRoots(previous);
}

}  // namespace resourcepath
