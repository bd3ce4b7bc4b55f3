// Every text of the sample bundle, in every language it has, measured with the game's fonts
// against the box the screens give it: a one-line text narrower than its bar or plate, a
// wrapped text within its lines and never cut inside a word; and a text asking for a phone
// gesture says what a window player does instead.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "GameWidgetsTestSupport.h"
#include "UiTestSupport.h"
#include "game/assets/TextManager.h"
#include "game/life/GameTables.h"
#include "game/life/ZibState.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/UiRenderer.h"
#include "game/ui/WheelMenu.h"
#include "game/assets/DLCHandler.h"
#include "runtime/Image.h"
#include "game/world/ZibWorld.h"
#include "platform/engine/AppEngine.h"
#include "render/FontIPhone.h"
#include "render/ImageIPhone.h"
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

  // A text wrapped at a width as the game draws it: its line count, its widest drawn line
  // (without the space or bar a line ends on), and whether a line had to begin inside a word.
  struct Wrap {
    int32_t lines = 0, widest = 0;
    bool cutsWord = false;
  };
  Wrap wrap(int32_t id, int32_t style, int32_t width) {
    midp::String* s = tm->getString(id);
    midp::array<int16_t> layout(midp::TextManager::kSharedLayoutSize);
    Wrap w;
    w.lines = tm->wrapText(s, style, width, layout);
    const std::u16string_view t = s->units();
    auto ends = [](char16_t c) { return c == u' ' || c == u'|' || c == u'\n'; };
    for (int32_t i = 0; i < w.lines; ++i) {
      const size_t start = static_cast<size_t>(layout[i + 1]);
      size_t end = std::min(static_cast<size_t>(layout[i + 2]), t.size());
      while (end > start && ends(t[end - 1])) --end;
      if (start > 0 && !ends(t[start - 1]) && t[start - 1] != u'-') w.cutsWord = true;
      ReferenceCountedPointer<midp::String> line(midp::String::fromUtf16(t.substr(start, end - start)));
      w.widest = std::max(w.widest, tm->getStringWidth(line.get(), style));
    }
    return w;
  }
  // A wrapped text: every line within the width, no word cut, at most so many lines.
  void expectWraps(const std::string& where, int32_t id, int32_t style, int32_t width, int32_t lines) {
    if (id < 0 || tm->getString(id)->length() == 0) return;
    const Wrap w = wrap(id, style, width);
    EXPECT_LE(w.widest, width) << where << ": " << id << " \"" << text(id) << "\"";
    EXPECT_FALSE(w.cutsWord) << where << ": a word of " << id << " is cut: \"" << text(id) << "\"";
    EXPECT_LE(w.lines, lines) << where << ": " << id << " \"" << text(id) << "\"";
  }
  // A one-line text no wider than its box.
  void expectFits(const std::string& where, int32_t id, int32_t style, int32_t width) {
    if (id < 0) return;
    EXPECT_LE(tm->getTextWidth(id, style), width) << where << ": " << id << " \"" << text(id) << "\"";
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

// An action wheel is titled with its thing's name, wrapped at the width the wheel gives it
// (kept clear of the hub's end dot) on the hub's plate, which grows with the lines; three
// still keep it on the screen.
TEST_F(TextFit, EveryThingsNameFitsTheWheelsTitle) {
  ZibWorld* world = engine->getZibWorld();
  ASSERT_NE(world, nullptr);
  ASSERT_GT(world->getObjectTypeCount(), 20);
  ASSERT_GT(engine->getUiRenderer()->getSpriteWidth(WheelMenu::kEndDot), 0.0f) << "the hub's end dot is loaded";
  const int32_t width = WheelMenu().titleWidth();
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (int32_t type = 0; type < world->getObjectTypeCount(); ++type) {
      const int32_t id = world->getObjectNameId(type);
      if (id < 0 || tm->getString(id)->length() == 0) continue;
      EXPECT_LE(tm->wrapTextId(id, 4, width), 3) << "type " << type << ": " << id << " \"" << text(id) << "\"";
      EXPECT_LE(widestWord(id, 4), width) << "type " << type << ": " << id << " \"" << text(id) << "\"";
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
      {3204, 3203}, {3206, 3205}, {3216, 3215}, {3221, 2104}, {3234, 3233}, {2644, 2719}, {2645, 2719},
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

// A message or question box wraps its body at 200 points and scrolls a body taller than
// 200; the centred boxes never scroll, so their bodies must stand in those 200 points.
TEST_F(TextFit, EveryDialogBodyWrapsWithinItsWindow) {
  ZibState* zs = engine->getZibState();
  std::vector<int32_t> centred = {2634, 2635, 2805, 2817, 2818, 2867, 2868, 2887, 2888, 3109, 3150};
  for (int32_t c = 0; c < zs->getCareerCount(); ++c) centred.push_back(zs->getPromotionNeedsTextId(c));
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(engine.get()));
  DialogPanel* dialog = scene->getDialogPanel();
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    const int32_t line = tm->getFontHeight(3);
    int32_t tallest = -1, tallestLines = 0;
    for (int32_t id = 2048; id < 4096; ++id) {
      if (tm->getString(id)->length() == 0 || text(id).rfind("https://", 0) == 0) continue;
      expectWraps("dialog body", id, 3, 200, INT_MAX);
      const int32_t lines = wrap(id, 3, 200).lines;
      if (lines > tallestLines) tallest = id, tallestLines = lines;
    }
    for (int32_t id : centred) expectWraps("centred dialog body", id, 3, 200, 200 / line);
    // The tallest body, and a body three times as tall, in a message box: a window of all
    // its lines up to 200 points, and the rest reached by scrolling.
    ASSERT_GT(tallest, 0);
    midp::StringBuffer* thrice = tm->nextBuffer();
    for (int32_t k = 0; k < 3; ++k) thrice->append(tm->getString(tallest))->append(u' ');
    tm->setDynamicString(-12, thrice);
    for (int32_t body : {tallest, -12}) {
      const int32_t content = wrap(body, 3, 200).lines * line;
      scene->showMessage(body, 2094);
      EXPECT_EQ(dialog->getContentHeight(), content) << body;
      EXPECT_EQ(dialog->getVisibleHeight(), std::clamp(content, 50, 200)) << body;
      if (content > 200) {
        EXPECT_EQ(dialog->getVerticalMin(), static_cast<float>(200 - content)) << "scrolls to the last line";
        EXPECT_EQ(dialog->getVerticalMax(), 0.0f);
      }
    }
    EXPECT_GT(wrap(-12, 3, 200).lines * line, 200) << "the long body scrolls";
  }
}

// The amount cards (a purchase, a sale, a floor or wall, the home upgrade, a shift's pay)
// write their caption at the left of their 200-point row and the amount at its right: the
// caption keeps a gap to the largest amount it stands beside.
TEST_F(TextFit, EveryAmountCaptionFitsBesideItsAmount) {
  ZibState* zs = engine->getZibState();
  ZibWorld* world = engine->getZibWorld();
  ASSERT_NE(world, nullptr);
  int32_t price = 0, sale = 0, salary = 0;
  for (int32_t t = 0; t < world->getObjectTypeCount(); ++t) {
    price = std::max(price, world->getObjectPrice(t));
    sale = std::max(sale, world->getObjectSellValue(t));
  }
  for (int32_t c = 0; c < zs->getCareerCount(); ++c)
    for (int32_t l = 0; l < zs->getCareerLevelCount(c); ++l) salary = std::max(salary, zs->getCareerSalary(c, l));
  ASSERT_GT(price, 0);
  ASSERT_GT(salary, 0);
  // Buy price, sell price, the upgrade's price (the second upgrade costs 2500), the salary.
  const std::pair<int32_t, int32_t> kRows[] = {{2810, price}, {2811, sale}, {2891, 2500}, {2747, salary}};
  constexpr int32_t kRow = 200, kGap = 8;
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (auto [caption, amount] : kRows) {
      midp::StringBuffer* b = tm->nextBuffer();
      tm->formatMoney(amount);
      ReferenceCountedPointer<midp::String> money(b->toString());
      EXPECT_LE(tm->getTextWidth(caption, 3) + kGap + tm->getStringWidth(money.get(), 3), kRow)
          << "\"" << text(caption) << "\" beside \"" << money->toUtf8() << "\"";
    }
  }
}

