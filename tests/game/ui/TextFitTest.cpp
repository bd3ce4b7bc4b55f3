// Every text of the sample bundle, in every language it has, measured with the game's fonts
// against the box the screens give it: a one-line text narrower than its bar or plate, a
// wrapped text within its lines and never cut inside a word; and a text asking for a phone
// gesture says what a window player does instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "GameWidgetsTestSupport.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "render/FontIPhone.h"
#include "runtime/String.h"

using gamewidgets::BundleRoots;
using midp::ReferenceCountedPointer;

namespace {

// A one-line text in a plate of the given inner width.
struct Line {
  const char* where;
  std::vector<int32_t> ids;
  int32_t style, width;
};

// A text wrapped at a width into at most so many lines.
struct Wrapped {
  const char* where;
  std::vector<int32_t> ids;
  int32_t style, width, lines;
};

std::vector<int32_t> range(int32_t first, int32_t last) {
  std::vector<int32_t> v;
  for (int32_t id = first; id <= last; ++id) v.push_back(id);
  return v;
}

// The plates of the menus and pages, at the game's 480 x 320 layout (each bar's rounded ends
// take 12 points on either side).
const Line kLines[] = {
    {"saved games title bar", {2090, 2091}, 6, 380 - 24},
    {"wish page title bar", {2168}, 6, 200 - 24},
    {"traits page title bar", {2844}, 6, 200 - 24},
    {"name page title bar", {3229}, 6, 250 - 24},
    {"info panel title band", range(2163, 2170), 6, 300},
    {"name page pill", {2847}, 4, 160 - 16},
    {"empty save card", {2077}, 4, 118 - 12},
    {"main menu row", range(2086, 2089), 4, 250 - 24},
    {"job offer label", range(2745, 2750), 3, 80},
    {"job offer days and hours heading", {2751, 2760}, 3, 110 - 8},
    // The titles of the message and question boxes (300 points wide), centred clear of the
    // message box's button at its left edge.
    {"message and question box title",
     {2077, 2078, 2080, 2082, 2094, 2104, 2105, 2108, 2121, 2122, 2123, 2128, 2130, 2134, 2136,
      2138, 2140, 2142, 2156, 2159, 2396, 2490, 2491, 2493, 2494, 2498, 2499, 2500, 2501, 2590,
      2597, 2604, 2629, 2719, 2720, 2721, 2804, 2863, 2880, 2883, 2886, 2903, 2907, 2916, 3098,
      3099, 3100, 3101, 3108, 3110, 3151, 3194, 3196, 3198, 3200, 3203, 3205, 3207, 3209, 3215,
      3217, 3219, 3222, 3233, 2394, 2395, 2452, 2848, 2875, 2895, 2897, 2899, 3072, 3074},
     6,
     300 - 2 * 34},
    // The mini-games' hint bar stands 20 points from the right edge (90 beside repairing's
    // trays), its text 20 points inside either end.
    {"fishing and cooking hint bar", range(3085, 3090), 4, 480 - 20 - 40},
    {"repairing hint bar", range(3091, 3092), 4, 480 - 90 - 40},
};

const Wrapped kWrapped[] = {
    {"create-a-person hint bubble", {2837, 2845}, 4, 130, 2},
};

class TextFit : public ::testing::Test {
 protected:
  void SetUp() override {
    midp::FontIPhone::installPlatform();  // the fonts the game draws with
    engine = AppEngine::create(nullptr);
    ASSERT_NE(engine->getZibState(), nullptr);
    tm = engine->getTextManager();
    ASSERT_NE(tm, nullptr);
    ASSERT_GE(tm->getLanguageCount(), 2) << "English and French";
    ASSERT_GT(tm->getTextWidth(2090, 6), 40) << "the game's fonts measure the texts";
  }
  std::string language() const { return tm->getLanguageCode() ? tm->getLanguageCode()->toUtf8() : "?"; }
  std::string text(int32_t id) const { return tm->getString(id)->toUtf8(); }
  // The widest word of a text: wrapping cuts a word only when it is wider than the line.
  int32_t widestWord(int32_t id, int32_t style) {
    midp::String* s = tm->getString(id);
    const std::u16string_view t = s->units();
    int32_t widest = 0;
    size_t start = 0;
    for (size_t i = 0; i <= t.size(); ++i) {
      if (i < t.size() && t[i] != u' ' && t[i] != u'|' && t[i] != u'\n' && t[i] != u'-') continue;
      if (i > start) {
        ReferenceCountedPointer<midp::String> word(midp::String::fromUtf16(t.substr(start, i - start)));
        widest = std::max(widest, tm->getStringWidth(word.get(), style));
      }
      start = i + 1;
    }
    return widest;
  }

