// zibs killed (SIGKILL) while it saves. A home with a saved game in slot 0 plays
// scripts/save_kill.txt, whose end saves the settings and the slot; each run is killed
// right after a randomly chosen change to a save file in Documents (a temporary file made,
// written, closed or renamed into place), after a random few microseconds more. The next
// start must take either the save the home had before or the one a whole run writes, say
// which in its log ("game slot 0 loaded: ..., checksum X"), and leave no temporary file.
// ZIBS_KILL_SEED repeats a run's choices; ZIBS_TEST_LONG=1 kills five times as many runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/scenegame/PlayRunSupport.h"
#include "platform/engine/AppEngine.h"

extern char** environ;

namespace savekill {

namespace fs = std::filesystem;

constexpr int kParallel = 4;
// A run that ends by itself is never killed.
constexpr int kNever = 1 << 30;
// A run that takes longer than this is stopped and counted as failed.
constexpr auto kRunLimit = std::chrono::minutes(5);

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Names of temporary files anywhere in the home: a save's ("<name>.tmp-...") and every
// other replacing write's ("<name>.tmp<pid>.<n>"). A start must have cleared them all.
std::vector<std::string> temporaryFiles(const fs::path& home) {
  std::vector<std::string> found;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(home, ec), end; !ec && it != end; it.increment(ec))
    if (it->path().filename().string().find(".tmp") != std::string::npos)
      found.push_back(fs::relative(it->path(), home).string());
  return found;
}

// What is wrong with the settings file a start left: it must be whole, and its log must
// not have found it damaged.
std::string settingsProblem(const fs::path& home, const std::string& log) {
  const std::string file = readFile(home / "Documents" / "vroxset");
  midp::array<signed char> bytes(static_cast<int32_t>(file.size()));
  for (size_t i = 0; i < file.size(); ++i) bytes[static_cast<int32_t>(i)] = static_cast<signed char>(file[i]);
  if (file.size() < 8 || file.compare(0, 4, std::string("\0\0\0\x8c", 4)) != 0 ||
      AppEngine::unpackSaveFile(bytes).length == 0)
    return ", the settings file is not whole";
  for (const char* damage : {"save file: checksum mismatch", "settings: "})
    if (log.find(damage) != std::string::npos) return std::string(", the start logged \"") + damage + "\"";
  return "";
}

// The checksum a whole save file ends with, as the load line prints it.
std::string storedChecksum(const std::string& file) {
  if (file.size() < 4) return "";
  char text[9];
  std::snprintf(text, sizeof text, "%02x%02x%02x%02x", static_cast<uint8_t>(file[file.size() - 4]),
                static_cast<uint8_t>(file[file.size() - 3]), static_cast<uint8_t>(file[file.size() - 2]),
                static_cast<uint8_t>(file[file.size() - 1]));
  return text;
}

struct ZibsRun {
  int status = -1;  // the exit status, or -1 when killed
  bool hung = false;
  int saveEvents = 0;
  std::string log;
};

bool isSaveFile(const char* name) {
  return std::strncmp(name, "vroxdat", 7) == 0 || std::strncmp(name, "vroxset", 7) == 0;
}

// Runs zibs on `home`; kills it `delayUs` after the `killAt`-th change to a save file.
ZibsRun runZibs(const fs::path& home, const std::vector<std::string>& extra, int killAt, int delayUs) {
  const fs::path logPath = home.parent_path() / "log";
  std::vector<std::string> args = {ZIBS_EXECUTABLE,
                                   "--bundle",
                                   ZIBS_SAMPLE_BUNDLE,
                                   "--home",
                                   home.string(),
                                   "--headless",
                                   "--seed",
                                   "7",
                                   "--device",
                                   "preferredLanguages=en"};
  args.insert(args.end(), extra.begin(), extra.end());
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  ZibsRun run;
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, (home / "Documents").c_str(),
                                     IN_CREATE | IN_MODIFY | IN_CLOSE_WRITE | IN_MOVED_TO) < 0) {
    ADD_FAILURE() << "cannot watch " << home / "Documents";
    if (watch >= 0) ::close(watch);
    return run;
  }
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&files, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    ADD_FAILURE() << "cannot start " << argv[0];
    ::close(watch);
    return run;
  }
  int status = 0;
  bool ended = false;
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  alignas(inotify_event) char buffer[8192];
  while (!ended) {
    pollfd p{watch, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      const ssize_t n = ::read(watch, buffer, sizeof buffer);
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
        at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        if (e->len == 0 || !isSaveFile(e->name)) continue;
        if (++run.saveEvents == killAt) {
          if (delayUs > 0) ::usleep(static_cast<useconds_t>(delayUs));
          ::kill(pid, SIGKILL);
        }
      }
    }
    ended = ::waitpid(pid, &status, WNOHANG) == pid;
    if (!ended && !run.hung && std::chrono::steady_clock::now() > deadline) {
      run.hung = true;
      ::kill(pid, SIGKILL);
    }
  }
  ::close(watch);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.log = readFile(logPath);
  return run;
}

