/*
 * Makes sine tones in memory and stores them through libsndfile, and builds two ready-made
 * collections on top of that. A Tone describes one sound; writeTone checks it, maps its container
 * and sample size to a libsndfile format, and takes the audio from toneSamples. writeStandardSet
 * writes the list from standardSet into one folder, while writeHomeMedia adds pictures from texgen
 * and moves its files into place from temporary names. Failures come back as false, with the
 * reason in the caller's string if one was given.
 */
#include "soundgen/SoundGen.h"

#include <sndfile.h>

#include "texgen/TexGen.h"

#include <cmath>
#include <filesystem>

namespace soundgen {

// Frame f of channel c lands at f * channels + c, so in a stereo tone frame 3 of the second
// channel is element 7. With the default 440 Hz that channel sounds at 880 Hz, which lets a
// listener or test tell the channels apart.
std::vector<float> toneSamples(const Tone& tone) {
  std::vector<float> out(static_cast<size_t>(tone.frames) * static_cast<size_t>(tone.channels));
  for (int f = 0; f < tone.frames; ++f) {
    for (int c = 0; c < tone.channels; ++c) {
      const double phase = 2.0 * M_PI * tone.frequency * (c + 1) * f / tone.rate;
      out[static_cast<size_t>(f) * tone.channels + c] = static_cast<float>(tone.amplitude * std::sin(phase));
    }
  }
  return out;
}

bool writeTone(const std::string& path, const Tone& tone, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // These bounds must hold before toneSamples runs, since it divides by the rate and sizes its
  // buffer from frames times channels. Zero frames is valid and gives a file without audio.
  if (tone.channels < 1 || tone.channels > 8 || tone.rate < 1 || tone.frames < 0)
    return fail("bad tone: channels 1..8, rate > 0, frames >= 0");
  int major = 0;
  switch (tone.container) {
    case Container::Wav:
      major = SF_FORMAT_WAV;
      break;
    case Container::Caf:
      major = SF_FORMAT_CAF;
      break;
    case Container::Ogg:
      major = SF_FORMAT_OGG;
      break;
    case Container::Flac:
      major = SF_FORMAT_FLAC;
      break;
  }
  int sub = 0;
  switch (tone.sample) {
    case Sample::U8:
      // WAV stores 8-bit samples unsigned, while the other containers take them signed.
      sub = tone.container == Container::Wav ? SF_FORMAT_PCM_U8 : SF_FORMAT_PCM_S8;
      break;
    case Sample::S16:
      sub = SF_FORMAT_PCM_16;
      break;
    case Sample::S24:
      sub = SF_FORMAT_PCM_24;
      break;
    case Sample::S32:
      sub = SF_FORMAT_PCM_32;
      break;
    case Sample::Float:
      sub = SF_FORMAT_FLOAT;
      break;
    case Sample::Vorbis:
      sub = SF_FORMAT_VORBIS;
      break;
  }
  SF_INFO info{};
  info.samplerate = tone.rate;
  info.channels = tone.channels;
  info.format = major | sub;
  // Refuses pairs such as Vorbis in WAV before the output is opened, so a bad pair leaves an
  // existing file untouched.
  if (!sf_format_check(&info)) return fail("this container does not hold this sample format");
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  // No handle exists after a failed open, so the null argument asks libsndfile for its last
  // general error.
  if (!file) return fail(std::string("cannot write ") + path + ": " + sf_strerror(nullptr));
  const std::vector<float> samples = toneSamples(tone);
  // Counts frames, not single samples, so the result compares directly with tone.frames.
  const sf_count_t written = tone.frames > 0 ? sf_writef_float(file, samples.data(), tone.frames) : 0;
  // Closing flushes what is still buffered and completes the header, so its result counts as much
  // as the write's.
  const int closed = sf_close(file);
  if (written != tone.frames || closed != 0) return fail(std::string("short write to ") + path);
  return true;
}

// Frequency and amplitude stay at Tone's defaults. Lengths follow from frames over rate: 2205 at
// 22050 Hz is 0.1 s, and 22050 is one second.
std::vector<NamedTone> standardSet() {
  auto tone = [](Container c, Sample s, int channels, int rate, int frames) {
    Tone t;
    t.container = c;
    t.sample = s;
    t.channels = channels;
    t.rate = rate;
    t.frames = frames;
    return t;
  };
  return {
      {"tone_u8_mono.wav", tone(Container::Wav, Sample::U8, 1, 22050, 2205)},
      {"tone_u8_stereo.wav", tone(Container::Wav, Sample::U8, 2, 22050, 2205)},
      {"tone_s16_mono.wav", tone(Container::Wav, Sample::S16, 1, 22050, 5512)},
      {"tone_s16_stereo.wav", tone(Container::Wav, Sample::S16, 2, 44100, 4410)},
      {"tone_s24_mono.wav", tone(Container::Wav, Sample::S24, 1, 22050, 2205)},
      {"tone_s24_stereo.wav", tone(Container::Wav, Sample::S24, 2, 22050, 2205)},
      {"music_s16_stereo.caf", tone(Container::Caf, Sample::S16, 2, 22050, 22050)},
      {"empty.caf", tone(Container::Caf, Sample::S16, 2, 22050, 0)},
      {"empty.wav", tone(Container::Wav, Sample::S16, 1, 22050, 0)},
      {"tone.ogg", tone(Container::Ogg, Sample::Vorbis, 2, 22050, 4410)},
      {"tone.flac", tone(Container::Flac, Sample::S16, 1, 22050, 2205)},
  };
}

// Stops at the first tone that fails; files written before it stay in the folder.
bool writeStandardSet(const std::string& folder, std::string* error) {
  for (const NamedTone& t : standardSet())
    if (!writeTone(folder + "/" + t.name, t.tone, error)) return false;
  return true;
}

bool writeHomeMedia(const std::string& home, std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  std::error_code ec;
  const std::filesystem::path music = std::filesystem::path(home) / "Music";
  const std::filesystem::path pictures = std::filesystem::path(home) / "Pictures";
  std::filesystem::create_directories(music, ec);
  std::filesystem::create_directories(pictures, ec);
  if (ec) return fail("cannot make " + music.string() + " or " + pictures.string());
  auto place = [&](const std::filesystem::path& tmp, const std::filesystem::path& to) {
    std::filesystem::rename(tmp, to, ec);
    if (ec) std::filesystem::remove(tmp, ec);
    return !ec;
  };
  const struct {
    const char* name;
    double frequency;
  } songs[] = {{"Garden Party", 523.25}, {"Morning Walk", 392.0}, {"Night Drive", 220.0}};
  for (const auto& song : songs) {
    // Container, sample size, channels and rate keep their defaults, so the songs are mono 16-bit
    // WAV and differ only in pitch.
    Tone tone;
    tone.frames = 22050;  // a second
    tone.frequency = song.frequency;
    const std::filesystem::path to = music / (std::string(song.name) + ".wav");
    // The ".tmp" ending does no harm to the format, because writeTone goes by tone.container and
    // not by the name.
    const std::filesystem::path tmp = to.string() + ".tmp";
    if (!writeTone(tmp.string(), tone, error)) return false;
    if (!place(tmp, to)) return fail("cannot write " + to.string());
  }
  const struct {
    const char* name;
    const char* sample;
  } photos[] = {{"beach", "gradient"}, {"garden", "radial"}, {"tiles", "checkerboard"}};
  for (const auto& photo : photos) {
    const std::filesystem::path to = pictures / (std::string(photo.name) + ".png");
    const std::filesystem::path tmp = to.string() + ".tmp";
    if (!texgen::writePng(texgen::sample(photo.sample, 128), tmp.string()) || !place(tmp, to))
      return fail("cannot write " + to.string());
  }
  return true;
}

}  // namespace soundgen
