#pragma once
// Writes the sounds the tests and the sample bundle need: sine tones in WAV, CAF, Ogg/Vorbis
// or FLAC at a chosen sample size, channel count and rate, and files with no audio at all.
#include <string>
#include <vector>

namespace soundgen {

enum class Container { Wav, Caf, Ogg, Flac };
enum class Sample { U8, S16, S24, S32, Float, Vorbis };

struct Tone {
  Container container = Container::Wav;
  Sample sample = Sample::S16;
  int channels = 1;
  int rate = 22050;
  int frames = 5512;  // 0 writes a file with no audio packets
  double frequency = 440.0;
  double amplitude = 0.5;
};

// The tone's samples, interleaved, full scale -1..1: channel c is at (c + 1) x frequency.
std::vector<float> toneSamples(const Tone& tone);
// Writes the tone; false (with a reason in *error) when the file cannot be written.
bool writeTone(const std::string& path, const Tone& tone, std::string* error = nullptr);

struct NamedTone {
  std::string name;
  Tone tone;
};
// The standard set of fixtures, by file name.
std::vector<NamedTone> standardSet();
// Writes the standard set into the folder (which must exist).
bool writeStandardSet(const std::string& folder, std::string* error = nullptr);

// A test home's media library: "Music" with three short tunes ("Garden Party.wav",
// "Morning Walk.wav", "Night Drive.wav") and "Pictures" with three 128 x 128 photos
// ("beach.png", "garden.png", "tiles.png"), each file written by temp file and rename.
bool writeHomeMedia(const std::string& home, std::string* error = nullptr);

}  // namespace soundgen