  BundleRoots roots;
  ReferenceCountedPointer<AppEngine> engine;
  midp::TextManager* tm = nullptr;
};

TEST_F(TextFit, EveryTextFitsTheBoxItIsShownInInEveryLanguage) {
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (const Line& l : kLines)
      for (int32_t id : l.ids)
        EXPECT_LE(tm->getTextWidth(id, l.style), l.width)
            << l.where << ": " << id << " \"" << text(id) << "\"";
    for (const Wrapped& w : kWrapped)
      for (int32_t id : w.ids) {
        EXPECT_LE(tm->wrapTextId(id, w.style, w.width), w.lines)
            << w.where << ": " << id << " \"" << text(id) << "\"";
        EXPECT_LE(widestWord(id, w.style), w.width) << w.where << ": " << id << " \"" << text(id) << "\"";
      }
  }
}

// An action wheel is titled with its thing's name, wrapped at 110 points (150 on scaled screens)
// on the hub's plate, which grows with the lines; three still keep it on the screen.
TEST_F(TextFit, EveryThingsNameFitsTheWheelsTitle) {
  ZibWorld* world = engine->getZibWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_GT(world->getObjectTypeCount(), 20);
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (int32_t type = 0; type < world->getObjectTypeCount(); ++type) {
      const int32_t id = world->getObjectNameId(type);
      if (id < 0 || tm->getString(id)->length() == 0) continue;
      EXPECT_LE(tm->wrapTextId(id, 4, 110), 3) << "type " << type << ": " << id << " \"" << text(id) << "\"";
      EXPECT_LE(widestWord(id, 4), 110) << "type " << type << ": " << id << " \"" << text(id) << "\"";
    }
  }
}

// The message boxes the game scene opens, as (body, title; -1 where the title is a name of
// the game data): each has its words in every language, none of them an empty box or an
// untitled card.
TEST_F(TextFit, EveryMessageOfTheGameHasATitleAndABody) {
  const std::pair<int32_t, int32_t> kMessages[] = {
      {2096, 2094}, {2098, 2094}, {2129, 2128}, {2149, 3200}, {2634, 2629}, {2635, 2629}, {2643, 2719},
      {2805, 2804}, {2806, -1},   {2807, 2452}, {2864, 2863}, {2876, 2875}, {2877, 2394}, {2877, 2395},
      {2878, 2395}, {2879, 2395}, {2887, 2886}, {2888, 2886}, {2889, 2396}, {2890, 2396}, {2896, 2895},
      {2898, 2897}, {2900, 2899}, {2901, 2848}, {2902, 2903}, {2915, 2907}, {3073, 3072}, {3075, 3074},
      {3109, 3110}, {3150, 3151}, {3195, 3194}, {3197, 3196}, {3199, 3198}, {3201, 3200}, {3202, 2105},
      {3204, 3203}, {3206, 3205}, {3216, 3215}, {3221, 2104}, {3234, 3233},
      // Bodies whose title is a name (the skill, the item, the person) or a runtime text, and
      // the choosers' and story's own titles.
      {2817, -1},   {2818, -1},   {2870, -1},   {2871, -1},   {2872, -1},   {2873, -1},   {2874, -1},
      {2909, -1},   {2917, -1},   {2918, 2916}, {2919, 2916}, {2920, 2916}, {2921, 2916}, {2367, -1},
      {2384, -1},   {2932, -1}};
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (auto [body, title] : kMessages) {
      EXPECT_GT(tm->getString(body)->length(), 0) << "body " << body << " titled " << title;
      if (title < 0) continue;
      EXPECT_GT(tm->getString(title)->length(), 0) << "title " << title << " of " << body << " \"" << text(body) << "\"";
    }
  }
}

