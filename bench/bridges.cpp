// The menu's per-frame reads of the store bridge (badge, banner and tickers) once their
// replies are in, against the same values read straight from where they are kept.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "App/ServiceRecords.h"
#include "bridges/MTXStoreManager.h"
#include "host/foundation/Directories.h"
#include "runtime/Image.h"
#include "runtime/String.h"

namespace {

class PlainImage : public midp::Image {
 public:
  PlainImage() : Image(false) {}
  void getRGB(const midp::array<int32_t>&, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
  void getRGBRaw(int32_t*, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override {}
};

nlohmann::json ticker(const char* message, const char* url, int id) {
  Ticker t;
  t.m_iTickerId = id;
  t.m_Message = message;
  t.m_URL = url;
  return t.encode();
}

// The bridge configured in a scratch home with a badge count, a banner and two tickers
// received, as the menu finds it a few seconds after start-up.
MTXStoreManager& storeWithReplies() {
  static MTXStoreManager* store = [] {
    const auto home = std::filesystem::temp_directory_path() / "zibs-bench-bridges";
    std::filesystem::create_directories(home / "res");
    host::setDirectoryRoots({home.string(), home.string()});
    midp::Image::Platform platform;
    platform.createImageFromResource = [](midp::String*) -> midp::Image* { return new PlainImage(); };
    midp::Image::installPlatform(platform);
    MTXStoreManager& s = *MTXStoreManager::getInstance();
    s.resetForTesting();
    s.setConfiguration(77, 88, 1001, "1.3.156");
    s.getBadgeCount();
    MTXStoreManager::onSdkEvent(32, 1, "3");
    Banner banner;
    banner.m_iBannerId = 9;
    banner.m_URL = "http://127.0.0.1/b";
    MTXStoreManager::onSdkEvent(22, 2, banner.encode());
    MTXStoreManager::onSdkEvent(
        26, 3, nlohmann::json::array({ticker("One", "http://127.0.0.1/1", 1), ticker("Two", "http://127.0.0.1/2", 2)}));
    s.getBadgeCount();  // the badge picture is made on the first call after its count
    return &s;
  }();
  return *store;
}

// One menu frame's reads through the bridge.
void BM_MenuGettersThroughTheBridge(benchmark::State& state) {
  MTXStoreManager& store = storeWithReplies();
  int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(store.getBadgeCount());
    benchmark::DoNotOptimize(store.getBannerImage());
    benchmark::DoNotOptimize(store.getBannerURL());
    benchmark::DoNotOptimize(store.getBannerId());
    const int32_t index = frame++ % store.getTickerCount();
    benchmark::DoNotOptimize(store.getTickerMessage(index));
    benchmark::DoNotOptimize(store.getTickerURL(index));
    benchmark::DoNotOptimize(store.getTickerId(index));
  }
}
BENCHMARK(BM_MenuGettersThroughTheBridge);

// The same seven values read from plain fields: the floor the bridge is compared with.
void BM_MenuValuesReadDirectly(benchmark::State& state) {
  struct Kept {
    midp::ReferenceCountedPointer<midp::Image> badge{new PlainImage()};
    midp::ReferenceCountedPointer<midp::Image> banner;
    midp::ReferenceCountedPointer<midp::String> bannerUrl{midp::String::fromUtf8("http://127.0.0.1/b")};
    int32_t bannerId = 9;
    std::vector<midp::ReferenceCountedPointer<midp::String>> messages{midp::String::fromUtf8("One"),
                                                                      midp::String::fromUtf8("Two")};
    std::vector<midp::ReferenceCountedPointer<midp::String>> urls{midp::String::fromUtf8("http://127.0.0.1/1"),
                                                                  midp::String::fromUtf8("http://127.0.0.1/2")};
    std::vector<int32_t> ids{1, 2};
  } kept;
  int32_t frame = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(kept.badge.get());
    benchmark::DoNotOptimize(kept.banner.get());
    benchmark::DoNotOptimize(kept.bannerUrl.get());
    benchmark::DoNotOptimize(kept.bannerId);
    const size_t index = static_cast<size_t>(frame++) % kept.ids.size();
    benchmark::DoNotOptimize(kept.messages[index].get());
    benchmark::DoNotOptimize(kept.urls[index].get());
    benchmark::DoNotOptimize(kept.ids[index]);
  }
}
BENCHMARK(BM_MenuValuesReadDirectly);

}  // namespace
