// Audio files: whatever the bytes, opening answers a file or nothing; an open file has a
// sane linear-PCM layout, and reads never answer more than was asked or past the announced
// data, and end.
#include "host/audio/AudioFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "host/foundation/Log.h"

// libsndfile hands Ogg streams to libvorbis, which keeps some codec tables of a damaged
// stream until exit; that is the library's, not ours, and would end every run with a leak
// report. Our own frames stay checked.
extern "C" const char* __lsan_default_suppressions() { return "leak:libvorbis.so\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    host::setLogThreshold(host::LogLevel::Error);
    return true;
  }();
  (void)quiet;
  auto file = host::AudioFile::openMemory(std::vector<uint8_t>(data, data + size));
  if (!file) return 0;
  const auto& f = file->dataFormat();
  if (f.mFormatID != host::kAudioFormatLinearPCM || f.mChannelsPerFrame < 1 || f.mSampleRate <= 0 ||
      f.mBytesPerFrame != f.mChannelsPerFrame * f.mBitsPerChannel / 8 ||
      f.mBytesPerPacket != f.mBytesPerFrame ||
      file->audioDataByteCount() != file->audioDataPacketCount() * f.mBytesPerFrame)
    std::abort();
  // Packets in small steps, at most 1 MiB of decoded data.
  const uint32_t step = 97;
  std::vector<uint8_t> out(step * f.mBytesPerPacket);
  int64_t packet = 0;
  uint64_t decoded = 0;
  while (decoded < (1u << 20)) {
    uint32_t bytes = 0;
    const int64_t n = file->readPackets(packet, step, out.data(), &bytes);
    if (n < 0) break;
    if (n > step || bytes != n * f.mBytesPerPacket) std::abort();
    if (n == 0) break;
    packet += n;
    decoded += bytes;
  }
  if (static_cast<uint64_t>(packet) > file->audioDataPacketCount()) std::abort();
  // Bytes from an offset that splits a frame.
  std::vector<uint8_t> some(301);
  const int64_t got = file->readBytes(1, 301, some.data());
  if (got > 301 || (got > 0 && static_cast<uint64_t>(got) + 1 > file->audioDataByteCount())) std::abort();
  if (file->readBytes(static_cast<int64_t>(file->audioDataByteCount()), 10, some.data()) > 0) std::abort();
  return 0;
}