// The job offer's facts: each label stands at the card's left column (154 points in) and its
// value ends at 344; for every career, level, workplace and boss the two keep a gap.
TEST_F(TextFit, EveryJobOffersFactFitsBesideItsLabel) {
  ZibState* zs = engine->getZibState();
  ZibWorld* world = engine->getZibWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_GT(zs->getCareerCount(), 0);
  constexpr int32_t kRoom = 344 - 154, kGap = 8;
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    auto fits = [&](int32_t label, int32_t value) {
      EXPECT_LE(tm->getTextWidth(label, 3) + kGap + tm->getTextWidth(value, 3), kRoom)
          << "\"" << text(label) << "\" beside \"" << text(value) << "\"";
    };
    for (int32_t c = 0; c < zs->getCareerCount(); ++c) {
      EXPECT_LE(tm->wrapTextId(zs->getCareerNameId(c), 3, 130), 1) << text(zs->getCareerNameId(c));
      fits(2745, zs->getCareerNameId(c));
      for (int32_t l = 0; l < zs->getCareerLevelCount(c); ++l) fits(2746, zs->getCareerLevelNameId(c, l));
      fits(2749, world->getObjectNameId(zs->getCareerWorkplace(c)));
      fits(2750, zs->getZibNameId(zs->getCareerBoss(c)));
    }
  }
}

// Whatever box a text lands in, the narrowest one that wraps (130 points) never has to cut
// one of its words. Addresses are where links lead, never shown.
TEST_F(TextFit, NoWordIsWiderThanTheNarrowestWrappedBox) {
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    int32_t texts = 0;
    for (int32_t id = 2048; id < 4096; ++id) {
      if (tm->getString(id)->length() == 0 || text(id).rfind("https://", 0) == 0) continue;
      ++texts;
      EXPECT_LE(widestWord(id, 4), 130) << id << " \"" << text(id) << "\"";
    }
    EXPECT_GT(texts, 500) << "the bundle's texts were read";
  }
}

// A player in a window has a mouse and keys: a text that asks for a gesture only a phone can
// make says what to do instead. Each gesture's words in a language, and the window's words
// that must stand beside them (the mouse drags and moves the zoom slider, the arrow keys tilt,
// the space bar shakes).
struct Gesture {
  const char* language;
  std::vector<const char*> touch;   // any of these names the gesture
  std::vector<const char*> window;  // one of these must be in the same text
};

const Gesture kGestures[] = {
    {"en", {"twist", "pinch", "two fingers"}, {"drag", "slider"}},
    {"en", {"tilt"}, {"arrow keys"}},
    {"en", {"shake", "jerk"}, {"space bar"}},
    {"fr", {"deux doigts", "pince"}, {"glisser", "curseur"}},
    {"fr", {"inclin"}, {"flèches"}},
    {"fr", {"secou", "coup sec"}, {"espace"}},
};

// The tutorial's, the help page's and the mini-games' texts that ask for such gestures.
const int32_t kGestureTexts[] = {2133, 2137, 2139, 3085, 3087, 3088, 3195};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool mentionsAny(const std::string& text, const std::vector<const char*>& words) {
  return std::any_of(words.begin(), words.end(),
                     [&](const char* w) { return text.find(w) != std::string::npos; });
}

TEST_F(TextFit, EveryTextAskingForAPhoneGestureSaysWhatTheMouseOrKeysDo) {
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    const std::string code = language();
    SCOPED_TRACE(code);
    if (code != "en" && code != "fr") continue;  // the gestures' words are known in these
    std::vector<int32_t> asking;
    for (int32_t id = 2048; id < 4096; ++id) {
      const std::string t = lower(text(id));
      bool asks = false;
      for (const Gesture& g : kGestures) {
        if (code != g.language || !mentionsAny(t, g.touch)) continue;
        asks = true;
        EXPECT_TRUE(mentionsAny(t, g.window))
            << id << " asks for \"" << g.touch.front() << "\" but not what a window player does: \""
            << text(id) << "\"";
      }
      if (asks) asking.push_back(id);
    }
    for (int32_t id : kGestureTexts)
      EXPECT_NE(std::find(asking.begin(), asking.end(), id), asking.end())
          << id << " no longer names its gesture: \"" << text(id) << "\"";
  }
}

}  // namespace