// Each item of the action wheel is one line on its bar: 200 points less the bar's two
// 20-point rounded ends. The items are the actions, their groups, the people to call and
// the things (seeds, recipes) to use.
TEST_F(TextFit, EveryWheelItemFitsItsBar) {
  ZibState* zs = engine->getZibState();
  ZibWorld* world = engine->getZibWorld();
  ASSERT_GT(zs->getActionCount(), 20);
  const std::vector<int32_t> labels = gamewidgets::wheelItemTexts(zs, world);
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (int32_t id : labels) expectFits("wheel item", id, 4, 200 - 2 * 20);
  }
}

// A content pack's action on the wheel: its name, centred on its bar, and the pack's tag,
// centred right of it and a little above, never overlap in any language.
TEST_F(TextFit, EveryPackActionsNameKeepsClearOfItsPacksTag) {
  midp::ImageIPhone::installPlatform();  // the tags' pictures as the game decodes them
  midp::DLCHandler::getInstance()->autoInstallPacks();
  ZibState* zs = engine->getZibState();
  int32_t tagged = 0;
  for (int32_t a = 0; a < zs->getActionCount(); ++a) {
    const int32_t pack = zs->getActionPackValue(a);
    midp::Image* tag = pack >= 0 ? midp::DLCHandler::getInstance()->loadPackTagImage(pack) : nullptr;
    if (!tag || tag->getWidth() <= 0) continue;
    ++tagged;
    // The tag's box, about the text's centre.
    const int32_t tagLeft = WheelMenu::kPackTagDx - tag->getWidth() / 2;
    const int32_t tagTop = WheelMenu::kPackTagDy - tag->getHeight() / 2;
    const int32_t tagBottom = tagTop + tag->getHeight();
    for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
      tm->setLanguageIndex(lang);
      const int32_t id = zs->getActionLabel(a);
      const int32_t textRight = (tm->getTextWidth(id, 4) + 1) / 2;
      const int32_t textTop = -tm->getFontHeight(4) / 2, textBottom = textTop + tm->getFontHeight(4);
      const bool besideEachOther = textRight <= tagLeft;
      const bool aboveEachOther = tagBottom <= textTop || textBottom <= tagTop;
      EXPECT_TRUE(besideEachOther || aboveEachOther)
          << language() << ": action " << a << " \"" << text(id) << "\" ends " << textRight
          << " right of its centre, its pack's tag (" << tag->getWidth() << " x " << tag->getHeight()
          << ") starts " << tagLeft;
    }
  }
  EXPECT_GT(tagged, 0) << "the bundle's packs tag an action";
}

