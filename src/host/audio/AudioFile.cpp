/*
 * Decodes sound files through libsndfile into packed linear PCM and hands it out by byte offset or
 * by packet. Opening from a path or from memory ends in openWith, which rejects unusable layouts
 * and fixes the output format that later reads convert to. Both public read calls take the mutex
 * and go through readFramesLocked, because they share one decoder handle and its current position.
 * Offsets and sizes refer to the decoded data, not to the bytes stored in the file.
 */
#include "host/audio/AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "host/foundation/Log.h"

namespace host {
// The bytes of a file opened from memory, read through libsndfile's virtual I/O.
struct AudioFileMemory {
  // libsndfile receives a pointer to this object as user data, so it must stay at the same address
  // until the handle is closed.
  std::vector<uint8_t> bytes;
  int64_t pos = 0;
};

namespace {

constexpr int kAudioFileMaxChannels = 8;
constexpr int kAudioFileMaxRate = 384000;
// At most 2^40 bytes of decoded data: keeps every count and offset far from overflow.
constexpr uint64_t kAudioFileMaxBytes = 1ull << 40;
// Bounds the temporary buffers, whatever length a caller asks for.
constexpr int64_t kAudioFileChunkFrames = 4096;

sf_count_t audioMemLength(void* user) {
  return static_cast<sf_count_t>(static_cast<AudioFileMemory*>(user)->bytes.size());
}
sf_count_t audioMemSeek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<AudioFileMemory*>(user);
  const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
  sf_count_t base = whence == SEEK_CUR ? m->pos : whence == SEEK_END ? size : 0;
  sf_count_t target = base + offset;
  // The end itself is a valid target, where reads then give 0. A refused seek leaves the position
  // unchanged.
  if (target < 0 || target > size) return -1;
  m->pos = target;
  return m->pos;
}
sf_count_t audioMemRead(void* ptr, sf_count_t count, void* user) {
  auto* m = static_cast<AudioFileMemory*>(user);
  const sf_count_t size = static_cast<sf_count_t>(m->bytes.size());
  if (count <= 0 || m->pos >= size) return 0;
  const sf_count_t n = std::min(count, size - m->pos);
  std::memcpy(ptr, m->bytes.data() + m->pos, static_cast<size_t>(n));
  m->pos += n;
  return n;
}
// Files are opened for reading only, so this just fills the write slot of the callback table.
sf_count_t audioMemWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t audioMemTell(void* user) { return static_cast<AudioFileMemory*>(user)->pos; }

// Maps the container part of a libsndfile format to the file type constant; 0 means not supported,
// and openWith refuses the file.
uint32_t audioFileTypeFor(int major) {
  switch (major) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
      return kAudioFileWAVEType;
    case SF_FORMAT_CAF:
      return kAudioFileCAFType;
    case SF_FORMAT_AIFF:
      return kAudioFileAIFFType;
    case SF_FORMAT_FLAC:
      return kAudioFileFLACType;
    case SF_FORMAT_OGG:
      return kAudioFileOggType;
    default:
      return 0;
  }
}

// The library plays what a cut file still holds and notes the shortfall only in its
// parse log ("data : N (should be M)"): that line becomes the file's one warning.
void warnIfCutShort(SNDFILE* file, const std::string& name) {
  // Zero-filled, so the string searches below find an end even when the log is empty.
  char log[4096] = {};
  sf_command(file, SFC_GET_LOG_INFO, log, sizeof log);
  const char* mark = std::strstr(log, "(should be");
  if (!mark) return;
  const char* begin = mark;
  while (begin > log && begin[-1] != '\n') --begin;
  const char* end = std::strchr(mark, '\n');
  std::string line(begin, end ? end : mark + std::strlen(mark));
  // Drops the indentation and asterisks before the text: "  data : 100 (should be 200)" is logged
  // from "data" on.
  line.erase(0, line.find_first_not_of(" \t*"));
  ZLOG_WARN("audio: %s is cut short or damaged: %s", name.c_str(), line.c_str());
}

}  // namespace

