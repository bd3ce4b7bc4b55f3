/*
 * Builds what a content-pack test needs on disk and in memory. A sample pack's JSON goes through
 * packFiles to become archive entries, which writeArchive or putBundleArchive writes to disk, and
 * install passes an archive path to a handler. DLCTest creates the text manager, state and world
 * in SetUp, and userHandler gives a handler raw pointers to them. A test must therefore not use
 * such a handler after TearDown has reset those objects.
 */
#pragma once
// Shared by the content-pack tests: a temporary bundle and home, the sample packs built
// with the pack builder, hostile archives, and a text manager, simulation and town read
// from the sample game data for the packs to hand their content to.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <nlohmann/json.hpp>

#include "TextTestSupport.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/LocalizationManager.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "packc/PackBuilder.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

namespace dlctest {

namespace fs = std::filesystem;
using midp::DLCHandler;
using midp::ReferenceCountedPointer;
using midp::String;

// A file that cannot be opened gives an empty string, not a test failure.
inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A missing or malformed pack.json makes parse throw, which fails the calling test.
inline nlohmann::json samplePack(const std::string& name) {
  std::ifstream in(fs::path(ZIBS_CONTENT_PACKS) / name / "pack.json");
  return nlohmann::json::parse(in);
}

// sourceName picks the folder given to the builder separately from the JSON, so a test can change
// a pack in memory and still build it against garden's folder. A failed build is reported but does
// not stop the test.
inline std::vector<packc::ArchiveEntry> packFiles(const nlohmann::json& pack,
                                                  const std::string& sourceName = "garden") {
  std::vector<packc::ArchiveEntry> files;
  std::string error;
  EXPECT_TRUE(packc::buildPackFiles(pack, fs::path(ZIBS_CONTENT_PACKS) / sourceName, files, error)) << error;
  return files;
}

// Writes the count and then each id as four big-endian bytes: {258} becomes 00 00 00 01 00 00 01
// 02.
inline std::string registryBytes(const std::vector<int32_t>& ids) {
  std::string b;
  auto i32 = [&](int32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((static_cast<uint32_t>(v) >> s) & 0xFF));
  };
  i32(static_cast<int32_t>(ids.size()));
  for (int32_t id : ids) i32(id);
  return b;
}

// Every regular file and link below dir, relative, sorted.
inline std::vector<std::string> treeOf(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  // The error_code overloads keep a missing directory from throwing: the list is simply empty.
  // Each entry the walk visits is added, directories included.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    out.push_back(fs::relative(it->path(), dir).generic_string());
  // Directory iteration order is unspecified, so two trees can be compared only once sorted.
  std::sort(out.begin(), out.end());
  return out;
}

class DLCTest : public texttest::BundleTest {
 protected:
  void SetUp() override {
    BundleTest::SetUp();
    // The packs are written before bundleLocalizations() is called below, so both language folders
    // are there to be found.
    writeBundlePack("en", "strings_hdr.bin", {"English"});
    writeBundlePack("fr", "strings_hdr.bin", {"Francais"});
    writeBundlePack("en", "strings_generic.bin", {"", "generic"});
    writeBundlePack("fr", "strings_generic.bin", {"", "generique"});
    loc_ = std::make_unique<midp::LocalizationManager>(host::bundleLocalizations(), new String("en"));
    text_ = std::make_unique<midp::TextManager>(loc_.get());
    text_->init();
    gameData_ = readBytes(ZIBS_GAMEDATA_FILE);
    ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
        new midp::ByteArrayInputStream(reinterpret_cast<const unsigned char*>(gameData_.data()),
                                       static_cast<int32_t>(gameData_.size()))));
    // State, catalogue and houses are read from one stream, each starting where the one before
    // stopped, so this order must match the data. The && below also fixes catalogue before houses.
    state_ = std::make_unique<ZibState>(&app_, in.get());
    world_ = std::make_unique<ZibWorld>(nullptr);
    ASSERT_TRUE(world_->loadCatalogue(in.get()) && world_->loadHouses(in.get()));
    caches_ = dir_ / "home" / "Caches";
    fs::create_directories(caches_);
  }
  // Resets run in reverse order of creation, because text_ was built on loc_'s raw pointer.
  void TearDown() override {
    world_.reset();
    state_.reset();
    text_.reset();
    loc_.reset();
    BundleTest::TearDown();
  }

  // Each call makes a new handler over the same caches_ folder, so a second one can look at what
  // the first left on disk.
  std::unique_ptr<DLCHandler> userHandler(DLCHandler* fallback = nullptr) {
    auto h = std::make_unique<DLCHandler>(false, caches_.string());
    h->attach(text_.get(), state_.get(), world_.get());
    h->setFallback(fallback);
    return h;
  }
  // The path is returned even when writing failed; the failure is only recorded.
  fs::path writeArchive(const std::string& name, const std::vector<packc::ArchiveEntry>& entries) {
    fs::path p = dir_ / "archives" / name;
    fs::create_directories(p.parent_path());
    std::string error;
    EXPECT_TRUE(packc::writeArchive(p, entries, error)) << error;
    return p;
  }
  fs::path sampleArchive(const std::string& pack) {
    return writeArchive(pack + ".zip", packFiles(samplePack(pack), pack));
  }
  // The bundle's archive of table entry k, built from a sample pack.
  void putBundleArchive(int32_t k, const std::string& pack) {
    // The name comes from the handler's own table, so the helper needs no copy of it.
    fs::path p = bundle() / "res" / DLCHandler::getBundleArchiveName(k);
    fs::create_directories(p.parent_path());
    std::string error;
    // ASSERT_TRUE leaves only this helper, and the calling test carries on.
    ASSERT_TRUE(packc::writeArchive(p, packFiles(samplePack(pack), pack), error)) << error;
  }
  bool install(DLCHandler& h, const fs::path& archive, int32_t sellId) {
    return h.install(String::fromUtf8(archive.string()), sellId);
  }

  std::unique_ptr<midp::LocalizationManager> loc_;
  std::unique_ptr<midp::TextManager> text_;
  // Declared before state_, which keeps a pointer to it, so it is destroyed later.
  AppEngine app_;
  std::string gameData_;
  std::unique_ptr<ZibState> state_;
  std::unique_ptr<ZibWorld> world_;
  fs::path caches_;
};

}  // namespace dlctest