// The rows of the game's lists, at the information panel's 330-point pages (rows 310 wide)
// and the create-a-person cards: each text in the part of its row the layout leaves it.
TEST_F(TextFit, EveryListRowsTextFitsItsRow) {
  ZibState* zs = engine->getZibState();
  ZibWorld* world = engine->getZibWorld();
  UiRenderer* r = engine->getUiRenderer();
  ASSERT_NE(r, nullptr);
  const GameTables& gd = zs->getTables();
  constexpr int32_t kRow = 310, kPage = 330;
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    const int32_t line3 = tm->getFontHeight(3), line4 = tm->getFontHeight(4);
    // Catalogue: the name under the picture (163 wide from 135 down) above the price.
    int32_t shown = 0;
    for (int32_t c = 0; c < 64; ++c)
      for (int32_t i = 0; i < world->countCatalogueObjects(c); ++i, ++shown)
        expectWraps("catalogue card", world->getObjectNameId(world->getCatalogueObjectAt(i, c)), 4, 163,
                    (185 - line4 - 135) / line4);
    EXPECT_GT(shown, 10) << "the catalogue was read";
    // Inventory and recipes: the name in 120 points beside the icon, left of the count or
    // of the ingredients, within the 40-point row.
    for (int32_t i = 0; i < world->getItemDefCount(); ++i)
      expectWraps("inventory row", world->getItemNameId(i), 3, 120, 40 / line3);
    // A shop's stock: the name in half the row (the shop's list is 233 wide, its rows 20
    // less) beside the icon, left of the wanted count.
    for (int32_t i = 0; i < world->getItemDefCount(); ++i)
      expectWraps("shop stock row", world->getItemNameId(i), 3, (233 - 20) / 2, 40 / line3);
    // Skills: the names' column leaves the bars the rest of the row; each rank is written
    // on its bar.
    int32_t widestSkill = 0;
    for (int32_t k = 0; k < zs->getSkillCount(); ++k)
      widestSkill = std::max(widestSkill, tm->getTextWidth(zs->getSkillNameId(k), 3));
    const int32_t skillBar = kRow - 12 - 12 - (32 + widestSkill + 12);
    for (int32_t k = 0; k < zs->getSkillCount(); ++k)
      for (int32_t j = 0; j < gd.skillRankNameIds[k].length; ++j)
        expectFits("skill bar", gd.skillRankNameIds[k][j], 3, skillBar - 12);
    // Contacts: the name from 20 points in to the relationship bar (150 wide, centred 20
    // points right of the row's middle).
    for (int32_t p = 1; p < zs->getZibCount(); ++p)
      expectFits("contacts row", zs->getZibNameId(p), 4, kRow / 2 + 20 - 75 - 20 - 4);
    // Career page: label and value in the right half, left of the next-page arrow, the days
    // in the left box, the level title left of the career's emblem.
    const int32_t besideRoom = InfoPanel::careerValuesRight(r) - InfoPanel::careerLabelsLeft();
    for (int32_t c = 0; c < zs->getCareerCount(); ++c) {
      auto beside = [&](int32_t label, int32_t valueWidth, const std::string& value) {
        EXPECT_LE(tm->getTextWidth(label, 3) + 8 + valueWidth, besideRoom)
            << "career page: \"" << text(label) << "\" beside \"" << value << "\"";
      };
      auto width = [&](int32_t id) { return id >= 0 ? tm->getTextWidth(id, 3) : 0; };
      beside(2745, width(zs->getCareerNameId(c)), text(zs->getCareerNameId(c)));
      beside(2749, width(world->getObjectNameId(zs->getCareerWorkplace(c))),
             text(world->getObjectNameId(zs->getCareerWorkplace(c))));
      beside(2750, width(zs->getZibNameId(zs->getCareerBoss(c))), text(zs->getZibNameId(zs->getCareerBoss(c))));
      const float emblem = r->getSpriteWidth(zs->getCareerIcon(c));
      for (int32_t l = 0; l < zs->getCareerLevelCount(c); ++l) {
        midp::StringBuffer* b = tm->nextBuffer();
        tm->formatMoney(zs->getCareerSalary(c, l));
        ReferenceCountedPointer<midp::String> salary(b->toString());
        beside(2747, tm->getStringWidth(salary.get(), 3), salary->toUtf8());
        const int32_t level = zs->getCareerLevelNameId(c, l);
        EXPECT_LE(125 + width(level) / 2, 251 - static_cast<int32_t>(emblem) / 2 - 4)
            << "career page level title: " << level << " \"" << text(level) << "\"";
        b = tm->nextBuffer();
        bool first = true;
        for (int32_t d = 0; d < 7; ++d) {
          if ((zs->getCareerWorkDays(c, l) & (4 << d)) == 0) continue;
          if (!first) tm->appendText(2051);
          tm->appendText(2752 + d);
          first = false;
        }
        ReferenceCountedPointer<midp::String> days(b->toString());
        EXPECT_LE(tm->getStringWidth(days.get(), 3), kPage / 2 - 10 - 2 * 4) << "career page days: " << days->toUtf8();
      }
    }
    // Create-a-person: a lifetime wish's card (160 wide) with its name and, below the
    // rule, its description; a trait's name beside its tick in a 40-point row.
    for (int32_t i = 0; i < zs->getLifetimeWishCount(); ++i) {
      expectFits("lifetime wish card", zs->getLifetimeWishNameId(i), 4, 160 - 2 * 8);
      expectWraps("lifetime wish card", zs->getLifetimeWishDescId(i), 4, 160 - 12, 2 * (179 - 148) / line4);
    }
    for (int32_t t = 0; t < zs->getTraitCount(); ++t)
      expectWraps("traits row", zs->getTraitNameId(t), 4, 160 - 35, 40 / line4);
  }
}

