// zibs driven by input scripts, headless, on both GL versions: from start to the main menu,
// the save slots, the language list, and create-a-person from an empty slot (with the sample
// packs' shirt and skin) to the new game; the last frames are compared with golden pictures
// and the saved files read back.
// The screens a player reads on a first start are pictured in English and French.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "host/gl/FrameSink.h"
#include "host/uikit/ScreenGolden.h"
#include "support/PictureCompare.h"

namespace {

struct ZibsRun {
  int status = -1;
  std::string log;
  host::gl::FrameImage picture;
  std::string settings;  // savedump of the home's settings file
  std::string slot0;     // savedump of save slot 0 with the game data
};

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
  }
  return out;
}

// One headless run of zibs on the sample bundle in a fresh home: the last frame, the log,
// and what the run left in the home's Documents.
ZibsRun runZibs(int gles, const std::string& script, int frames, const std::string& language = "en") {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    ("zibs-menu-" + std::to_string(::getpid()) + "-" + std::to_string(gles) + "-" +
                                     script + "-" + std::to_string(frames) + "-" + language);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home");
  const std::string shot = (dir / "shot.png").string(), logPath = (dir / "log").string();
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (dir / "home").string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=" << language
      << " --frames " << frames << " --script '" << ZIBS_MENU_SCRIPTS_DIR << "/" << script << "' --screenshot '"
      << shot << "' >'" << logPath << "' 2>&1";
  ZibsRun run;
  run.status = std::system(cmd.str().c_str());
  std::ifstream in(logPath);
  run.log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  host::gl::readPng(shot, run.picture);
  const std::filesystem::path docs = dir / "home" / "Documents";
  if (std::filesystem::exists(docs / "vroxset"))
    run.settings = commandOutput("'" ZIBS_SAVEDUMP "' '" + (docs / "vroxset").string() + "'");
  if (std::filesystem::exists(docs / "vroxdat0"))
    run.slot0 = commandOutput("'" ZIBS_SAVEDUMP "' --data '" ZIBS_SAMPLE_BUNDLE "/res/zibsdata.bin' '" +
                              (docs / "vroxdat0").string() + "'");
  std::filesystem::remove_all(dir);
  return run;
}

bool has(const std::string& text, const std::string& fragment) { return text.find(fragment) != std::string::npos; }

// The screens as a player reads them: one run per script, language, screen and GL version,
// whose "shot" lines leave the named pictures; each is compared with its golden.
struct Screens {
  const char* script;
  const char* language;
  const char* device;  // "phone" (568 x 320) or "tablet" (1024 x 768)
  std::vector<std::string> shots;
  int frames;
};

std::map<std::string, host::gl::FrameImage> runScreens(int gles, const Screens& s, std::string* log) {
  // A script is named in the menu's scripts folder, or given by its path.
  const bool ownPath = s.script[0] == '/';
  const std::string scriptPath =
      ownPath ? std::string(s.script) : std::string(ZIBS_MENU_SCRIPTS_DIR) + "/" + s.script + ".txt";
  const std::string tag = std::filesystem::path(scriptPath).stem().string() + "-" + s.language + "-" + s.device +
                          "-" + std::to_string(gles);
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("zibs-screens-" + std::to_string(::getpid()) + "-" + tag);
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "home");
  std::ostringstream cmd;
  cmd << "'" << ZIBS_EXECUTABLE << "' --bundle '" << ZIBS_SAMPLE_BUNDLE << "' --home '" << (dir / "home").string()
      << "' --headless --gles " << gles << " --seed 7 --device preferredLanguages=" << s.language;
  if (std::string(s.device) == "tablet")
    cmd << " --device idiom=tablet --device screenWidth=768 --device screenHeight=1024 --device screenScale=1";
  cmd << " --frames " << s.frames << " --script '" << scriptPath << "'"
      << " --screenshot '" << (dir / "last.png").string() << "' >'" << (dir / "log").string() << "' 2>&1";
  const int status = std::system(cmd.str().c_str());
  std::ifstream in(dir / "log");
  log->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (status != 0) *log += "\nzibs ended with status " + std::to_string(status);
  std::map<std::string, host::gl::FrameImage> shots;
  for (const std::string& name : s.shots) host::gl::readPng((dir / (name + ".png")).string(), shots[name]);
  std::filesystem::remove_all(dir);
  return shots;
}

class MenuScreens : public ::testing::TestWithParam<Screens> {};

