#pragma once
// A new game on the sample bundle for the person-model tests: the bundle's game data and
// models, a temporary home (pack files go to its Documents, which shadow the bundle), the
// engine's world services with one content pack's looks that a test can point anywhere,
// and a model manager reading through a loader that counts the model files it opens.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "game/assets/ModelManager.h"
#include "game/assets/ResourceLoader.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "m3g/Group.h"
#include "m3g/SkinnedMesh.h"
#include "m3g/VertexBuffer.h"
#include "m3gwriter/M3GWriter.h"
#include "platform/engine/AppEngine.h"
#include "platform/engine/AppWorldServices.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"
#include "support/TestSupport.h"

#ifndef ZIBS_SAMPLE_BUNDLE
#define ZIBS_SAMPLE_BUNDLE "bundle"
#endif
#ifndef ZIBS_GAMEDATA_FILE
#define ZIBS_GAMEDATA_FILE "zibsdata.bin"
#endif

namespace samplezib {

using midp::ReferenceCountedPointer;

// Pack 5's options: one model file for both genders; option k of any category names
// node nameIds[k] (none when the list is shorter).
class PackLooks : public AppWorldServices {
 public:
  std::string modelPath;
  std::vector<int32_t> nameIds;
  int32_t getPackOptionNameId(int32_t sellId, int32_t /*category*/, int32_t index) override {
    return sellId == 5 && index >= 0 && index < static_cast<int32_t>(nameIds.size()) ? nameIds[index] : -1;
  }
  int32_t getPackOptionValue(int32_t, int32_t, int32_t) override { return 0; }
  midp::String* getPackModelPath(int32_t sellId, bool) override {
    return sellId == 5 && !modelPath.empty() ? new midp::String(modelPath.c_str()) : nullptr;
  }
  midp::String* getPackVariantFile(int32_t, int32_t, int32_t, int32_t) override { return nullptr; }
};
inline constexpr int32_t kPackOption = 5 << 8;  // pack 5, option 0

inline std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class SampleZibTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(std::string(ZIBS_SAMPLE_BUNDLE) + "/res/zib_male.m3g"))
        << "the sample bundle is built before the tests";
    previous_ = host::directoryRoots();
    host::setDirectoryRoots({ZIBS_SAMPLE_BUNDLE, (home_ / "home").string()});
    std::filesystem::create_directories(documents());
    const std::vector<uint8_t> bytes = fileBytes(ZIBS_GAMEDATA_FILE);
    ASSERT_FALSE(bytes.empty());
    world.setServices(&looks);
    ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
        new midp::ByteArrayInputStream(bytes.data(), static_cast<int32_t>(bytes.size()))));
    state = std::make_unique<ZibState>(&app, &world, in.get());
    ASSERT_TRUE(state->isLoaded()) << state->getLoadError();
    manager.setGameSources(state.get(), &world);
    manager.setResourceLoader(&loader);
  }
  void TearDown() override {
    manager.releaseResources();
    host::setDirectoryRoots(previous_);
  }

  std::filesystem::path documents() const { return home_ / "home" / "Documents"; }
  void writeDocument(const std::string& name, const m3gw::Document& doc) {
    std::string error;
    ASSERT_TRUE(m3gw::writeDocumentFile(doc, (documents() / name).string(), &error)) << error;
  }
  // The player's look: slot values as (slot, value) pairs on top of a new game's zeros.
  void setLook(std::initializer_list<std::pair<int32_t, int32_t>> values) {
    for (int32_t s = 0; s < 13; ++s) state->setPlayerAppearanceValue(s, 0);
    for (const auto& [slot, value] : values) state->setPlayerAppearanceValue(slot, value);
  }
  ReferenceCountedPointer<midp::SkinnedMesh> assemble(bool unclothed = false) {
    ReferenceCountedPointer<midp::SkinnedMesh> mesh(manager.getZibModel(0, false, unclothed));
    if (mesh) mesh->release();
    return mesh;
  }

  testsupport::TempDir home_;
  host::DirectoryRoots previous_;
  AppEngine app;
  ZibWorld world{&app};
  PackLooks looks;
  std::unique_ptr<ZibState> state;
  midp::ResourceLoader loader;
  midp::ModelManager manager;
};

// The lowest and highest y of a merged mesh's vertices first..last (model units).
inline std::pair<float, float> heightRange(midp::SkinnedMesh* mesh, int32_t first, int32_t last) {
  float sb[4];
  midp::VertexArray* positions = mesh->getVertexBuffer()->getPositionsRaw(sb);
  std::vector<float> xyz(static_cast<size_t>(positions->getVertexCount()) * 3);
  positions->getFloats(0, positions->getVertexCount(), xyz.data());
  float lo = 1e9f, hi = -1e9f;
  for (int32_t v = first; v <= last; ++v) {
    lo = std::min(lo, xyz[static_cast<size_t>(v) * 3 + 1] * sb[0] + sb[2]);
    hi = std::max(hi, xyz[static_cast<size_t>(v) * 3 + 1] * sb[0] + sb[2]);
  }
  return {lo, hi};
}

}  // namespace samplezib