// Calls play(0) .. play(count - 1), kParallel at a time.
void playInParallel(int count, const std::function<void(int)>& play) {
  std::vector<std::thread> workers;
  std::mutex next;
  int taken = 0;
  for (int w = 0; w < kParallel; ++w)
    workers.emplace_back([&] {
      for (;;) {
        int index;
        {
          std::lock_guard<std::mutex> lock(next);
          if (taken == count) return;
          index = taken++;
        }
        play(index);
      }
    });
  for (std::thread& w : workers) w.join();
}

// How many killed runs a test makes: its short count, or five times that for the long run.
int trialCount(int shortCount) {
  const char* longRun = std::getenv("ZIBS_TEST_LONG");
  return longRun && std::string(longRun) == "1" ? 5 * shortCount : shortCount;
}

unsigned killSeed() {
  unsigned seed = std::random_device{}();
  if (const char* s = std::getenv("ZIBS_KILL_SEED")) seed = static_cast<unsigned>(std::strtoul(s, nullptr, 10));
  return seed;
}

struct Trial {
  int killAt = 0;
  int delayUs = 0;
  bool killed = false;
  std::string verdict;  // "previous", "new", or what went wrong
  std::string log;
};

// The kill points: the trials spread evenly over a whole run's `events` changes, each at a
// random change within its share, so a few trials still land before and after every rename;
// the last trial's is the run's last change, so one kill always comes after the slot's rename.
std::vector<Trial> spreadTrials(int count, int events, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Trial> trials(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    const int first = 1 + i * events / count, last = std::max(first, (i + 1) * events / count);
    trials[static_cast<size_t>(i)].killAt =
        i == count - 1 ? events : std::uniform_int_distribution<int>(first, last)(random);
    trials[static_cast<size_t>(i)].delayUs = std::uniform_int_distribution<int>(0, 3000)(random);
  }
  return trials;
}

TEST(SaveKill, EveryKilledSaveLeavesTheNextStartAWholeSaveAndItSaysWhich) {
  const fs::path root = fs::temp_directory_path() / ("zibs-savekill-" + std::to_string(::getpid()));
  fs::remove_all(root);
  const fs::path written = root / "written" / "home";
  fs::create_directories(written);
  screenrun::writeHome(written, nullptr);
  const std::string previous = readFile(written / "Documents" / "vroxdat0");
  ASSERT_FALSE(previous.empty());
  const std::string script = std::string(ZIBS_SCENEGAME_SCRIPTS_DIR) + "/save_kill.txt";
  const fs::path nextScript = root / "next.txt";
  std::ofstream(nextScript) << "0 wait-loaded\n";

  // A whole run: how many changes the saves make, and the new save.
  const fs::path whole = root / "whole" / "home";
  fs::create_directories(whole.parent_path());
  fs::copy(written, whole, fs::copy_options::recursive);
  const ZibsRun reference = runZibs(whole, {"--script", script}, kNever, 0);
  ASSERT_EQ(reference.status, 0) << reference.log;
  const std::string fresh = readFile(whole / "Documents" / "vroxdat0");
  ASSERT_NE(fresh, previous) << "the run saved nothing new";
  ASSERT_GT(reference.saveEvents, 4);
  const std::string previousSum = storedChecksum(previous), freshSum = storedChecksum(fresh);

  const unsigned seed = killSeed();
  std::cerr << "ZIBS_KILL_SEED=" << seed << ", " << reference.saveEvents << " save-file changes in a whole run\n";
  const int trialTotal = trialCount(10);
  std::vector<Trial> trials = spreadTrials(trialTotal, reference.saveEvents, seed);

  auto play = [&](int index) {
    Trial& t = trials[index];
    const fs::path home = root / ("trial" + std::to_string(index)) / "home";
    fs::create_directories(home.parent_path());
    fs::copy(written, home, fs::copy_options::recursive);
    const ZibsRun killed = runZibs(home, {"--script", script}, t.killAt, t.delayUs);
    t.killed = killed.status != 0;
    // The next start: it loads every used slot, and ends once the menu has loaded (ending
    // while the menu still loads on its thread is not what is tried here).
    const ZibsRun next = runZibs(home, {"--script", nextScript.string()}, kNever, 0);
    t.log = next.log;
    const size_t line = next.log.find("game slot 0 loaded:");
    const size_t sum = next.log.find("checksum ", line);
    const std::string loaded = line == std::string::npos || sum == std::string::npos
                                   ? ""
                                   : next.log.substr(sum + 9, 8);
    if (next.hung)
      t.verdict = "the next start did not end";
    else if (next.status != 0)
      t.verdict = "the next start failed";
    else if (loaded.empty())
      t.verdict = "no game loaded";
    else if (loaded == previousSum)
      t.verdict = "previous";
    else if (loaded == freshSum)
      t.verdict = "new";
    else
      t.verdict = "an unknown save " + loaded;
    if (storedChecksum(readFile(home / "Documents" / "vroxdat0")) != loaded && !loaded.empty())
      t.verdict += ", not the file in Documents";
    t.verdict += settingsProblem(home, next.log);
    for (const std::string& name : temporaryFiles(home)) t.verdict += ", left " + name;
    fs::remove_all(home.parent_path());
  };
  playInParallel(trialTotal, play);

  int previousCount = 0, freshCount = 0, killedCount = 0;
  for (size_t i = 0; i < trials.size(); ++i) {
    const Trial& t = trials[i];
    std::cerr << "trial " << i << ": killed after change " << t.killAt << " + " << t.delayUs << " us"
              << (t.killed ? "" : " (it had ended)") << ": " << t.verdict << "\n";
    EXPECT_TRUE(t.verdict == "previous" || t.verdict == "new") << "trial " << i << ": " << t.verdict << "\n"
                                                               << t.log;
    previousCount += t.verdict == "previous";
    freshCount += t.verdict == "new";
    killedCount += t.killed;
  }
  std::cerr << killedCount << " killed; the next start took the previous save " << previousCount
            << " times, the new one " << freshCount << " times\n";
  // The kills land before and after the slot's rename alike.
  EXPECT_GT(killedCount, trialTotal / 2);
  EXPECT_GT(previousCount, 0);
  EXPECT_GT(freshCount, 0);
  fs::remove_all(root);
}

