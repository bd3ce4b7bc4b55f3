// Fuzzes the content-pack readers: a pack's "packdata.bin" (first byte even) and the
// registry "dlcdata.bin" (first byte odd), both from downloaded or stored files. A pack is
// loaded as the game loads it, into a town read from the sample world, so that what it
// hands over (its wall and floor rows) is taken as the build menu then lists it.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "game/assets/DLCHandler.h"
#include "game/world/ZibWorld.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

namespace {

const std::filesystem::path& scratch() {
  static const std::filesystem::path dir = [] {
    std::filesystem::path d = std::filesystem::temp_directory_path() / "fuzz_packdata";
    std::filesystem::create_directories(d / "100");
    return d;
  }();
  static const struct Cleanup {
    ~Cleanup() {
      std::error_code ec;
      std::filesystem::remove_all(dir, ec);
    }
  } cleanup;
  return dir;
}

void writeFile(const std::filesystem::path& p, const uint8_t* data, int32_t length) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), length);
}

// The town of the sample world seed (its first byte chooses the world harness's branch).
void loadTown(ZibWorld& world) {
  static const std::string bytes = [] {
    std::ifstream in(ZIBS_PACK_FUZZ_WORLD, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }();
  if (bytes.size() < 2) __builtin_trap();
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(new midp::ByteArrayInputStream(
      reinterpret_cast<const unsigned char*>(bytes.data()) + 1, static_cast<int32_t>(bytes.size() - 1))));
  if (!world.loadCatalogue(in.get()) || !world.loadHouses(in.get())) __builtin_trap();
}

void pack(const uint8_t* body, int32_t length) {
  writeFile(scratch() / "100" / "packdata.bin", body, length);
  ZibWorld world(nullptr);
  loadTown(world);
  midp::DLCHandler handler(false, scratch().string());
  handler.attach(nullptr, nullptr, &world);
  midp::ReferenceCountedPointer<midp::DLCPack> loaded(handler.loadPack(0, 100));
  if (loaded) {
    // Whatever parsed must be whole: every option's files are there to be walked.
    for (int32_t c = 0; c < midp::DLCPack::kCategoryCount; ++c)
      for (int32_t n = 0; n < loaded->getOptionCount(c); ++n)
        for (auto& f : loaded->getOption(c, n)->files)
          if (f && f->length() == 0) __builtin_trap();
  }
  // The build menu's floor and wall lists: each row's name, read by its pattern.
  for (int32_t i = 0; i < world.getOwnedFloorCount(); ++i) world.getFloorNameId(world.getOwnedFloorAt(i));
  for (int32_t i = 0; i < world.getOwnedWallCount(); ++i) world.getWallNameId(world.getOwnedWallAt(i));
}

void registry(const uint8_t* body, int32_t length) {
  std::filesystem::path dir = scratch() / "registry";
  std::filesystem::create_directories(dir);
  writeFile(dir / "dlcdata.bin", body, length);
  midp::DLCHandler handler(true, dir.string());
  handler.loadInstalledList();
  // A list is read only as far as the file holds it.
  if (handler.getRegisteredSellIds().size() * 4 + 4 > static_cast<size_t>(length) &&
      !handler.getRegisteredSellIds().empty())
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 20)) return 0;
  const int32_t length = static_cast<int32_t>(size - 1);
  if ((data[0] & 1) == 0)
    pack(data + 1, length);
  else
    registry(data + 1, length);
  return 0;
}