// The heads-up display's plates: the money (up to the most a game can hold) on its badge,
// the day and time on the clock, a relationship's state on the partner's 220-point bar, and
// on the needs page the mood line in its box beside bars the names' column leaves room for.
// The profile page lists the player's traits in the box at the right half of its 330-point
// page (165 wide), a little in from its left border: each name ends clear of the right one.
TEST_F(TextFit, EveryTraitNameFitsTheProfilesTraitsBox) {
  ZibState* zs = engine->getZibState();
  ASSERT_GT(zs->getTraitCount(), 5);
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (int32_t t = 0; t < zs->getTraitCount(); ++t)
      expectFits("profile traits box", zs->getTraitNameId(t), 3,
                 InfoPanel::kPageWidth / 2 - InfoPanel::kTraitsInset - 4);
  }
}

TEST_F(TextFit, EveryHudTextFitsItsPlate) {
  ZibState* zs = engine->getZibState();
  UiRenderer* r = engine->getUiRenderer();
  ASSERT_NE(r, nullptr);
  const GameTables& gd = zs->getTables();
  const int32_t money = static_cast<int32_t>(r->getSpriteWidth(277)), clock = static_cast<int32_t>(r->getSpriteWidth(39));
  ASSERT_GT(money, 40);
  ASSERT_GT(clock, 40);
  auto width = [&](midp::StringBuffer* b) {
    ReferenceCountedPointer<midp::String> s(b->toString());
    return tm->getStringWidth(s.get(), 3);
  };
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(language());
    for (int32_t amount : {999999, -999999}) {
      midp::StringBuffer* b = tm->nextBuffer();
      tm->formatMoney(amount);
      // Centred on the badge, clear of the coin at its left end (20 points and 2 of air).
      EXPECT_LE(width(b), money - 2 * 22) << "money badge: " << b->toString()->toUtf8();
    }
    for (int32_t d = 0; d < 7; ++d) {
      midp::StringBuffer* b = tm->nextBuffer();
      tm->appendText(2752 + d);
      tm->appendCString(".  ");
      tm->appendTime(23 * 60 + 58);
      EXPECT_LE(width(b), clock - 2 * 8) << "clock: " << b->toString()->toUtf8();
    }
    for (int32_t i = 0; i < gd.relStateNameIds.length; ++i)
      expectFits("partner's relationship bar", gd.relStateNameIds[i], 3, 220 - 2 * 12);
    int32_t widestNeed = 0;
    for (int32_t i = 0; i < zs->getNeedCount(); ++i)
      widestNeed = std::max(widestNeed, tm->getTextWidth(zs->getNeedNameId(i), 3));
    EXPECT_GE(330 - 40 - (10 + widestNeed + 12), 330 / 2) << "the needs' bars keep half the page";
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

// The French texts speak to the player as "vous": no text says "tu", "ton", "ta", "tes",
// "toi", "te" or "t'", so a player never meets both within one game.
TEST_F(TextFit, TheFrenchTextsSayVousToThePlayerNeverTu) {
  int32_t french = -1;
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    if (language() == "fr") french = lang;
  }
  ASSERT_GE(french, 0);
  tm->setLanguageIndex(french);
  const std::vector<std::string> tu = {"tu", "ton", "ta", "tes", "toi", "te"};
  const std::vector<std::string> vous = {"vous", "votre", "vos"};
  int32_t saysVous = 0;
  for (int32_t id = 2048; id < 4096; ++id) {
    const std::string t = lower(text(id));
    bool usesVous = false;
    // Words are runs of letters (any byte of a UTF-8 sequence counts as one); "t'" is a word
    // followed by an apostrophe.
    auto apostrophe = [&](size_t at) { return t[at] == '\'' || t.compare(at, 3, "\xE2\x80\x99") == 0; };
    auto letter = [&](size_t at) {
      const unsigned char c = static_cast<unsigned char>(t[at]);
      return (std::isalpha(c) || c >= 0x80) && !apostrophe(at);
    };
    for (size_t i = 0; i < t.size();) {
      if (!letter(i)) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < t.size() && letter(end)) ++end;
      const std::string word = t.substr(i, end - i);
      const bool elided = end < t.size() && apostrophe(end);
      EXPECT_FALSE(std::find(tu.begin(), tu.end(), word) != tu.end() || (elided && word == "t"))
          << id << " says \"" << word << "\": \"" << text(id) << "\"";
      usesVous |= std::find(vous.begin(), vous.end(), word) != vous.end();
      i = end;
    }
    saysVous += usesVous;
  }
  EXPECT_GT(saysVous, 100) << "the French texts were read";
}