struct AudioFile::Source {
  SNDFILE* file = nullptr;
  SF_INFO info{};
  std::unique_ptr<AudioFileMemory> memory;
  // The body runs before the members are destroyed, so the handle is closed while the memory it
  // reads from still exists.
  ~Source() {
    if (file) sf_close(file);
  }
};

AudioFile::~AudioFile() = default;

std::unique_ptr<AudioFile> AudioFile::open(const std::string& path) {
  auto source = std::make_unique<Source>();
  source->file = sf_open(path.c_str(), SFM_READ, &source->info);
  if (!source->file) {
    // With no handle to ask, a null argument gives the library's error for the failed open.
    ZLOG_WARN("audio: cannot open %s: %s", path.c_str(), sf_strerror(nullptr));
    return nullptr;
  }
  return openWith(std::move(source), path);
}

std::unique_ptr<AudioFile> AudioFile::openMemory(std::vector<uint8_t> bytes) {
  auto source = std::make_unique<Source>();
  source->memory = std::make_unique<AudioFileMemory>();
  source->memory->bytes = std::move(bytes);
  static SF_VIRTUAL_IO io = {audioMemLength, audioMemSeek, audioMemRead, audioMemWrite, audioMemTell};
  source->file = sf_open_virtual(&io, SFM_READ, &source->info, source->memory.get());
  if (!source->file) {
    ZLOG_WARN("audio: cannot open audio data in memory: %s", sf_strerror(nullptr));
    return nullptr;
  }
  return openWith(std::move(source), "(memory)");
}

// Takes over the opened source; on each refusal the source is destroyed, which also closes its
// handle.
std::unique_ptr<AudioFile> AudioFile::openWith(std::unique_ptr<Source> source, const std::string& name) {
  const SF_INFO& info = source->info;
  const uint32_t type = audioFileTypeFor(info.format & SF_FORMAT_TYPEMASK);
  if (type == 0) {
    ZLOG_WARN("audio: %s is not a supported audio file (format 0x%x)", name.c_str(), info.format);
    return nullptr;
  }
  if (info.channels < 1 || info.channels > kAudioFileMaxChannels || info.samplerate < 1 ||
      info.samplerate > kAudioFileMaxRate || info.frames < 0) {
    ZLOG_WARN("audio: %s has an unusable layout (%d channels, %d Hz)", name.c_str(), info.channels,
              info.samplerate);
    return nullptr;
  }
  std::unique_ptr<AudioFile> out(new AudioFile());
  AudioStreamBasicDescription& f = out->format_;
  f.mSampleRate = info.samplerate;
  f.mFormatID = kAudioFormatLinearPCM;
  f.mFramesPerPacket = 1;
  f.mChannelsPerFrame = static_cast<uint32_t>(info.channels);
  switch (info.format & SF_FORMAT_SUBMASK) {
    case SF_FORMAT_PCM_U8:
    case SF_FORMAT_PCM_S8:
      f.mBitsPerChannel = 8;
      // 8-bit samples are unsigned in WAV output and signed for the other containers, whichever of
      // the two encodings the file uses.
      out->unsigned8_ = type == kAudioFileWAVEType;
      break;
    case SF_FORMAT_PCM_24:
      f.mBitsPerChannel = 24;
      break;
    case SF_FORMAT_PCM_32:
      f.mBitsPerChannel = 32;
      break;
    case SF_FORMAT_FLOAT:
    case SF_FORMAT_DOUBLE:
      // Doubles are delivered as 32-bit floats too, since reading goes through sf_readf_float.
      f.mBitsPerChannel = 32;
      out->floatSamples_ = true;
      break;
    default:  // 16-bit PCM and every compressed encoding
      f.mBitsPerChannel = 16;
      break;
  }
  f.mFormatFlags = kAudioFormatFlagIsPacked | (out->floatSamples_ ? kAudioFormatFlagIsFloat
                                               : out->unsigned8_  ? 0u
                                                                  : kAudioFormatFlagIsSignedInteger);
  // One packet is one frame, so both sizes are equal: 16-bit stereo gives 2 * 2 = 4 bytes. The
  // checks above keep this above zero, so it can serve as a divisor.
  f.mBytesPerFrame = f.mChannelsPerFrame * (f.mBitsPerChannel / 8);
  f.mBytesPerPacket = f.mBytesPerFrame;
  // Dividing the limit avoids a product that could overflow; with 4-byte frames at most 2^38
  // frames pass.
  if (static_cast<uint64_t>(info.frames) > kAudioFileMaxBytes / f.mBytesPerFrame) {
    ZLOG_WARN("audio: %s announces too much data", name.c_str());
    return nullptr;
  }
  warnIfCutShort(source->file, name);
  out->fileFormat_ = type;
  out->frames_ = static_cast<uint64_t>(info.frames);
  out->source_ = std::move(source);
  return out;
}