TEST_P(MenuScreens, EachPictureMatchesItsGoldenOnBothGLVersions) {
  const Screens& s = GetParam();
  for (int gles : {1, 2}) {
    std::string log;
    const auto shots = runScreens(gles, s, &log);
    EXPECT_FALSE(has(log, "zibs ended with status")) << log;
    EXPECT_FALSE(has(log, "missing resource")) << log;
    for (const std::string& name : s.shots) {
      const host::gl::FrameImage& picture = shots.at(name);
      ASSERT_GT(picture.width, 0) << name << " was not written\n" << log;
      EXPECT_TRUE(screentest::matchesGolden(
          std::string("screens/") + s.device + "-" + s.language + "-" + name + "-gles" + std::to_string(gles), picture));
    }
  }
}

const std::vector<std::string> kMenuShots = {"main-menu", "dreams", "slots", "mkz-intro"};
const std::vector<std::string> kTabletShots = {"loading", "main-menu", "dreams", "slots", "mkz-intro", "mkz-looks"};
const std::vector<std::string> kTabletHouseShots = {"mkz-wish", "mkz-traits", "mkz-name",   "mkz-confirm",
                                                    "hint",     "house",      "build-page", "queue"};

const Screens kScreens[] = {
    {"screens_menu", "en", "phone", kMenuShots, 925},
    {"screens_menu", "fr", "phone", kMenuShots, 925},
    {"screens_menu_tablet", "en", "tablet", kTabletShots, 965},
    {"screens_menu_tablet", "fr", "tablet", kTabletShots, 965},
    {"screens_house", "en", "phone",
     {"main-menu", "slots-house", "mkz-looks", "mkz-wish", "mkz-traits", "mkz-name", "mkz-confirm", "hint", "build-page",
      "queue", "job-offer", "job-hired", "job-sequence"},
     7000},
    {"screens_house", "fr", "phone",
     {"main-menu", "slots-house", "mkz-looks", "mkz-wish", "mkz-traits", "mkz-name", "mkz-confirm", "hint", "build-page",
      "queue", "job-offer", "job-hired", "job-sequence"},
     7000},
    {"screens_house_tablet", "en", "tablet", kTabletHouseShots, 4000},
    {"screens_house_tablet", "fr", "tablet", kTabletHouseShots, 4000},
    {"screens_tutorial", "en", "phone", {"tutorial-welcome", "tutorial-look"}, 5000},
    {"screens_tutorial", "fr", "phone", {"tutorial-welcome", "tutorial-look"}, 5000},
    {"screens_tutorial_tablet", "en", "tablet", {"tutorial-welcome", "tutorial-look"}, 5000},
    {"screens_tutorial_tablet", "fr", "tablet", {"tutorial-welcome", "tutorial-look"}, 5000},
};

INSTANTIATE_TEST_SUITE_P(Screens, MenuScreens, ::testing::ValuesIn(kScreens), [](const auto& info) {
  std::string n = std::string(info.param.script) + "_" + info.param.language + "_" + info.param.device;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

TEST(MenuRun, StartUpShowsTheMainMenuOverTheTitleBackdrop) {
  for (int gles : {1, 2}) {
    const ZibsRun run = runZibs(gles, "main_menu.txt", 470);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_NE(run.log.find("menu scene started (param -1)"), std::string::npos) << run.log;
    EXPECT_EQ(run.log.find("title backdrop (resource 292) is missing"), std::string::npos) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    ASSERT_EQ(run.picture.height, 320);
    // Sky at the top-left corner, grass at the bottom-left: the backdrop, not the loading
    // screen.
    const uint32_t sky = run.picture.pixel(4, 4), grass = run.picture.pixel(4, 316);
    EXPECT_GT(int((sky >> 8) & 0xFF), int((sky >> 24) & 0xFF)) << std::hex << sky;
    EXPECT_GT(int((grass >> 16) & 0xFF), int((grass >> 8) & 0xFF)) << std::hex << grass;
    EXPECT_TRUE(screentest::matchesGolden("main-menu-gles" + std::to_string(gles), run.picture));
  }
}

TEST(MenuRun, PlayShowsTheSaveSlots) {
  for (int gles : {1, 2}) {
    const ZibsRun run = runZibs(gles, "create_a_person.txt", 540);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(screentest::matchesGolden("slot-list-gles" + std::to_string(gles), run.picture));
  }
}

// A script's wait for the loaded menu of a first start holds until the menu's usage-reports
// question is up, however soon the menu loads: a tap right after it answers the question.
TEST(MenuRun, AWaitForTheLoadedMenuHoldsUntilItsUsageQuestionIsUp) {
  const ZibsRun run = runZibs(1, "usage_question.txt", 500);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.settings, "analytics answered: true")) << run.settings << run.log;
  EXPECT_TRUE(has(run.settings, "analytics tracking: false")) << run.settings;
}