// The tutorial's walking card says what walking is: where to tap (the floor) and that the
// Zib then walks there, in every language whose words are known here; and, as the tutorial
// goes on only once an action is chosen from a thing's wheel, that this is what to do next.
TEST_F(TextFit, TheWalkingCardSaysToTapTheFloorForTheZibToWalkThereThenToChooseAnAction) {
  constexpr int32_t kWalkTitle = 3196, kWalkBody = 3197;
  struct Words {
    const char* language;
    std::vector<const char*> title, floor, walk, next;
  } const kWords[] = {{"en", {"walk"}, {"floor"}, {"walks"}, {"tap a thing and choose"}},
                      {"fr", {"march"}, {"sol"}, {"marche"}, {"un objet et choisissez"}}};
  int32_t checked = 0;
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    for (const Words& w : kWords) {
      if (language() != w.language) continue;
      SCOPED_TRACE(w.language);
      const std::string title = lower(text(kWalkTitle)), body = lower(text(kWalkBody));
      ASSERT_TRUE(mentionsAny(title, w.title)) << "the card is the walking one: \"" << text(kWalkTitle) << "\"";
      EXPECT_TRUE(mentionsAny(body, w.floor)) << "where to tap: \"" << text(kWalkBody) << "\"";
      EXPECT_TRUE(mentionsAny(body, w.walk)) << "that the Zib walks there: \"" << text(kWalkBody) << "\"";
      EXPECT_TRUE(mentionsAny(body, w.next)) << "what to do next: \"" << text(kWalkBody) << "\"";
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2) << "both languages were read";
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