// Decodes up to the given number of frames into out, which must have room for all of them; the
// caller holds the mutex. Returns the frames delivered, possibly fewer than asked, 0 at or past
// the end, and -1 for a negative start or a failed seek.
int64_t AudioFile::readFramesLocked(int64_t frame, int64_t frames, uint8_t* out) {
  if (frame < 0) return -1;
  if (frames <= 0 || static_cast<uint64_t>(frame) >= frames_) return 0;
  frames = std::min<int64_t>(frames, static_cast<int64_t>(frames_) - frame);
  SNDFILE* sf = source_->file;
  // Reads that follow on from the last one skip the seek.
  if (position_ != frame) {
    if (sf_seek(sf, frame, SEEK_SET) != frame) {
      // No valid frame equals -1, so the next read has to seek again instead of relying on an
      // unknown decoder position.
      position_ = -1;
      return -1;
    }
    position_ = frame;
  }
  const int channels = static_cast<int>(format_.mChannelsPerFrame);
  const uint32_t bytesPerSample = format_.mBitsPerChannel / 8;
  std::vector<int32_t> ints;
  std::vector<float> floats;
  int64_t done = 0;
  while (done < frames) {
    // For example, 10000 frames are read as 4096, 4096 and 1808.
    const int64_t want = std::min(kAudioFileChunkFrames, frames - done);
    sf_count_t got;
    if (floatSamples_) {
      floats.resize(static_cast<size_t>(want * channels));
      got = sf_readf_float(sf, floats.data(), want);
    } else {
      ints.resize(static_cast<size_t>(want * channels));
      // The library scales integer samples to the full 32 bits, so a 16-bit 0x1234 arrives as
      // 0x12340000 and the shifts below keep the top bits.
      got = sf_readf_int(sf, ints.data(), want);
    }
    if (got <= 0) break;
    position_ += got;
    uint8_t* dst = out + static_cast<size_t>(done) * format_.mBytesPerFrame;
    const size_t samples = static_cast<size_t>(got) * static_cast<size_t>(channels);
    if (floatSamples_) {
      std::memcpy(dst, floats.data(), samples * sizeof(float));
    } else {
      for (size_t i = 0; i < samples; ++i) {
        const int32_t s = ints[i];  // full-scale 32-bit
        uint8_t* d = dst + i * bytesPerSample;
        switch (bytesPerSample) {
          case 1:
            // The shift gives -128 to 127; adding 128 moves silence from 0 to the unsigned
            // midpoint 128.
            d[0] = unsigned8_ ? static_cast<uint8_t>((s >> 24) + 128) : static_cast<uint8_t>(s >> 24);
            break;
          case 2: {
            const int16_t v = static_cast<int16_t>(s >> 16);
            std::memcpy(d, &v, 2);
            break;
          }
          case 3: {
            // The three bytes go out lowest first: 0x12345600 becomes 56 34 12.
            const uint32_t v = static_cast<uint32_t>(s) >> 8;
            d[0] = static_cast<uint8_t>(v);
            d[1] = static_cast<uint8_t>(v >> 8);
            d[2] = static_cast<uint8_t>(v >> 16);
            break;
          }
          default:
            std::memcpy(d, &s, 4);
            break;
        }
      }
    }
    done += got;
    if (got < want) break;  // the data ended before the header said it would
  }
  return done;
}

