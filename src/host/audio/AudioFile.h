#pragma once
// Audio files as the program reads them: the container's code, the data format, the byte
// and packet counts, and reads of bytes and packets. Files are decoded by libsndfile (WAV,
// CAF, AIFF, Ogg/Vorbis, FLAC) and always answer linear PCM, little-endian, one frame per
// packet: 8-bit (unsigned in WAV, as that container stores it), 16, 24 (packed in 3 bytes)
// or 32-bit signed integers, 32-bit floats, and 16-bit for compressed encodings.
//
// Files are outside data: anything that does not open cleanly is refused (null), and reads
// past what the file really holds answer 0 bytes rather than what the header promised.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace host {

constexpr uint32_t fourCC(const char (&s)[5]) {
  return (static_cast<uint32_t>(static_cast<unsigned char>(s[0])) << 24) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[1])) << 16) |
         (static_cast<uint32_t>(static_cast<unsigned char>(s[2])) << 8) |
         static_cast<uint32_t>(static_cast<unsigned char>(s[3]));
}

// File format codes.
constexpr uint32_t kAudioFileWAVEType = fourCC("WAVE");
constexpr uint32_t kAudioFileCAFType = fourCC("caff");
constexpr uint32_t kAudioFileAIFFType = fourCC("AIFF");
constexpr uint32_t kAudioFileFLACType = fourCC("flac");
constexpr uint32_t kAudioFileOggType = fourCC("OggS");

constexpr uint32_t kAudioFormatLinearPCM = fourCC("lpcm");
constexpr uint32_t kAudioFormatFlagIsFloat = 1u << 0;
constexpr uint32_t kAudioFormatFlagIsBigEndian = 1u << 1;
constexpr uint32_t kAudioFormatFlagIsSignedInteger = 1u << 2;
constexpr uint32_t kAudioFormatFlagIsPacked = 1u << 3;

struct AudioStreamBasicDescription {
  double mSampleRate = 0;
  uint32_t mFormatID = 0;
  uint32_t mFormatFlags = 0;
  uint32_t mBytesPerPacket = 0;
  uint32_t mFramesPerPacket = 0;
  uint32_t mBytesPerFrame = 0;
  uint32_t mChannelsPerFrame = 0;
  uint32_t mBitsPerChannel = 0;
  uint32_t mReserved = 0;
};

struct AudioStreamPacketDescription {
  int64_t mStartOffset = 0;
  uint32_t mVariableFramesInPacket = 0;
  uint32_t mDataByteSize = 0;
};

class AudioFile {
 public:
  ~AudioFile();
  AudioFile(const AudioFile&) = delete;
  AudioFile& operator=(const AudioFile&) = delete;

  // Null (with a log line) when the file is missing, unreadable or not a supported audio file.
  static std::unique_ptr<AudioFile> open(const std::string& path);
  static std::unique_ptr<AudioFile> openMemory(std::vector<uint8_t> bytes);

  uint32_t fileFormat() const { return fileFormat_; }
  const AudioStreamBasicDescription& dataFormat() const { return format_; }
  uint64_t audioDataByteCount() const { return frames_ * format_.mBytesPerFrame; }
  uint64_t audioDataPacketCount() const { return frames_; }
  uint32_t packetSizeUpperBound() const { return format_.mBytesPerPacket; }
  double durationSeconds() const { return static_cast<double>(frames_) / format_.mSampleRate; }

  // Reads up to count bytes of audio data from the byte offset into out. Answers the bytes
  // read: fewer at the end of the data, 0 past it; -1 for a negative offset or a failed read.
  int64_t readBytes(int64_t offset, uint32_t count, void* out);
  // Reads up to count packets from startPacket into out (room for count x bytes per packet).
  // Answers the packets read (0 at the end, -1 on error) and their bytes in *bytesRead. The
  // data is of constant packet size, so descriptions, when asked for, are filled one a packet.
  int64_t readPackets(int64_t startPacket, uint32_t count, void* out, uint32_t* bytesRead = nullptr,
                      AudioStreamPacketDescription* descriptions = nullptr);

 private:
  struct Source;
  AudioFile() = default;
  static std::unique_ptr<AudioFile> openWith(std::unique_ptr<Source> source, const std::string& name);
  // Decodes up to frames frames from frame into out in the announced layout; answers frames read.
  int64_t readFramesLocked(int64_t frame, int64_t frames, uint8_t* out);

  std::unique_ptr<Source> source_;
  mutable std::mutex mutex_;
  uint32_t fileFormat_ = 0;
  AudioStreamBasicDescription format_;
  uint64_t frames_ = 0;
  int64_t position_ = 0;  // decoder position in frames
  bool floatSamples_ = false;
  bool unsigned8_ = false;
};

}  // namespace host
