/*
 * Checks that AudioFile reports the layout, counts and samples of the audio soundgen writes, and
 * that it turns down input it cannot parse. The parameterized cases share one set of fixture
 * files, written once for the suite: each opens its file, reads it as bytes and as packets,
 * decodes the samples with sampleAt and compares them with the tone soundgen computes for that
 * name. Byte reads, packet reads and a second copy opened from memory must agree with one another.
 * The remaining tests write their own temporary files and cover empty, damaged and truncated
 * input.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

#include "host/audio/AudioFile.h"
#include "soundgen/SoundGen.h"
#include "support/TestSupport.h"

namespace {

using host::AudioFile;

// Binary mode keeps the bytes as stored. A file that cannot be opened gives an empty vector,
// because the stream iterator is then at its end from the start.
std::vector<uint8_t> readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Decodes one sample of the announced layout back to -1..1.
double sampleAt(const host::AudioStreamBasicDescription& f, const uint8_t* frame, int channel) {
  // Channels are interleaved within a frame: in 24-bit stereo, channel 1 starts at byte 1 * (24 /
  // 8) = 3.
  const uint8_t* p = frame + channel * (f.mBitsPerChannel / 8);
  if (f.mFormatFlags & host::kAudioFormatFlagIsFloat) {
    float v;
    // Copied rather than read through a cast pointer, since a sample inside a byte buffer need not
    // be aligned.
    std::memcpy(&v, p, 4);
    return v;
  }
  switch (f.mBitsPerChannel) {
    case 8:
      // Unsigned 8-bit samples are centred on 128, so 0 decodes to -1 and 128 to 0; signed ones
      // are already centred on 0.
      return (f.mFormatFlags & host::kAudioFormatFlagIsSignedInteger) ? static_cast<int8_t>(p[0]) / 128.0
                                                                      : (p[0] - 128) / 128.0;
    case 16: {
      int16_t v;
      std::memcpy(&v, p, 2);
      return v / 32768.0;
    }
    case 24: {
      // The bytes are joined low byte first, which leaves the sign in bit 23: FF FF FF gives
      // 0xFFFFFF, and taking away 0x1000000 makes it -1.
      int32_t v = p[0] | (p[1] << 8) | (p[2] << 16);
      if (v & 0x800000) v -= 0x1000000;
      return v / 8388608.0;
    }
    default: {
      int32_t v;
      std::memcpy(&v, p, 4);
      return v / 2147483648.0;
    }
  }
}

// The name is both the file name in the fixture directory and the key toneOf looks up, so it must
// match an entry of the standard set. For compressed files, bits and flags describe the decoded
// samples.
struct FileCase {
  const char* name;
  uint32_t fileType;
  uint32_t bits;
  uint32_t flags;
  double tolerance;  // per sample, full scale 1
};

class AudioFileFixtures : public ::testing::TestWithParam<FileCase> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testsupport::TempDir();
    std::string error;
    ASSERT_TRUE(soundgen::writeStandardSet(dir_->path().string(), &error)) << error;
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  // An unknown name marks the test as failed but still returns a default tone, so the caller
  // carries on with it.
  static soundgen::Tone toneOf(const std::string& name) {
    for (const auto& t : soundgen::standardSet())
      if (t.name == name) return t.tone;
    ADD_FAILURE() << "no fixture " << name;
    return {};
  }
  static testsupport::TempDir* dir_;
};
testsupport::TempDir* AudioFileFixtures::dir_ = nullptr;

constexpr uint32_t kSignedPacked = host::kAudioFormatFlagIsSignedInteger | host::kAudioFormatFlagIsPacked;

TEST_P(AudioFileFixtures, AnswersFormatCountsAndTheSamplesWritten) {
  const FileCase c = GetParam();
  const soundgen::Tone tone = toneOf(c.name);
  auto file = AudioFile::open((*dir_ / c.name).string());
  ASSERT_TRUE(file);
  const auto& f = file->dataFormat();
  EXPECT_EQ(file->fileFormat(), c.fileType);
  EXPECT_EQ(f.mFormatID, host::kAudioFormatLinearPCM);
  EXPECT_EQ(f.mFormatFlags, c.flags);
  EXPECT_EQ(f.mSampleRate, tone.rate);
  EXPECT_EQ(f.mChannelsPerFrame, static_cast<uint32_t>(tone.channels));
  EXPECT_EQ(f.mBitsPerChannel, c.bits);
  EXPECT_EQ(f.mBytesPerFrame, tone.channels * c.bits / 8);
  EXPECT_EQ(f.mBytesPerPacket, f.mBytesPerFrame);
  EXPECT_EQ(f.mFramesPerPacket, 1u);
  EXPECT_EQ(file->audioDataPacketCount(), static_cast<uint64_t>(tone.frames));
  EXPECT_EQ(file->audioDataByteCount(), static_cast<uint64_t>(tone.frames) * f.mBytesPerFrame);
  EXPECT_EQ(file->packetSizeUpperBound(), f.mBytesPerFrame);

  // All the data through odd-sized byte reads (splitting frames), then nothing more.
  std::vector<uint8_t> bytes(file->audioDataByteCount() + 16);
  uint64_t at = 0;
  while (true) {
    // An odd request size cannot be a multiple of an even frame size: with 4-byte frames the
    // second read starts 1 byte into frame 250. Near the end the request exceeds the room left in
    // the buffer, so the loop relies on readBytes storing just what the file still holds.
    const int64_t n = file->readBytes(static_cast<int64_t>(at), 1001, bytes.data() + at);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    at += static_cast<uint64_t>(n);
  }
  ASSERT_EQ(at, file->audioDataByteCount());
  const std::vector<float> expected = soundgen::toneSamples(tone);
  // Keeping the largest deviation lets a single wrong sample fail the case, where an average would
  // hide it.
  double worst = 0;
  for (int i = 0; i < tone.frames; ++i)
    for (int ch = 0; ch < tone.channels; ++ch)
      worst = std::max(worst, std::fabs(sampleAt(f, bytes.data() + i * f.mBytesPerFrame, ch) -
                                        expected[static_cast<size_t>(i) * tone.channels + ch]));
  EXPECT_LT(worst, c.tolerance);

  // Packets from the middle agree with the bytes; the last read is short, then 0.
  std::vector<uint8_t> packets(100 * f.mBytesPerPacket);
  uint32_t got = 0;
  std::vector<host::AudioStreamPacketDescription> descs(100);
  ASSERT_EQ(file->readPackets(10, 100, packets.data(), &got, descs.data()), 100);
  EXPECT_EQ(got, 100 * f.mBytesPerPacket);
  // The offset counts from the start of the buffer just filled, not from the file: the last of the
  // 100 packets is at 99 packet sizes although the read began at packet 10.
  EXPECT_EQ(descs[99].mStartOffset, 99 * f.mBytesPerPacket);
  EXPECT_EQ(0, std::memcmp(packets.data(), bytes.data() + 10 * f.mBytesPerFrame, got));
  EXPECT_EQ(file->readPackets(tone.frames - 30, 100, packets.data(), &got), 30);
  EXPECT_EQ(got, 30 * f.mBytesPerPacket);
  // Starting exactly at the end is no error: it answers 0 and resets the byte count. A negative
  // start, below, answers -1.
  EXPECT_EQ(file->readPackets(tone.frames, 100, packets.data(), &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file->readPackets(-1, 1, packets.data()), -1);
  EXPECT_EQ(file->readBytes(-1, 1, packets.data()), -1);

  // The same bytes open from memory.
  auto inMemory = AudioFile::openMemory(readAll(*dir_ / c.name));
  ASSERT_TRUE(inMemory);
  std::vector<uint8_t> again(file->audioDataByteCount());
  EXPECT_EQ(inMemory->readBytes(0, static_cast<uint32_t>(again.size()), again.data()),
            static_cast<int64_t>(again.size()));
  EXPECT_EQ(0, std::memcmp(again.data(), bytes.data(), again.size()));
}

// The tolerances follow the step size. One 16-bit step is 1/32768, about 0.00003, so 1e-4 allows
// roughly three; one 8-bit step is 1/128, about 0.0078, just under 0.01.
INSTANTIATE_TEST_SUITE_P(
    Formats, AudioFileFixtures,
    ::testing::Values(
        FileCase{"tone_u8_mono.wav", host::kAudioFileWAVEType, 8, host::kAudioFormatFlagIsPacked, 0.01},
        FileCase{"tone_u8_stereo.wav", host::kAudioFileWAVEType, 8, host::kAudioFormatFlagIsPacked, 0.01},
        FileCase{"tone_s16_mono.wav", host::kAudioFileWAVEType, 16, kSignedPacked, 1e-4},
        FileCase{"tone_s16_stereo.wav", host::kAudioFileWAVEType, 16, kSignedPacked, 1e-4},
        FileCase{"tone_s24_mono.wav", host::kAudioFileWAVEType, 24, kSignedPacked, 1e-6},
        FileCase{"tone_s24_stereo.wav", host::kAudioFileWAVEType, 24, kSignedPacked, 1e-6},
        FileCase{"music_s16_stereo.caf", host::kAudioFileCAFType, 16, kSignedPacked, 1e-4},
        FileCase{"tone.flac", host::kAudioFileFLACType, 16, kSignedPacked, 1e-4},
        // Lossy: decoded to 16-bit, close to the tone but not equal.
        FileCase{"tone.ogg", host::kAudioFileOggType, 16, kSignedPacked, 0.1}),
    [](const auto& info) {
      // GoogleTest rejects test names holding characters other than letters, digits and
      // underscores, so "tone.flac" becomes "tone_flac".
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

TEST(AudioFileTest, EmptyFilesHaveNoPacketsAndReadNothing) {
  testsupport::TempDir dir;
  ASSERT_TRUE(soundgen::writeStandardSet(dir.path().string()));
  for (const char* name : {"empty.caf", "empty.wav"}) {
    SCOPED_TRACE(name);
    auto file = AudioFile::open((dir / name).string());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->audioDataPacketCount(), 0u);
    EXPECT_EQ(file->audioDataByteCount(), 0u);
    uint8_t buf[64];
    // Starts nonzero so that the check below proves readPackets stored a 0.
    uint32_t got = 7;
    EXPECT_EQ(file->readPackets(0, 8, buf, &got), 0);
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file->readBytes(0, sizeof buf, buf), 0);
  }
}

TEST(AudioFileTest, RefusesWhatIsNotAnAudioFile) {
  testsupport::TempDir dir;
  host::setLogThreshold(host::LogLevel::Error);
  EXPECT_FALSE(AudioFile::open((dir / "missing.wav").string()));
  EXPECT_FALSE(AudioFile::open(dir.write("text.wav", "RIFF but not really a wave file").string()));
  EXPECT_FALSE(AudioFile::openMemory({}));
  // A header cut short of its format chunk.
  ASSERT_TRUE(soundgen::writeTone((dir / "t.wav").string(), soundgen::Tone{}));
  std::vector<uint8_t> bytes = readAll(dir / "t.wav");
  // The 12-byte RIFF header and the 8-byte chunk header fit into 20 bytes, so the cut falls just
  // before the format fields.
  EXPECT_FALSE(AudioFile::openMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20)));
  host::setLogThreshold(host::LogLevel::Info);
}

TEST(AudioFileTest, DataCutShortReadsWhatIsThereAndThenNothing) {
  // The header announces more data than the file holds: reads answer the bytes present,
  // then 0, so a caller looping until it has "all" the announced bytes sees the end.
  testsupport::TempDir dir;
  soundgen::Tone tone;
  tone.frames = 1000;
  ASSERT_TRUE(soundgen::writeTone((dir / "t.wav").string(), tone));
  std::vector<uint8_t> bytes = readAll(dir / "t.wav");
  ASSERT_EQ(bytes.size(), 2044u);               // a 44-byte header and 2000 bytes of data
  bytes.erase(bytes.end() - 600, bytes.end());  // 300 frames of 16-bit mono missing
  auto file = AudioFile::openMemory(bytes);
  ASSERT_TRUE(file);
  std::vector<uint8_t> out(file->audioDataByteCount() + 2000);
  uint64_t total = 0;
  // The bound keeps a reader that never answers 0 from hanging the test.
  for (int reads = 0; reads < 100; ++reads) {
    const int64_t n = file->readBytes(static_cast<int64_t>(total), 4096, out.data() + total);
    ASSERT_GE(n, 0);
    if (n == 0) break;
    total += static_cast<uint64_t>(n);
  }
  EXPECT_LE(total, file->audioDataByteCount());
  EXPECT_LE(total, 2000u);
  // 2000 - 600 = 1400 bytes are really present; a total anywhere from there up to the announced
  // 2000 is accepted.
  EXPECT_GE(total, 1400u);
  EXPECT_EQ(file->readBytes(static_cast<int64_t>(total), 100, out.data()), 0);
}

}  // namespace