// A new game's first save, on a fresh home: the settings are written with the slot marked
// used, then the slot's first file. A kill anywhere in that leaves a next start that
// either loads the new game or lists no game in the slot, with whole settings and no
// temporary file anywhere in the home.
TEST(SaveKill, AKilledFirstSaveOfANewGameLeavesWholeSettingsAndNoTemporaryFile) {
  const int firstSaveTrials = trialCount(6);
  const fs::path root = fs::temp_directory_path() / ("zibs-savekill-first-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The first start's script up to the house, then the end.
  std::string script;
  {
    std::istringstream lines(readFile(fs::path(ZIBS_PLAYTHROUGH_SCRIPTS_DIR) / "first_start.txt"));
    for (std::string line; std::getline(lines, line);) {
      script += line + "\n";
      if (line.find("wait-loaded") != std::string::npos) break;
    }
    ASSERT_NE(script.find("wait-loaded"), std::string::npos);
    script += "2100 terminate\n";
  }
  const fs::path scriptPath = root / "first.txt", nextScript = root / "next.txt";
  std::ofstream(scriptPath) << script;
  std::ofstream(nextScript) << "0 wait-loaded\n";
  auto freshHome = [](const fs::path& home) { fs::create_directories(home / "Documents"); };

  const fs::path whole = root / "whole" / "home";
  freshHome(whole);
  const ZibsRun reference = runZibs(whole, {"--script", scriptPath.string()}, kNever, 0);
  ASSERT_EQ(reference.status, 0) << reference.log;
  ASSERT_TRUE(fs::exists(whole / "Documents" / "vroxdat0")) << reference.log;
  ASSERT_GT(reference.saveEvents, 4);

  const unsigned seed = killSeed();
  std::cerr << "ZIBS_KILL_SEED=" << seed << ", " << reference.saveEvents << " save-file changes in a whole run\n";
  std::vector<Trial> trials = spreadTrials(firstSaveTrials, reference.saveEvents, seed);
  playInParallel(firstSaveTrials, [&](int index) {
    Trial& t = trials[index];
    const fs::path home = root / ("trial" + std::to_string(index)) / "home";
    freshHome(home);
    const ZibsRun killed = runZibs(home, {"--script", scriptPath.string()}, t.killAt, t.delayUs);
    t.killed = killed.status != 0;
    const ZibsRun next = runZibs(home, {"--script", nextScript.string()}, kNever, 0);
    t.log = next.log;
    const bool slotFile = fs::exists(home / "Documents" / "vroxdat0");
    const bool loaded = next.log.find("game slot 0 loaded:") != std::string::npos;
    if (next.hung)
      t.verdict = "the next start did not end";
    else if (next.status != 0)
      t.verdict = "the next start failed";
    else if (slotFile && !loaded)
      t.verdict = "the slot's file is there but no game loaded";
    else if (!slotFile && loaded)
      t.verdict = "a game loaded without a file";
    else
      t.verdict = loaded ? "new" : "none";
    t.verdict += settingsProblem(home, next.log);
    for (const std::string& name : temporaryFiles(home)) t.verdict += ", left " + name;
    fs::remove_all(home.parent_path());
  });
  int killedCount = 0, loadedCount = 0;
  for (size_t i = 0; i < trials.size(); ++i) {
    const Trial& t = trials[i];
    std::cerr << "trial " << i << ": killed after change " << t.killAt << " + " << t.delayUs << " us"
              << (t.killed ? "" : " (it had ended)") << ": " << t.verdict << "\n";
    EXPECT_TRUE(t.verdict == "new" || t.verdict == "none") << "trial " << i << ": " << t.verdict << "\n" << t.log;
    killedCount += t.killed;
    loadedCount += t.verdict == "new";
  }
  std::cerr << killedCount << " killed; the next start loaded the new game " << loadedCount << " times\n";
  EXPECT_GT(killedCount, firstSaveTrials / 2);
  fs::remove_all(root);
}

}  // namespace savekill
