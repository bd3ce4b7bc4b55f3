#pragma once
// The zibs command line.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zibs {

struct Options {
  std::string bundle;                        // --bundle DIR (empty: ZIBS_BUNDLE or the default)
  std::string home;                          // --home DIR (empty: ZIBS_HOME or the default)
  bool headless = false;                     // --headless: no window even when a display exists
  bool rawPortrait = false;                  // --raw-portrait: frames and touches as the framebuffer has them
  std::optional<int> frames;                 // --frames N: run N frames of 16 ms, then end
  std::string script;                        // --script FILE: input script
  std::string screenshot;                    // --screenshot FILE: the last frame as a PNG
  int gles = 0;                              // --gles 1|2: the OpenGL ES version; 0: Info.plist's choice
  std::optional<int64_t> seed;               // --seed N: the seed of the game's shared random numbers
  std::vector<std::string> deviceOverrides;  // --device KEY=VALUE, in order
  bool printDigest = false;                  // --print-digest: the end state's digest on stdout
  bool help = false;                         // --help
};

struct ParseResult {
  Options options;
  bool ok = true;
  std::string error;  // why parsing failed, one line
};

// Parses argv[1..]. Flags take their value as the next argument or after '='
// ("--frames=10"). Unknown flags, missing or malformed values fail.
ParseResult parseOptions(const std::vector<std::string>& args);
ParseResult parseOptions(int argc, const char* const* argv);

// The text of --help: one line per flag.
std::string usageText(const std::string& program = "zibs");

}  // namespace zibs
