/*
 * Turns the command line into a ParseResult in one left-to-right pass and builds the help text.
 * The argc/argv overload drops the program name and hands the rest to the vector overload, which
 * splits "--flag=value", compares the flag with the known names and stores checked values in the
 * options. The first bad argument ends the pass, leaving one error line beside whatever options
 * were set before it. A repeated flag overwrites its earlier value, except --device, whose values
 * pile up in order.
 */
#include "main/Options.h"

#include <cerrno>
#include <cstdlib>

namespace zibs {
namespace {

// Admits digits only, so the signs and leading blanks that strtol would accept are refused first.
// On failure `out` is left as it was.
bool optParseInt(const std::string& text, long lo, long hi, int& out) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  // strtol reports overflow through errno but never clears it, so a stale ERANGE would refuse a
  // good number.
  errno = 0;
  long v = std::strtol(text.c_str(), nullptr, 10);
  if (errno == ERANGE || v < lo || v > hi) return false;
  // Narrowing loses nothing as long as `hi` fits an int; the callers' largest is 100000000.
  out = static_cast<int>(v);
  return true;
}

}  // namespace

ParseResult parseOptions(const std::vector<std::string>& args) {
  ParseResult r;
  auto fail = [&r](const std::string& why) {
    r.ok = false;
    r.error = why;
    return r;
  };
  for (size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> inlineValue;
    // Only the first '=' splits: "--device=idiom=pad" becomes "--device" and "idiom=pad".
    // Single-dash arguments stay whole, so "-h=1" is reported as an unknown flag.
    if (flag.rfind("--", 0) == 0) {
      size_t eq = flag.find('=');
      if (eq != std::string::npos) {
        inlineValue = flag.substr(eq + 1);
        flag.resize(eq);
      }
    }
    // Prefers the inline value, even an empty one: "--home=" yields "" and does not reach for the
    // next argument. Otherwise it advances the loop's own `i`, so the argument used as a value
    // isn't parsed again as a flag.
    auto takesValue = [&](std::string& out) -> bool {
      if (inlineValue) {
        out = *inlineValue;
      } else if (i + 1 < args.size()) {
        out = args[++i];
      } else {
        return false;
      }
      return true;
    };
    auto noValue = [&]() { return !inlineValue; };

    std::string value;
    if (flag == "--help" || flag == "-h") {
      // "--help=1" fails here. A plain --help doesn't stop the pass, so a bad argument after it
      // still makes the parse fail.
      if (!noValue()) return fail(flag + " takes no value");
      r.options.help = true;
    } else if (flag == "--headless") {
      if (!noValue()) return fail(flag + " takes no value");
      r.options.headless = true;
    } else if (flag == "--raw-portrait") {
      if (!noValue()) return fail(flag + " takes no value");
      r.options.rawPortrait = true;
    } else if (flag == "--print-digest") {
      if (!noValue()) return fail(flag + " takes no value");
      r.options.printDigest = true;
    } else if (flag == "--bundle" || flag == "--home" || flag == "--script" || flag == "--screenshot") {
      // An empty path is refused because an empty string in Options already means that the flag
      // was not given.
      if (!takesValue(value) || value.empty()) return fail(flag + " needs a path");
      if (flag == "--bundle") r.options.bundle = value;
      if (flag == "--home") r.options.home = value;
      if (flag == "--script") r.options.script = value;
      if (flag == "--screenshot") r.options.screenshot = value;
    } else if (flag == "--frames") {
      int n = 0;
      // Zero is a valid count and stays distinct from an absent flag, which leaves the optional
      // unset.
      if (!takesValue(value) || !optParseInt(value, 0, 100000000, n))
        return fail("--frames needs a whole number of frames (0 or more)");
      r.options.frames = n;
    } else if (flag == "--gles") {
      int n = 0;
      if (!takesValue(value) || !optParseInt(value, 1, 2, n)) return fail("--gles needs 1 or 2");
      r.options.gles = n;
    } else if (flag == "--seed") {
      // Eighteen digits reach at most 999999999999999999, well below the int64_t limit, so strtoll
      // can't overflow and needs no errno check. Leading zeros count towards the 18.
      if (!takesValue(value) || value.empty() || value.size() > 18 ||
          value.find_first_not_of("0123456789") != std::string::npos)
        return fail("--seed needs a whole number (0 or more)");
      r.options.seed = std::strtoll(value.c_str(), nullptr, 10);
    } else if (flag == "--device") {
      // The key must not be empty, but the value may be: "locale=" passes and "=en" fails. The
      // search for '=' comes first, so value[0] is read only from a non-empty string.
      if (!takesValue(value) || value.find('=') == std::string::npos || value[0] == '=')
        return fail("--device needs KEY=VALUE");
      r.options.deviceOverrides.push_back(value);
    } else if (!flag.empty() && flag[0] == '-') {
      return fail("unknown flag " + flag);
    } else {
      // Bare words end up here, and so does an empty argument, which the test above keeps away
      // from flag[0].
      return fail("unexpected argument " + flag);
    }
  }
  return r;
}

ParseResult parseOptions(int argc, const char* const* argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parseOptions(args);
}

std::string usageText(const std::string& program) {
  return "usage: " + program +
         " [flags]\n"
         "  --bundle DIR         the application bundle (Info.plist, res/, <lang>.lproj/);\n"
         "                       default $ZIBS_BUNDLE, else <exe dir>/../bundle, else the current directory\n"
         "  --home DIR           where Documents/ and Caches/ live;\n"
         "                       default $ZIBS_HOME, else $XDG_DATA_HOME/zibs, else ~/.local/share/zibs\n"
         "  --headless           no window: render off screen even when a display exists\n"
         "  --frames N           run N frames of 16 ms, then end\n"
         "  --script FILE        an input script to play; without a window the game then advances\n"
         "                       exactly 16 ms per frame, whatever the wall clock does\n"
         "  --screenshot FILE    write the last frame as a PNG\n"
         "  --raw-portrait       show, write and take touches in the framebuffer's portrait picture\n"
         "                       (default: upright as the phone is held, landscape for the game)\n"
         "  --gles 1|2           the OpenGL ES version (default: Info.plist EAGLRenderingAPI)\n"
         "  --seed N             seed the game's shared random numbers (repeatable runs)\n"
         "  --print-digest       at the end, print the SHA-256 of the simulation state's save bytes\n"
         "  --device KEY=VALUE   pose as another device, e.g. --device systemVersion=9.3\n"
         "                       (keys: machine name model systemName systemVersion screenWidth\n"
         "                       screenHeight screenScale idiom preferredLanguages locale vendorId\n"
         "                       freeDiskBytes physicalMemory userMemory; also read from "
         "<home>/device.json)\n"
         "  --help               this text\n"
         "environment: ZIBS_BUNDLE, ZIBS_HOME, ZIBS_LOG=debug|info|warning|error\n";
}

}  // namespace zibs
