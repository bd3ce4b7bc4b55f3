// soundgen: writes test and bundle sounds.
//   soundgen --set DIR                       the standard set of fixtures into DIR
//   soundgen --home-media HOME               a test home's songs (HOME/Music, three WAV
//                                            tunes) and photos (HOME/Pictures, three PNGs)
//   soundgen OUT [--sample u8|s16|s24|s32|float|vorbis] [--channels N] [--rate HZ]
//                [--frames N] [--freq HZ]    one tone; the container follows OUT's extension
//                                            (.wav .caf .ogg .flac)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "soundgen/SoundGen.h"

namespace {

// Returns the exit status for bad arguments, so main can write "return usage()".
int usage() {
  std::fprintf(
      stderr,
      "usage: soundgen --set DIR\n"
      "       soundgen --home-media HOME\n"
      "       soundgen OUT.{wav,caf,ogg,flac} [--sample u8|s16|s24|s32|float|vorbis] [--channels N]\n"
      "                [--rate HZ] [--frames N] [--freq HZ]\n");
  return 2;
}

// Accepts decimal numbers from 0 to 100000000 and leaves *out alone on refusal. "12x" fails
// because parsing stops at the x; a number too big for long is clamped by strtol and then fails
// the upper limit.
bool parseInt(const char* text, int* out) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (!end || *end || v < 0 || v > 100000000) return false;
  *out = static_cast<int>(v);
  return true;
}

}  // namespace

// The first argument picks the mode: a collection or a single output file. Status 1 means the
// writing failed, 2 that the arguments were wrong.
int main(int argc, char** argv) {
  if (argc < 2) return usage();
  std::string error;
  if (std::strcmp(argv[1], "--set") == 0) {
    if (argc != 3) return usage();
    std::error_code ec;
    // The result in ec is not looked at here; if the folder is still absent, the first write into
    // it fails and gives the message.
    std::filesystem::create_directories(argv[2], ec);
    if (!soundgen::writeStandardSet(argv[2], &error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  if (std::strcmp(argv[1], "--home-media") == 0) {
    if (argc != 3) return usage();
    if (!soundgen::writeHomeMedia(argv[2], &error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  const std::string out = argv[1];
  soundgen::Tone tone;
  // The extension includes its dot and is compared with case, so "OUT.WAV" gets the usage text.
  // Ogg also switches the sample to Vorbis, as the default S16 does not fit that container; a
  // later --sample still overrides it.
  const std::string ext = std::filesystem::path(out).extension().string();
  if (ext == ".wav")
    tone.container = soundgen::Container::Wav;
  else if (ext == ".caf")
    tone.container = soundgen::Container::Caf;
  else if (ext == ".ogg")
    tone.container = soundgen::Container::Ogg, tone.sample = soundgen::Sample::Vorbis;
  else if (ext == ".flac")
    tone.container = soundgen::Container::Flac;
  else
    return usage();
  // Options come in pairs of flag and value, so a flag at the very end is refused.
  for (int i = 2; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    const char* value = argv[++i];
    bool ok = true;
    if (flag == "--sample") {
      const std::string v = value;
      if (v == "u8")
        tone.sample = soundgen::Sample::U8;
      else if (v == "s16")
        tone.sample = soundgen::Sample::S16;
      else if (v == "s24")
        tone.sample = soundgen::Sample::S24;
      else if (v == "s32")
        tone.sample = soundgen::Sample::S32;
      else if (v == "float")
        tone.sample = soundgen::Sample::Float;
      else if (v == "vorbis")
        tone.sample = soundgen::Sample::Vorbis;
      else
        ok = false;
    } else if (flag == "--channels") {
      // Only the number's form is checked here. "--channels 9" passes and is refused by writeTone,
      // which gives status 1 instead of 2.
      ok = parseInt(value, &tone.channels);
    } else if (flag == "--rate") {
      ok = parseInt(value, &tone.rate);
    } else if (flag == "--frames") {
      ok = parseInt(value, &tone.frames);
    } else if (flag == "--freq") {
      tone.frequency = std::atof(value);
    } else {
      ok = false;
    }
    if (!ok) return usage();
  }
  if (!soundgen::writeTone(out, tone, &error)) {
    std::fprintf(stderr, "soundgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
