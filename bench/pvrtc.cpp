// The person-texture encoder and compositor. PVRTC: encoding a 256 x 256 picture with all
// its levels, for each picture of the sample set, with the PSNR of level 0 as the software
// decoder shows it beside that of a naive bounding-box encoder ("psnr_db", "naive_db",
// "gain_db"). Compositor: a person's four part textures (skin with a clothing layer,
// 128 x 128) cold (compositing and compressing, cache empty) and warm (every part a cache
// hit), per person.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/assets/PvrtcCompressor.h"
#include "game/assets/ZibTextureCompositor.h"
#include "host/foundation/Directories.h"
#include "host/gl/TextureDecode.h"
#include "m3g/Image2D.h"
#include "render/ImageIPhone.h"
#include "runtime/String.h"
#include "texgen/TexGen.h"

namespace {

// The sample picture is made before the loop, so only encode is timed. Each pass overwrites bytes,
// and the quality figures come from the last encoding, worked out after timing has ended.
void BM_PvrtcEncode(benchmark::State& state, const std::string& name) {
  const texgen::Picture pic = texgen::sample(name, 256);
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    bytes = midp::PvrtcCompressor::encode(pic.argb.data(), pic.side, pic.side);
    benchmark::DoNotOptimize(bytes.data());
  }
  std::vector<uint8_t> rgba, naive;
  // Level 0 starts 52 bytes into the encoder's output, while the naive encoder's bytes are passed
  // from their start. At 4 bits a pixel, level 0 takes 256 * 256 / 2 = 32768 bytes; the smaller
  // levels are not decoded.
  host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, bytes.data() + 52, 256 * 256 / 2, 256, 256, rgba);
  const auto naiveBytes = texgen::naiveLevel0(pic);
  host::gl::decodeCompressedTexture(host::gl::kPVRTC_RGBA_4, naiveBytes.data(), naiveBytes.size(), 256, 256, naive);
  const double q = texgen::psnr(pic, rgba), qn = texgen::psnr(pic, naive);
  state.counters["psnr_db"] = q;
  state.counters["naive_db"] = qn;
  // Positive when the encoder beats the naive one: 36 dB against 33 dB gives 3.
  state.counters["gain_db"] = q - qn;
}

// Owns a temporary folder with a bundle of skin and layer pictures and a home for the cache; the
// destructor deletes it all.
struct CompositorBench {
  std::filesystem::path dir;
  CompositorBench() {
    // The process id keeps simultaneous runs apart; clearing the folder first drops what an
    // earlier process with the same id left.
    dir = std::filesystem::temp_directory_path() / ("zibs-bench-tc-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir / "bundle" / "res");
    std::filesystem::create_directories(dir / "home" / "Caches");
    midp::ImageIPhone::installPlatform();
    for (int part = 0; part < 4; ++part) {
      texgen::writePng(texgen::skin(1, part, 128), (dir / "bundle" / "res" / ("skin" + std::to_string(part) + ".png")).string());
      texgen::writePng(texgen::layer(part, 0x3366AA, part, 128),
                       (dir / "bundle" / "res" / ("layer" + std::to_string(part) + ".png")).string());
    }
  }
  ~CompositorBench() { std::filesystem::remove_all(dir); }
  void person(midp::ZibTextureCompositor& c, int index) {
    for (int part = 0; part < 4; ++part) {
      // Each part has its own pair of slots: part 0 asks with 2 and 3, part 3 with 8 and 9.
      midp::ReferenceCountedPointer<midp::Texture2D> t(
          c.getTexture(index, 2 + 2 * part, midp::String::fromUtf8("skin" + std::to_string(part) + ".png"),
                       3 + 2 * part, midp::String::fromUtf8("layer" + std::to_string(part) + ".png"), true));
      t->release();
    }
  }
};

void BM_CompositorPerson(benchmark::State& state) {
  const bool warm = state.range(0) != 0;
  CompositorBench bench;
  // The new roots point into bench's folder, so bench is built first, and the old roots are put
  // back before its destructor deletes that folder.
  const auto previous = host::directoryRoots();
  host::setDirectoryRoots({(bench.dir / "bundle").string(), (bench.dir / "home").string()});
  int index = 1;
  for (auto _ : state) {
    state.PauseTiming();
    // A cold pass must not find textures an earlier iteration left on disk, so the cache folder
    // goes before the compositor is built.
    if (!warm) std::filesystem::remove_all(bench.dir / "home" / "Caches" / "tc");
    midp::ZibTextureCompositor c((bench.dir / "home" / "Caches").string(), 8);
    // The compositor is new in each iteration, so an untimed pass with the same index fills it
    // first.
    if (warm) bench.person(c, index);
    state.ResumeTiming();
    bench.person(c, index);
  }
  host::setDirectoryRoots(previous);
  state.SetLabel(warm ? "warm (cache hits)" : "cold (composite + compress)");
}

}  // namespace

// The second argument becomes part of the benchmark's name and must be an identifier, hence
// skin_noise beside the sample's own name "skin-noise".
BENCHMARK_CAPTURE(BM_PvrtcEncode, gradient, std::string("gradient"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrtcEncode, radial, std::string("radial"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrtcEncode, skin_noise, std::string("skin-noise"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrtcEncode, checkerboard, std::string("checkerboard"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrtcEncode, alpha_edges, std::string("alpha-edges"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PvrtcEncode, skin_layer, std::string("skin-layer"))->Unit(benchmark::kMillisecond);
// Arg 0 runs cold, arg 1 warm.
BENCHMARK(BM_CompositorPerson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