TEST(MenuRun, FrenchFromTheLanguageListIsShownAndKept) {
  for (int gles : {1, 2}) {
    const ZibsRun run = runZibs(gles, "languages.txt", 840);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(has(run.settings, "language index: 1")) << run.settings;
    EXPECT_TRUE(screentest::matchesGolden("languages-fr-gles" + std::to_string(gles), run.picture));
  }
}

// Create-a-person, at the frames the script's comments name. Each is its own test so that
// ctest runs them side by side: a run to the name page takes the longest of all.
void expectCreateAPersonFrame(const std::string& golden, int frames, std::initializer_list<int> versions) {
  for (int gles : versions) {
    const ZibsRun run = runZibs(gles, "create_a_person.txt", frames);
    ASSERT_EQ(run.status, 0) << run.log;
    EXPECT_TRUE(screentest::matchesGolden(golden + "-gles" + std::to_string(gles), run.picture));
  }
}

// The hair page after an arrow step and a colour: the room, the mirror, the close-up.
TEST(MenuRun, CreateAPersonHairPage) { expectCreateAPersonFrame("mkz-hair", 930, {1, 2}); }

// The dice: the new random Zib (frame 963, 20 frames after the tap) under the white flash
// as it fades.
TEST(MenuRun, CreateAPersonDiceFlash) { expectCreateAPersonFrame("mkz-dice-flash", 963, {1, 2}); }

// The skin page's close-up looks past the head into the mirror, which shows the room behind
// the camera: nothing pure red may stand there (the room's arrow markers are never seen).
TEST(MenuRun, CreateAPersonSkinPageMirrorShowsOnlyTheRoom) {
  for (int gles : {1, 2}) {
    const ZibsRun run = runZibs(gles, "mkz_skin.txt", 900);
    ASSERT_EQ(run.status, 0) << run.log;
    ASSERT_EQ(run.picture.width, 568);
    int red = 0;
    for (int y = 20; y < 120; ++y)
      for (int x = 180; x < 360; ++x) {
        const uint32_t c = run.picture.pixel(x, y);
        const int r = static_cast<int>(c >> 24 & 0xFF), g = static_cast<int>(c >> 16 & 0xFF),
                  b = static_cast<int>(c >> 8 & 0xFF);
        red += r > 150 && g < 60 && b < 60;
      }
    EXPECT_EQ(red, 0) << "gles " << gles;
  }
}

// A fresh home installs the garden and seaside packs, and create-a-person's arrows reach
// their looks. The garden's striped shirt on the whole Zib before the mirror: the green
// stripes over the chest, under a face with its skin and eyes. The garden's skin on a female
// Zib, in the skin page's close-up: the same skin on the face and on the hands below the
// top's sleeves, which the torso's part of the skin paints (a skin whose parts were read
// from the wrong pictures left them in the skin chosen before).
TEST(MenuRun, CreateAPersonDressesTheZibInTheSamplePacksShirtAndSkin) {
  const auto green = [](int r, int g, int b) { return g > r + 40 && g > b + 40 && g > 100; };
  const auto eyeGreen = [](int r, int g, int b) { return g > r + 30 && g > b + 30; };
  const auto baseSkin = [](int r, int g, int b) {
    return std::abs(r - 239) <= 30 && std::abs(g - 199) <= 35 && std::abs(b - 156) <= 40;
  };
  // The garden's skin (its middle tone) as the close-up lights it.
  const auto gardenSkin = [](int r, int g, int b) {
    return std::abs(r - 181) <= 30 && std::abs(g - 114) <= 30 && std::abs(b - 57) <= 30;
  };
  for (int gles : {1, 2}) {
    SCOPED_TRACE(gles);
    const ZibsRun shirt = runZibs(gles, "mkz_pack_clothes.txt", 1140);
    ASSERT_EQ(shirt.status, 0) << shirt.log;
    ASSERT_EQ(shirt.picture.width, 568);
    EXPECT_FALSE(has(shirt.log, "missing resource")) << shirt.log;
    EXPECT_GT(picture::countWhere(shirt.picture, 252, 115, 316, 160, green), 1500) << "the garden's shirt";
    EXPECT_GT(picture::countWhere(shirt.picture, 262, 88, 306, 112, baseSkin), 400) << "the face's skin";
    EXPECT_GT(picture::countWhere(shirt.picture, 262, 86, 306, 100, eyeGreen), 10) << "the eyes";

    const ZibsRun skin = runZibs(gles, "mkz_pack_skin.txt", 1290);
    ASSERT_EQ(skin.status, 0) << skin.log;
    ASSERT_EQ(skin.picture.width, 568);
    EXPECT_FALSE(has(skin.log, "missing resource")) << skin.log;
    EXPECT_GT(picture::countWhere(skin.picture, 263, 66, 305, 86, gardenSkin), 500) << "the face";
    EXPECT_GT(picture::countWhere(skin.picture, 240, 145, 335, 160, gardenSkin), 250) << "the hands";
    EXPECT_GT(picture::countWhere(skin.picture, 260, 55, 310, 66, eyeGreen), 20) << "the eyes";
  }
}