// Serves any byte range by decoding the whole frames that cover it and copying out the wanted
// part. Returns the bytes copied, which may be fewer than asked near the end, or -1 for bad
// arguments or a failure before anything was copied.
int64_t AudioFile::readBytes(int64_t offset, uint32_t count, void* out) {
  if (offset < 0 || (count > 0 && !out)) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  const uint64_t total = audioDataByteCount();
  if (static_cast<uint64_t>(offset) >= total || count == 0) return 0;
  const uint64_t wanted = std::min<uint64_t>(count, total - static_cast<uint64_t>(offset));
  const uint32_t bpf = format_.mBytesPerFrame;
  auto* dst = static_cast<uint8_t*>(out);
  uint64_t copied = 0;
  std::vector<uint8_t> chunk;
  while (copied < wanted) {
    const uint64_t at = static_cast<uint64_t>(offset) + copied;
    const int64_t frame = static_cast<int64_t>(at / bpf);
    // Only the first round can start inside a frame; each later round begins on a frame boundary.
    const uint64_t skip = at % bpf;
    const uint64_t remaining = wanted - copied;
    // Rounds up to cover a partial last frame. With 4-byte frames, offset 6 and count 5 give frame
    // 1, skip 2 and (2 + 5 + 3) / 4 = 2 frames; of the 6 bytes after the skip, 5 are copied.
    const int64_t frames =
        std::min<int64_t>(kAudioFileChunkFrames, static_cast<int64_t>((skip + remaining + bpf - 1) / bpf));
    chunk.resize(static_cast<size_t>(frames) * bpf);
    const int64_t got = readFramesLocked(frame, frames, chunk.data());
    // Bytes already copied are reported as a short read, not lost to the error.
    if (got < 0) return copied > 0 ? static_cast<int64_t>(copied) : -1;
    if (got == 0) break;
    const uint64_t available = static_cast<uint64_t>(got) * bpf - skip;
    const uint64_t n = std::min(available, remaining);
    std::memcpy(dst + copied, chunk.data() + skip, static_cast<size_t>(n));
    copied += n;
    if (got < frames) break;
  }
  return static_cast<int64_t>(copied);
}

// A packet is a single frame here, so packet numbers go straight to readFramesLocked as frame
// numbers. descriptions, when given, needs room for every packet returned.
int64_t AudioFile::readPackets(int64_t startPacket, uint32_t count, void* out, uint32_t* bytesRead,
                               AudioStreamPacketDescription* descriptions) {
  // Set first, so that errors and reads past the end report 0 bytes.
  if (bytesRead) *bytesRead = 0;
  if (startPacket < 0 || (count > 0 && !out)) return -1;
  std::lock_guard<std::mutex> lock(mutex_);
  // Keeps the byte total within 32 bits for bytesRead: with 4-byte packets one call delivers at
  // most 1073741823.
  count = std::min<uint32_t>(count, UINT32_MAX / format_.mBytesPerPacket);
  const int64_t got = readFramesLocked(startPacket, count, static_cast<uint8_t*>(out));
  if (got <= 0) return got;
  if (bytesRead) *bytesRead = static_cast<uint32_t>(got * format_.mBytesPerPacket);
  if (descriptions) {
    for (int64_t i = 0; i < got; ++i) {
      descriptions[i].mStartOffset = i * format_.mBytesPerPacket;
      // Zero because each packet holds the same number of frames, as the format already states.
      descriptions[i].mVariableFramesInPacket = 0;
      descriptions[i].mDataByteSize = format_.mBytesPerPacket;
    }
  }
  return got;
}

}  // namespace host