// The platform's text field open over the name page with "Ann" typed; the field and the
// keyboard cover most of the frame, so one version is run.
TEST(MenuRun, CreateAPersonNameEntry) { expectCreateAPersonFrame("mkz-name-entry", 1770, {2}); }

// After the keyboard's return: the name page shows "Ann" in the game's font.
TEST(MenuRun, CreateAPersonNamePage) { expectCreateAPersonFrame("mkz-name", 1805, {1, 2}); }

// Started under a French locale, the lifetime wish and the traits read in French too: the
// first wish's card (frame 1225) and the trait list with five chosen (frame 1620).
TEST(MenuRun, CreateAPersonWishAndTraitsInFrench) {
  for (int gles : {1, 2}) {
    for (const auto& [golden, frames] : {std::pair{"mkz-wish-fr", 1225}, std::pair{"mkz-traits-fr", 1620}}) {
      const ZibsRun run = runZibs(gles, "create_a_person.txt", frames, "fr");
      ASSERT_EQ(run.status, 0) << run.log;
      EXPECT_TRUE(screentest::matchesGolden(golden + std::string("-gles") + std::to_string(gles), run.picture));
    }
  }
}

// Leaving the menu for a new game: the menu's fade to black ends in one black picture, the
// fade's last, and the next frame is already the game's loading screen, on both GL versions.
TEST(MenuRun, TheMenusFadeGivesWayToTheLoadingScreenAfterOneBlackPicture) {
  // create_a_person.txt's last tap, its "yes" at 1913, starts the fade (85 steps, two a frame).
  std::ifstream in(ZIBS_MENU_SCRIPTS_DIR "/create_a_person.txt");
  std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const int first = 1950, last = 2010;
  std::vector<std::string> frames;
  for (int f = first; f <= last; ++f) {
    frames.push_back("f" + std::to_string(f));
    script += std::to_string(f) + " shot " + frames.back() + "\n";
  }
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("zibs-menu-fade-" + std::to_string(::getpid()) + ".txt");
  std::ofstream(path) << script;
  const std::string scriptPath = path.string();
  for (int gles : {2, 1}) {
    SCOPED_TRACE(gles);
    std::string log;
    const auto shots = runScreens(gles, {scriptPath.c_str(), "en", "phone", frames, last + 1}, &log);
    EXPECT_FALSE(has(log, "zibs ended with status")) << log;
    // Each frame: black (no pixel brighter than 1), or a picture.
    std::string seen;  // a letter a frame: m the menu or its fade, b black, l the loading screen
    for (const std::string& name : frames) {
      const host::gl::FrameImage& picture = shots.at(name);
      ASSERT_GT(picture.width, 0) << name << " was not written\n" << log;
      int brightest = 0;
      for (size_t i = 0; i < picture.rgba.size(); i += 4)
        brightest = std::max({brightest, int(picture.rgba[i]), int(picture.rgba[i + 1]), int(picture.rgba[i + 2])});
      const char kind = brightest <= 1 ? 'b' : seen.find('b') == std::string::npos ? 'm' : 'l';
      seen += kind;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 'b'), 1) << seen;
    EXPECT_NE(seen.find("mbl"), std::string::npos) << seen;
    EXPECT_TRUE(has(log, "menu scene ended (next 2)")) << log;
  }
  std::filesystem::remove(path);
}

TEST(MenuRun, CreateAPersonStartsTheGameInTheChosenSlot) {
  const ZibsRun run = runZibs(2, "create_a_person.txt", 2060);
  ASSERT_EQ(run.status, 0) << run.log;
  EXPECT_TRUE(has(run.log, "a new game started in slot 0 and loaded")) << run.log;
  EXPECT_TRUE(has(run.log, "menu scene ended (next 2)")) << run.log;
  EXPECT_TRUE(has(run.log, "SceneGame::started")) << run.log;
  EXPECT_TRUE(has(run.settings, "slot 0: \"Ann\", used")) << run.settings;
  EXPECT_TRUE(has(run.slot0, "traits: 0 2 12 14 16")) << run.slot0;
}

}  // namespace
