// The game's list kinds, the wheel menu, the info panel's pages and the 3D previews on both
// GL versions through the game's own GL path, over a new game of the sample bundle with a
// few persons met, skills learnt, items owned (a recipe among them) and dreams found.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "GameWidgetsTestSupport.h"
#include "UiPictureSupport.h"
#include "UiTestSupport.h"
#include "bridges/MTXStoreManager.h"
#include "game/assets/DLCHandler.h"
#include "game/assets/Model.h"
#include "game/assets/ModelManager.h"
#include "game/life/ZibState.h"
#include "game/ui/Button.h"
#include "game/ui/DialogPanel.h"
#include "game/ui/InfoPanel.h"
#include "game/ui/ListWidget.h"
#include "game/ui/ModelPreview.h"
#include "game/ui/SceneMenu.h"
#include "game/ui/TextListPanel.h"
#include "game/ui/WheelMenu.h"
#include "m3g/Camera.h"
#include "runtime/ScreenAdapter.h"
#include "runtime/String.h"

using namespace uipic;

namespace gamepic {

struct Stage {
  UiTarget& t;
  SceneGame& game;
  ZibState* zs;
  ZibWorld* zw;
};
using Painter = std::function<void(Stage&)>;

struct Picture {
  const char* name;
  Painter paint;
  int agreementSlack = 60;
  Screen screen = kPhone;
};

// Data that fills every page: persons in each colour set, skills with points, items with a
// recipe whose ingredients are partly owned, a career, dreams in each state.
void stock(AppEngine* app, ZibState* zs, ZibWorld* zw) {
  int32_t colour[3] = {-1, -1, -1};
  for (int32_t s = 1; s < 15; ++s) {
    const int32_t f = zs->getRelStateFlags(s);
    int32_t& slot = colour[(f & 1) ? 1 : (f & 2) ? 2 : 0];
    if (slot < 0) slot = s;
  }
  int32_t person = 2;
  for (int32_t s : colour)
    if (s > 0) zs->setRelationshipState(person++, s);
  // Skill k holds k whole points (a call adds a fraction of a point).
  for (int32_t k = 0; k < zs->getSkillCount(); ++k)
    for (int32_t n = 0; n < 200 && zs->getSkillPoints(k) < (k % 5) * 65536; ++n) zs->addSkillPoints(k);
  int32_t recipe = -1;
  for (int32_t item = 0; item < 56 && recipe < 0; ++item)
    if ((zw->getItemCategories(item) & 4) && zw->getRecipeOfItem(item) >= 0) recipe = item;
  if (recipe >= 0) {
    zs->addItems(recipe, 1);
    zs->addItems(zw->getRecipeIngredient(zw->getRecipeOfItem(recipe), 0), 2);
  }
  zs->addItems(0, 1);
  zs->addItems(1, 1);
  for (int32_t d : {0, 3, 5}) app->markDreamDiscovered(d);
  app->markDreamFulfilled(3);
}

FrameImage renderPicture(int version, const Picture& p) {
  gamewidgets::BundleRoots roots;
  // The model manager is the process's: textures of the other GL version's context go.
  midp::ModelManager::getInstance()->releaseResources();
  UiTarget target(version, true, p.screen);
  EXPECT_TRUE(target.ok());
  if (!target.ok() || !target.engine->getZibState()) return {};
  target.engine->setRandomSeed(7);
  ReferenceCountedPointer<SceneGame> game(new SceneGame(target.engine.get()));
  Stage stage{target, *game, target.engine->getZibState(), target.engine->getZibWorld()};
  stock(target.engine.get(), stage.zs, stage.zw);
  target.clear(0x203040);
  p.paint(stage);
  target.engine->getUiRenderer()->render(target.graphics.get());
  EXPECT_EQ(target.device->getError(), GLenum(GL_NO_ERROR)) << p.name << " on ES " << version;
  return target.present();
}

void paintList(Stage& s, int32_t kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t selection = -1) {
  ListWidget* list = s.game.getList(kind);
  list->open(x, y, w, h, true);
  if (selection >= 0) list->fill(selection);
  list->open(x, y, w, h, true);
  list->paint(s.t.graphics.get());
}

void paintWheel(Stage& s, int32_t n, float scroll, int32_t packItem = -1, int32_t packAction = 0,
                int32_t title = 2163, std::vector<int32_t> labels = {2164, 2165, 2166, 2167, 2168, 2170, 2163}) {
  ReferenceCountedPointer<WheelMenu> wheel(new WheelMenu());
  wheel->setOwner(&s.game);
  midp::array<int32_t> items(5 + n), actions(5 + n);
  items[0] = n;
  items[1] = title;
  for (int32_t i = 0; i < n; ++i) items[5 + i] = labels[static_cast<size_t>(i) % labels.size()];
  if (packItem >= 0) actions[5 + packItem] = packAction;
  wheel->open(items, actions, 2);
  wheel->setVerticalOffset(wheel->getVerticalOffset() + scroll);
  items[2] = 1;
  wheel->paint(s.t.graphics.get());
}

// A player's tap on the play view's buff panel at the top left (it opens or closes), and its
// opening or closing run to the end.
void tapBuffPanel(Stage& s) {
  int32_t x = 10, y = 60;  // on the panel, open or closed
  midp::ScreenAdapter::getInstance()->logicalToDevice(x, y);
  ASSERT_TRUE(s.game.handleHudTouch(x, y));
  s.game.updateHud(1000);
}

// The play view with the buffs given in the panel's slots from the first, the panel opened
// or closed by the player.
void paintBuffPanel(Stage& s, const std::vector<int32_t>& buffs, bool open = true) {
  s.game.setGameState(SceneGame::STATE_PLAY);
  s.zs->resetBuffs();
  for (size_t i = 0; i < buffs.size(); ++i) s.zs->setBuffSlot(static_cast<int32_t>(i), buffs[i]);
  if (s.game.isBuffPanelOpen() != open) tapBuffPanel(s);
  ASSERT_EQ(s.game.isBuffPanelOpen(), open);
  s.game.updateHud(1000);  // the money and mood shown as they are
  s.game.paintHud(s.t.graphics.get());
}

// The bundle's French texts from here on.
void speakFrench(Stage& s) {
  midp::TextManager* tm = s.t.engine->getTextManager();
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    if (tm->getLanguageCode() && tm->getLanguageCode()->toUtf8() == "fr") return;
  }
  ADD_FAILURE() << "the bundle has no French texts";
}

// The play view's bar with the banner of a dream just fulfilled (dream 3, in the slot of
// the offered wish), as it stands before it scrolls: its words and the dream's name.
void paintDreamFulfilled(Stage& s) {
  s.game.setGameState(SceneGame::STATE_PLAY);
  s.game.showGoalComplete(3, 4);
  ASSERT_TRUE(s.game.isTickerRunning());
  EXPECT_EQ(s.game.getTickerText(0), 2631);
  EXPECT_EQ(s.game.getTickerText(1), s.zs->getGoalNameId(3));
  s.game.paintHud(s.t.graphics.get());
}

// The job offer's card for the career with the most work days (its days take the most
// room in their box), as the wall phone shows it, with the workplace's name.
void paintCareerOffer(Stage& s) {
  int32_t career = 0, most = -1;
  for (int32_t c = 0; c < s.zs->getCareerCount(); ++c) {
    const int32_t days = __builtin_popcount(static_cast<uint32_t>(s.zs->getCareerWorkDays(c, 0)));
    if (days > most) {
      most = days;
      career = c;
    }
  }
  // Every career has a picture of its own in the atlas, and the card shows the offered one.
  UiRenderer* ui = s.t.engine->getUiRenderer();
  std::set<int32_t> pictures;
  for (int32_t c = 0; c < s.zs->getCareerCount(); ++c) {
    const int32_t picture = s.zs->getCareerDescId(c);
    EXPECT_GT(ui->getSpriteWidth(picture), 20.0f) << "career " << c << "'s picture " << picture;
    EXPECT_GT(ui->getSpriteHeight(picture), 20.0f) << "career " << c << "'s picture " << picture;
    pictures.insert(picture);
  }
  EXPECT_EQ(pictures.size(), static_cast<size_t>(s.zs->getCareerCount()));
  struct Drawn : UiRenderer::Recorder {
    std::vector<int32_t> sprites;
    void sprite(int32_t id, float, float, float, float, float) override { sprites.push_back(id); }
    void rendered() override {}
  } drawn;
  s.game.offerJobLevel(career, 0, true);
  ASSERT_EQ(s.game.getGameState(), SceneGame::STATE_CAREER_OFFER);
  ui->setRecorder(&drawn);
  s.game.paint(s.t.graphics.get());
  ui->setRecorder(nullptr);
  EXPECT_NE(std::find(drawn.sprites.begin(), drawn.sprites.end(), s.zs->getCareerDescId(career)), drawn.sprites.end())
      << "the card shows the career's picture";
}

void paintPanel(Stage& s, int32_t page, float slide = 0, int32_t detail = -1, int32_t target = -1) {
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(&s.game);
  panel->open(page);
  if (slide != 0) panel->setHorizontalOffset(panel->getHorizontalOffset() + slide);
  if (detail != -1) panel->setDetailPage(detail, target);
  panel->paint(s.t.graphics.get());
}

// The widest texts of their boxes in French (the texts of the text-fit checks that come
// nearest their edges): the wheel's four widest items, ...
std::vector<int32_t> widestFirst(midp::TextManager* tm, std::vector<int32_t> ids, int32_t style) {
  std::stable_sort(ids.begin(), ids.end(),
                   [&](int32_t a, int32_t b) { return tm->getTextWidth(a, style) > tm->getTextWidth(b, style); });
  return ids;
}

void paintWidestWheel(Stage& s) {
  speakFrench(s);
  const std::vector<int32_t> widest =
      widestFirst(s.t.engine->getTextManager(), gamewidgets::wheelItemTexts(s.zs, s.zw), 4);
  paintWheel(s, 4, 0, -1, 0, 2163, {widest.begin(), widest.begin() + 4});
}

// ... the career page of the job whose work days fill their box the most, ...
void paintWidestCareer(Stage& s) {
  speakFrench(s);
  midp::TextManager* tm = s.t.engine->getTextManager();
  int32_t career = 0, widest = -1;
  for (int32_t c = 0; c < s.zs->getCareerCount(); ++c) {
    midp::StringBuffer* b = tm->nextBuffer();
    for (int32_t d = 0; d < 7; ++d)
      if (s.zs->getCareerWorkDays(c, 0) & (4 << d)) {
        tm->appendText(2752 + d);
        tm->appendText(2051);
      }
    ReferenceCountedPointer<midp::String> days(b->toString());
    if (tm->getStringWidth(days.get(), 3) > widest) widest = tm->getStringWidth(days.get(), 3), career = c;
  }
  s.zs->setCareer(career, 0);
  paintPanel(s, 1);
}

// ... the message box with the bundle's tallest body (a help page's), open, ...
void paintTallestMessage(Stage& s) {
  speakFrench(s);
  midp::TextManager* tm = s.t.engine->getTextManager();
  int32_t tallest = -1, lines = 0;
  for (int32_t id = 2048; id < 4096; ++id)
    if (tm->getString(id)->length() > 0 && tm->wrapTextId(id, 3, 200) > lines) tallest = id, lines = tm->getWrappedLineCount();
  // The help pages' titles and bodies.
  const std::pair<int32_t, int32_t> kHelp[] = {{2129, 2128}, {2135, 2134}, {2137, 2136}, {2139, 2138}, {2141, 2140}};
  const auto page = std::find_if(std::begin(kHelp), std::end(kHelp), [&](auto p) { return p.first == tallest; });
  ASSERT_NE(page, std::end(kHelp)) << "the tallest body, " << tallest << ", is a help page's";
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(s.t.engine.get()));
  scene->initSharedMenus();
  scene->showMessage(page->first, page->second);
  scene->getDialogPanel()->update(501);
  scene->paintDialog(s.t.graphics.get());
}

// ... and the play view's bar with the most money a game holds.
void paintRichestHud(Stage& s) {
  speakFrench(s);
  s.game.setGameState(SceneGame::STATE_PLAY);
  s.zs->addMoney(999999);
  s.game.updateHud(600000);
  s.game.paintHud(s.t.graphics.get());
}

// A card of the game's own states, opened (past its pop-in): ...
void paintOpenCard(Stage& s) {
  s.game.initSharedMenus();  // the layouts' line metrics, as the scene's start sets them
  s.game.getDialogPanel()->update(501);
  s.game.paint(s.t.graphics.get());
}

// ... the home upgrade's question with its price (or, short of money, its refusal) over
// the home, ...
void paintUpgradeCard(Stage& s, int32_t money) {
  s.zs->setMilestone(16);  // the first upgrade is offered
  s.zs->addMoney(money - s.zs->getMoney());
  s.game.setState(SceneGame::STATE_MENU_PAGE);
  s.game.setMenuPage(money >= s.zw->getHouseUpgradeCost() ? 10 : 11);
  paintOpenCard(s);
}
void paintUpgradeQuestion(Stage& s) { paintUpgradeCard(s, 1445); }
void paintUpgradeRefusal(Stage& s) { paintUpgradeCard(s, 300); }

// ... the question of a purchase in build mode, with the name and price of the game's
// first piece for sale, ...
void paintBuyCard(Stage& s) {
  int32_t type = -1;
  for (int32_t c = 0; c < s.zw->getCatalogueTabCount() && type < 0; ++c)
    for (int32_t n = 0; n < s.zw->countCatalogueObjects(c) && type < 0; ++n)
      if (s.zw->getObjectPrice(s.zw->getCatalogueObjectAt(n, c)) > 0 &&
          s.zw->getObjectPack(s.zw->getCatalogueObjectAt(n, c)) == -1)  // the game's own, not a pack's
        type = s.zw->getCatalogueObjectAt(n, c);
  ASSERT_GE(type, 0);
  s.game.setBuildSelection(type);
  s.game.setState(SceneGame::STATE_MENU_PAGE);
  s.game.setMenuPage(5);
  paintOpenCard(s);
}

// ... the pay of a shift done, on the same card, ...
void paintShiftPayCard(Stage& s) {
  s.zs->setCareer(0, 0);
  s.game.setState(SceneGame::STATE_SHIFT_PAY);
  paintOpenCard(s);
}

// ... and what the first promotion asking two things needs, with the boss's words.
void paintPromotionNeedsCard(Stage& s) {
  for (int32_t c = 0; c < s.zs->getCareerCount(); ++c)
    for (int32_t l = 1; l < s.zs->getCareerLevelCount(c); ++l) {
      const midp::array<int8_t>& needs = s.zs->getPromotionRequirements(c, l);
      if (needs.length >= 4 && needs[0] != -1 && needs[2] != -1) {
        s.zs->setCareer(c, l - 1);
        s.game.showPromotionRequirements(c, l);
        paintOpenCard(s);
        return;
      }
    }
  ADD_FAILURE() << "no promotion asks two things";
}

// The same painting in French.
Painter inFrench(Painter paint) {
  return [paint](Stage& s) {
    speakFrench(s);
    paint(s);
  };
}

// The profile of a named Zib with the five traits of a first start; scrolled, its last
// goals (the new game's lifetime wish has many).
void paintProfilePage(Stage& s, bool scrolled) {
  ReferenceCountedPointer<midp::String> name(midp::String::fromUtf8("Ann"));
  s.t.engine->setCurrentSlotName(name.get());
  for (int32_t t : {0, 2, 12, 14, 16}) s.zs->addPlayerTrait(t);
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(&s.game);
  panel->open(5);
  if (scrolled) {
    ASSERT_LT(panel->getVerticalMin(), 0.0f) << "the goals run past the page";
    panel->setVerticalOffset(panel->getVerticalMin());
  }
  panel->paint(s.t.graphics.get());
}
void paintProfile(Stage& s) { paintProfilePage(s, false); }
void paintProfileScrolled(Stage& s) { paintProfilePage(s, true); }

// The wishes page with the offer of a known seed (the wish walk starts from a random place
// of the new game: started again here, both GL versions offer the same wish).
void paintWishesPage(Stage& s) {
  s.t.engine->setRandomSeed(7);
  s.zs->resetWishes();
  s.zs->offerNewWish();
  paintPanel(s, 3);
}

// The house's loading screen half way, its tip entered.
void paintLoading(Stage& s) {
  s.game.updateLoadingScreen(0, 100);
  s.game.updateLoadingScreen(2500, 100);
  s.game.paintLoadingScreen(s.t.graphics.get());
}

// The language list of the options, each language named in its own words.
void paintLanguages(Stage& s) {
  ReferenceCountedPointer<uitest::RecordingScene> scene(new uitest::RecordingScene(s.t.engine.get()));
  scene->initSharedMenus();
  midp::TextManager* tm = s.t.engine->getTextManager();
  midp::array<int32_t> rows(5 + tm->getLanguageCount());
  rows[0] = tm->getLanguageCount();
  rows[1] = 1;
  rows[2] = tm->getLanguageIndex();
  midp::array<ReferenceCountedPointer<midp::String>> names(tm->getLanguageCount());
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) names[lang] = tm->getStringInLanguage(0, lang);
  scene->getTextListPanel()->fill(rows, names);
  scene->getTextListPanel()->paint(s.t.graphics.get());
}

// The saved games as the menu lists them to resume one: slots 0 and 2 hold games, the
// first is selected with its picture, and the delete button stands below the back button.
void paintSavedGames(Stage& s) {
  for (auto [slot, name] : {std::pair{0, "Ann"}, {2, "Bo"}}) {
    s.t.engine->selectSlot(slot);
    ReferenceCountedPointer<midp::String> n(midp::String::fromUtf8(name));
    s.t.engine->setCurrentSlotName(n.get());
    s.t.engine->getZibState()->addMoney(1000 * (slot + 1));
    s.t.engine->startGameInCurrentSlot();
  }
  s.t.engine->selectSlot(0);
  ReferenceCountedPointer<SceneMenu> menu(new SceneMenu(s.t.engine.get()));
  menu->setMenuState(SceneMenu::STATE_SLOTS);
  menu->prepareSlotPreview();
  ListWidget* list = menu->getList(ListWidget::SAVE_SLOTS);
  list->fill(0);
  list->setSelectState(1);
  list->update(100);
  menu->paintSlotList(s.t.graphics.get());
  Button* del = menu->getButton(2048);
  ASSERT_NE(del, nullptr);
  EXPECT_TRUE(del->isActive()) << "the delete button is drawn and takes a press";
}

const Picture kPictures[] = {
    // Slots 1, 3 and 4 hold games; the menu picks a slot for a new game, so the empty
    // ones are dimmed; every used card shows the picture inside its frame, its Zib's name
    // and its game's day and money.
    {"list-slots", [](Stage& s) {
       for (auto [slot, name] : {std::pair{1, "Ann"}, {3, "Bo"}, {4, "Cy"}}) {
         s.t.engine->selectSlot(slot);
         ReferenceCountedPointer<midp::String> n(midp::String::fromUtf8(name));
         s.t.engine->setCurrentSlotName(n.get());
         s.t.engine->getZibState()->addMoney(1000 * slot);
         s.t.engine->startGameInCurrentSlot();
       }
       s.t.engine->selectSlot(3);
       ReferenceCountedPointer<SceneMenu> menu(new SceneMenu(s.t.engine.get()));
       menu->setMenuState(8);
       menu->getSlotPreview()->showTazlet(0);
       ListWidget* list = menu->getList(ListWidget::SAVE_SLOTS);
       list->open(0, 60, 480, 200, true);
       list->setSelectState(1);
       list->update(100);
       list->paint(s.t.graphics.get());
     }},
    {"list-wishes", [](Stage& s) { paintList(s, ListWidget::LIFETIME_WISHES, 0, 40, 480, 240); }},
    {"list-traits", [](Stage& s) {
       for (int32_t t : {1, 3}) s.zs->addPlayerTrait(t);
       s.t.clear(0xE4ECF4);  // the create-a-person page's light panel, under dark names
       paintList(s, ListWidget::TRAITS, 40, 40, 400, 240);
     }},
    {"list-dreams", [](Stage& s) { paintList(s, ListWidget::DREAMS, 40, 40, 400, 200); }},
    {"list-skills", [](Stage& s) { paintList(s, ListWidget::SKILLS, 40, 40, 400, 240); }},
    {"list-items", [](Stage& s) { paintList(s, ListWidget::OWNED_ITEMS, 40, 40, 400, 200); }},
    {"list-persons", [](Stage& s) { paintList(s, ListWidget::KNOWN_PERSONS, 20, 40, 440, 200); }},
    {"list-catalogue", [](Stage& s) {
       // Bed and bath: a locked bathtub between two unlocked pieces with their models.
       constexpr int32_t kBedAndBath = 2;
       int32_t locked = -1;
       for (int32_t n = 1; n + 1 < s.zw->countCatalogueObjects(kBedAndBath) && locked < 0; ++n)
         if (!s.zw->isObjectUnlocked(s.zw->getCatalogueObjectAt(n, kBedAndBath))) locked = n;
       ASSERT_GE(locked, 1) << "a locked bed-and-bath object with a neighbour on each side";
       EXPECT_TRUE(s.zw->isObjectUnlocked(s.zw->getCatalogueObjectAt(locked - 1, kBedAndBath)));
       EXPECT_TRUE(s.zw->isObjectUnlocked(s.zw->getCatalogueObjectAt(locked + 1, kBedAndBath)));
       s.game.setBuyCategory(kBedAndBath);
       ListWidget* list = s.game.getList(ListWidget::BUY_CATALOGUE);
       list->open(0, 50, 480, 220, true);
       midp::ModelManager::getInstance()->loadWorldTextures(2);  // the home's object atlas
       list->setHorizontalOffset(static_cast<float>(-180 * locked));
       list->paint(s.t.graphics.get());
       for (int32_t n : {locked - 1, locked + 1}) {
         ModelPreview* p = list->previewFor(n);
         ASSERT_NE(p, nullptr) << "item " << n;
         EXPECT_EQ(p->getModel()->getGroup()->getChildCount(), 1) << "item " << n << "'s model did not load";
       }
     },
     // The models' edges land a pixel apart on the two GL versions.
     800},
    // Content-pack objects come first, each with its pack's tag image at the top right.
    {"list-catalogue-packs", [](Stage& s) {
       // The bundle's packs, as the game installs and loads them when it starts.
       midp::DLCHandler::getInstance()->autoInstallPacks();
       constexpr int32_t kSeating = 0;
       int32_t first = 0;  // the game's first seat, after the packs' objects
       while (first < s.zw->countCatalogueObjects(kSeating) &&
              s.zw->getObjectPack(s.zw->getCatalogueObjectAt(first, kSeating)) != -1)
         ++first;
       ASSERT_GE(first, 1) << "the bundle's packs are loaded";
       midp::ModelManager::getInstance()->loadWorldTextures(2);
       s.game.setBuyCategory(kSeating);
       ListWidget* list = s.game.getList(ListWidget::BUY_CATALOGUE);
       list->open(0, 50, 480, 220, true);
       // The last pack object on the left, the first chair beside it.
       list->setHorizontalOffset(static_cast<float>(-180 * first));
       list->paint(s.t.graphics.get());
     },
     // The models' edges land a pixel apart on the two GL versions (the deck chair's
     // slats add about a hundred to the chairs' 750).
     1000},
    {"list-floors", [](Stage& s) { paintList(s, ListWidget::FLOOR_PATTERNS, 0, 80, 480, 120, 0); }},
    // Trade lines: a count of one or more is valued at the buy price, a lower count at the
    // sell price; the values stand right of the list's rectangle, in the 30 points the
    // in-game scene adds to the clip, and the scroll bar beyond them.
    {"list-trades", [](Stage& s) {
       s.game.setTradeLines({{0, 2}, {1, 1}, {2, -1}});
       s.game.getList(ListWidget::TRADE_LINES)->setExtraClipWidth(30);
       paintList(s, ListWidget::TRADE_LINES, 60, 60, 300, 160);
     }},
    {"list-walls", [](Stage& s) { paintList(s, ListWidget::WALL_PATTERNS, 0, 80, 480, 120, 0); }},
    // The build lists: objects of the selected object's depth above, the other build objects
    // below; the object in use says so in place of a price.
    {"list-build-objects", [](Stage& s) {
       ASSERT_GE(s.zw->countKind15Objects(), 2);
       const int32_t inUse = s.zw->getKind15Object(1);
       s.game.setBuildSelection(inUse);
       ASSERT_GE(s.zw->countKind32ObjectsOfDepth(s.zw->getObjectDepth(inUse)), 1);
       paintList(s, ListWidget::DEPTH_OBJECTS, 0, 20, 480, 120, 0);
       paintList(s, ListWidget::KIND15_OBJECTS, 0, 170, 480, 120, 1);
     }},
    {"wheel-3", [](Stage& s) { paintWheel(s, 3, 0); }},
    {"wheel-7-scrolled", [](Stage& s) { paintWheel(s, 7, -60); }},
    // The second action comes with a content pack: its tag stands beside the action's name.
    {"wheel-pack", [](Stage& s) {
       midp::DLCHandler::getInstance()->autoInstallPacks();
       constexpr int32_t kGardenAction = 20;
       ASSERT_NE(s.zs->getActionPackValue(kGardenAction), -1) << "the bundle's garden pack unlocks the action";
       paintWheel(s, 3, 0, 1, kGardenAction);
     }},
    // A list has wrapped the title's text into the shared slot in its own font and width, as
    // the build catalogue does with an object's name: the wheel wraps it again at its own.
    {"wheel-title-after-list", [](Stage& s) {
       constexpr int32_t kLongTitle = 2845;
       midp::TextManager* tm = s.t.engine->getTextManager();
       ASSERT_GT(tm->getTextWidth(kLongTitle, 4), 110) << "a title wider than the wheel's";
       tm->wrapSlot(0, kLongTitle, 3, 400);
       ASSERT_EQ(tm->getSlotLineCount(0), 1);
       // The plate under the title (sprite 297) grows to hold its lines.
       struct Plate : UiRenderer::Recorder {
         float scaleY = 0;
         void sprite(int32_t id, float, float, float, float, float sy) override {
           if (id == 297) scaleY = sy;
         }
         void rendered() override {}
       } plate;
       UiRenderer* ui = s.t.engine->getUiRenderer();
       ui->setRecorder(&plate);
       paintWheel(s, 3, 0, -1, 0, kLongTitle);
       ui->setRecorder(nullptr);
       const int32_t lines = tm->getSlotLineCount(0);
       EXPECT_GE(lines, 2);
       EXPECT_GE(lines, tm->wrapTextId(kLongTitle, 4, 110)) << "wrapped in the wheel's font, no wider than its box";
       EXPECT_GE(plate.scaleY * ui->getSpriteHeight(297), static_cast<float>(lines * tm->getFontHeight(4)));
     }},
    {"panel-career", [](Stage& s) { paintPanel(s, 1); }},
    {"panel-skills-sliding", [](Stage& s) { paintPanel(s, 2, -140); }},
    {"panel-wishes", [](Stage& s) {
       // The wish walk starts from a random place of the new game: started again here, on a
       // known seed, both GL versions offer the same wish.
       s.t.engine->setRandomSeed(7);
       s.zs->resetWishes();
       s.zs->offerNewWish();
       paintPanel(s, 3);
     }},
    {"panel-wishes-fr", [](Stage& s) {
       speakFrench(s);
       s.t.engine->setRandomSeed(7);
       s.zs->resetWishes();
       s.zs->offerNewWish();
       paintPanel(s, 3);
     }},
    {"hud-dream-fulfilled", paintDreamFulfilled},
    {"hud-dream-fulfilled-fr", [](Stage& s) {
       speakFrench(s);
       paintDreamFulfilled(s);
     }},
    {"tablet-hud-dream-fulfilled", paintDreamFulfilled, 60, kTablet},
    {"tablet-hud-dream-fulfilled-fr", [](Stage& s) {
       speakFrench(s);
       paintDreamFulfilled(s);
     }, 60, kTablet},
    {"career-offer", paintCareerOffer},
    {"career-offer-fr", [](Stage& s) {
       speakFrench(s);
       paintCareerOffer(s);
     }},
    {"tablet-career-offer", paintCareerOffer, 60, kTablet},
    {"tablet-career-offer-fr", [](Stage& s) {
       speakFrench(s);
       paintCareerOffer(s);
     }, 60, kTablet},
    {"tablet-panel-wishes", [](Stage& s) {
       s.t.engine->setRandomSeed(7);
       s.zs->resetWishes();
       s.zs->offerNewWish();
       paintPanel(s, 3);
     }, 60, kTablet},
    {"tablet-panel-wishes-fr", [](Stage& s) {
       speakFrench(s);
       s.t.engine->setRandomSeed(7);
       s.zs->resetWishes();
       s.zs->offerNewWish();
       paintPanel(s, 3);
     }, 60, kTablet},
    {"widest-wheel-fr", paintWidestWheel},
    {"tablet-widest-wheel-fr", paintWidestWheel, 60, kTablet},
    {"widest-career-fr", paintWidestCareer},
    {"tablet-widest-career-fr", paintWidestCareer, 60, kTablet},
    {"tallest-message-fr", paintTallestMessage},
    {"tablet-tallest-message-fr", paintTallestMessage, 60, kTablet},
    {"richest-hud-fr", paintRichestHud},
    // The buff panel opened on one buff (its name the longest) and closed.
    {"hud-buff-open", [](Stage& s) { paintBuffPanel(s, {3}); }},
    {"hud-buff-open-fr", inFrench([](Stage& s) { paintBuffPanel(s, {3}); })},
    {"hud-buff-closed", [](Stage& s) { paintBuffPanel(s, {3}, false); }},
    // Two buffs, and all six slots taken (good and bad ones): a row for each on the panel.
    {"hud-buff-two", [](Stage& s) { paintBuffPanel(s, {3, 10}); }},
    {"hud-buff-six", [](Stage& s) { paintBuffPanel(s, {0, 3, 8, 10, 11, 12}); }},
    {"hud-buff-six-fr", inFrench([](Stage& s) { paintBuffPanel(s, {0, 3, 8, 10, 11, 12}); })},
    {"hud-buff-six-closed", [](Stage& s) { paintBuffPanel(s, {0, 3, 8, 10, 11, 12}, false); }},
    {"tablet-richest-hud-fr", paintRichestHud, 60, kTablet},
    // The screens a player reads, on the wide phone and the tablet, in English and French.
    {"wide-panel-profile", paintProfile, 60, kWide},
    {"wide-panel-profile-fr", inFrench(paintProfile), 60, kWide},
    {"tablet-panel-profile", paintProfile, 60, kTablet},
    {"tablet-panel-profile-fr", inFrench(paintProfile), 60, kTablet},
    {"wide-panel-profile-scrolled", paintProfileScrolled, 60, kWide},
    {"wide-panel-profile-scrolled-fr", inFrench(paintProfileScrolled), 60, kWide},
    {"wide-panel-wishes", paintWishesPage, 60, kWide},
    {"wide-panel-wishes-fr", inFrench(paintWishesPage), 60, kWide},
    {"wide-hud-dream-fulfilled", paintDreamFulfilled, 60, kWide},
    {"wide-hud-dream-fulfilled-fr", inFrench(paintDreamFulfilled), 60, kWide},
    {"wide-career-offer", paintCareerOffer, 60, kWide},
    {"wide-career-offer-fr", inFrench(paintCareerOffer), 60, kWide},
    {"wide-loading", paintLoading, 60, kWide},
    {"wide-loading-fr", inFrench(paintLoading), 60, kWide},
    {"wide-languages", paintLanguages, 60, kWide},
    {"wide-languages-fr", inFrench(paintLanguages), 60, kWide},
    {"tablet-languages", paintLanguages, 60, kTablet},
    {"tablet-languages-fr", inFrench(paintLanguages), 60, kTablet},
    {"wide-saved-games", paintSavedGames, 60, kWide},
    {"wide-saved-games-fr", inFrench(paintSavedGames), 60, kWide},
    {"tablet-saved-games", paintSavedGames, 60, kTablet},
    {"tablet-saved-games-fr", inFrench(paintSavedGames), 60, kTablet},
    {"upgrade-question", paintUpgradeQuestion},
    {"upgrade-question-fr", inFrench(paintUpgradeQuestion)},
    {"upgrade-refusal", paintUpgradeRefusal},
    {"upgrade-refusal-fr", inFrench(paintUpgradeRefusal)},
    {"buy-question", paintBuyCard},
    {"buy-question-fr", inFrench(paintBuyCard)},
    {"shift-pay", paintShiftPayCard},
    {"shift-pay-fr", inFrench(paintShiftPayCard)},
    {"promotion-needs", paintPromotionNeedsCard},
    {"promotion-needs-fr", inFrench(paintPromotionNeedsCard)},
    {"panel-needs", [](Stage& s) { paintPanel(s, 4); }},
    {"panel-profile", [](Stage& s) { paintPanel(s, 5); }},
    {"panel-persons", [](Stage& s) { paintPanel(s, 0); }},
    {"panel-items", [](Stage& s) { paintPanel(s, 6); }},
    {"panel-person-detail", [](Stage& s) { paintPanel(s, 0, 0, InfoPanel::DETAIL_PERSON, s.zs->getKnownZibAt(0)); }},
    {"panel-recipe-detail", [](Stage& s) {
       int32_t recipe = -1;
       for (int32_t k = 0; k < s.zs->getOwnedItemKinds() && recipe < 0; ++k)
         if (s.zw->getItemCategories(s.zs->getOwnedItemAt(k)) & 4) recipe = s.zs->getOwnedItemAt(k);
       paintPanel(s, 6, 0, InfoPanel::DETAIL_RECIPE, recipe);
     }},
    {"preview-tazlet", [](Stage& s) {
       ReferenceCountedPointer<ModelPreview> a(new ModelPreview()), b(new ModelPreview());
       a->setOwner(&s.game);
       b->setOwner(&s.game);
       a->showTazlet(0);
       b->showTazlet(1);
       a->paint(s.t.graphics.get(), 20, 60, 200, 150);
       b->paint(s.t.graphics.get(), 260, 60, 200, 150);
       midp::array<float> params(4);
       a->getCamera()->getProjectionParams(params);
       EXPECT_FLOAT_EQ(params[1], 0.75f) << "height over width";
     }},
    {"preview-object-and-person", [](Stage& s) {
       ReferenceCountedPointer<ModelPreview> a(new ModelPreview()), b(new ModelPreview());
       a->setOwner(&s.game);
       b->setOwner(&s.game);
       // The modern sofa's model (resource 153) at the fixed framing, with the home's
       // textures (the object atlas) loaded as the game's house does.
       midp::ModelManager::getInstance()->loadWorldTextures(2);
       a->getModel()->assembleModel(153);
       a->setFixedView();
       b->setPerson(0);
       a->paint(s.t.graphics.get(), 20, 60, 200, 150);
       b->paint(s.t.graphics.get(), 260, 60, 200, 150);
     },
     // The skinned arms land a pixel apart on the two GL versions (about 900 edge pixels).
     1200},
};

// Build mode's catalogue when a store unlock arrives: the bed-and-bath card that the progress
// stage holds back shows the lock mark on an empty card, and the unlock the store bridge
// hands over opens it at once with its model, in English and in French, on both GL
// versions. The lock mark is found by its own pixels: drawn alone on black and on white,
// the pixels that come out the same are its opaque ones.
class StoreUnlockPicture : public ::testing::TestWithParam<bool> {};

// Two pixels that differ by at most the tolerance in each colour.
bool nearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 8; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

// A running game on ES 2.0 with its game scene, for the checks of one picture.
struct OwnStage {
  gamewidgets::BundleRoots roots;
  bool released = (midp::ModelManager::getInstance()->releaseResources(), true);
  UiTarget target;
  ReferenceCountedPointer<SceneGame> game;
  Stage stage;
  explicit OwnStage(const Screen& screen, int version = 2)
      : target(version, true, screen),
        game(target.ok() ? new SceneGame(target.engine.get()) : nullptr),
        stage{target, *game, target.engine ? target.engine->getZibState() : nullptr,
              target.engine ? target.engine->getZibWorld() : nullptr} {}
  UiRenderer* ui() { return target.engine->getUiRenderer(); }
  // The frame of one painting over a background colour.
  FrameImage frame(int32_t background, const std::function<void()>& paint) {
    target.clear(background);
    paint();
    ui()->render(target.graphics.get());
    return target.present();
  }
};

TEST_P(StoreUnlockPicture, TheLockedCardOpensWhenTheStoreUnlockArrives) {
  const bool french = GetParam();
  constexpr int32_t kBedAndBath = 2, kLockMark = 320, kBackground = 0x203040;
  for (int version : {2, 1}) {
    SCOPED_TRACE(std::string("ES ") + (version == 2 ? "2.0" : "1.1"));
    gamewidgets::BundleRoots roots;
    midp::ModelManager::getInstance()->releaseResources();
    UiTarget target(version, true);
    ASSERT_TRUE(target.ok());
    target.engine->setRandomSeed(7);
    ReferenceCountedPointer<SceneGame> game(new SceneGame(target.engine.get()));
    Stage s{target, *game, target.engine->getZibState(), target.engine->getZibWorld()};
    stock(target.engine.get(), s.zs, s.zw);
    if (french) speakFrench(s);
    int32_t locked = -1;
    for (int32_t n = 1; n + 1 < s.zw->countCatalogueObjects(kBedAndBath) && locked < 0; ++n)
      if (!s.zw->isObjectUnlocked(s.zw->getCatalogueObjectAt(n, kBedAndBath))) locked = n;
    ASSERT_GE(locked, 1) << "a bed-and-bath object held back by the progress stage";
    const int32_t type = s.zw->getCatalogueObjectAt(locked, kBedAndBath);
    s.game.setBuyCategory(kBedAndBath);
    ListWidget* list = s.game.getList(ListWidget::BUY_CATALOGUE);
    list->open(0, 50, 480, 220, true);
    midp::ModelManager::getInstance()->loadWorldTextures(2);
    list->setHorizontalOffset(static_cast<float>(-180 * locked));

    UiRenderer* ui = target.engine->getUiRenderer();
    auto frame = [&](int32_t background, const std::function<void()>& paint) {
      target.clear(background);
      paint();
      ui->render(target.graphics.get());
      return target.present();
    };
    auto paintList = [&] { list->paint(target.graphics.get()); };
    struct Locks : UiRenderer::Recorder {
      std::vector<std::pair<float, float>> at;
      void sprite(int32_t id, float x, float y, float, float, float) override {
        if (id == kLockMark) at.push_back({x, y});
      }
      void rendered() override {}
    } locks;
    ui->setRecorder(&locks);
    const FrameImage before = frame(kBackground, paintList);
    ui->setRecorder(nullptr);
    ASSERT_EQ(locks.at.size(), 1u) << "one locked card in view";
    auto lockAlone = [&] { ui->drawSprite(kLockMark, locks.at[0].first, locks.at[0].second, 1, 1, 1, 0); };
    const FrameImage onBlack = frame(0x000000, lockAlone), onWhite = frame(0xFFFFFF, lockAlone);

    MTXStoreManager::setItemReportForTesting([](int32_t, bool) { return true; });
    MTXStoreManager::onSdkEvent(14, 0, {{"itemSellId", "2007"}});
    MTXStoreManager::setItemReportForTesting(nullptr);
    EXPECT_TRUE(s.zw->isObjectUnlocked(type));
    locks.at.clear();
    ui->setRecorder(&locks);
    const FrameImage after = frame(kBackground, paintList);
    ui->setRecorder(nullptr);
    EXPECT_TRUE(locks.at.empty()) << "a lock mark is still drawn";
    ModelPreview* preview = list->previewFor(locked);
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->getModel()->getGroup()->getChildCount(), 1) << "the opened card's model did not load";

    auto near = [](uint32_t a, uint32_t b) { return nearColour(a, b, 8); };
    int opaque = 0, markBefore = 0, markAfter = 0;
    for (int y = 0; y < before.height; ++y)
      for (int x = 0; x < before.width; ++x) {
        const uint32_t mark = onBlack.pixel(x, y);
        if (!near(mark, onWhite.pixel(x, y))) continue;
        ++opaque;
        markBefore += near(before.pixel(x, y), mark);
        markAfter += near(after.pixel(x, y), mark);
      }
    ASSERT_GT(opaque, 100) << "the lock mark has too few opaque pixels to find";
    EXPECT_GE(markBefore, opaque * 9 / 10) << "the lock mark is not shown before the unlock";
    EXPECT_LE(markAfter, opaque / 5) << "the lock mark is still shown after the unlock";

    const std::string name = std::string("game-store-unlock-") + (french ? "fr-" : "en-");
    const std::string es = version == 2 ? "es2" : "es1";
    // Beside the test as the player sees them (upright); the goldens as drawn.
    writeBeside(host::gl::turnedImage(before, 3), name + "before-gl" + es + ".png");
    writeBeside(host::gl::turnedImage(after, 3), name + "after-gl" + es + ".png");
    expectGolden(before, name + "before-" + es);
    expectGolden(after, name + "after-" + es);
  }
}

INSTANTIATE_TEST_SUITE_P(GameWidgets, StoreUnlockPicture, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "French" : "English"; });

// The person panel's previous-page arrow reaches over the page's left edge: it is drawn
// after the page (the career page's box and emblem do not cover it), and the needs page's
// names begin clear of it.
TEST(GameWidgetsPanel, ThePreviousPageArrowStandsOverThePageAndClearsTheNeedNames) {
  gamewidgets::BundleRoots roots;
  midp::ModelManager::getInstance()->releaseResources();
  UiTarget target(2, true, kPhone);
  ASSERT_TRUE(target.ok());
  ReferenceCountedPointer<SceneGame> game(new SceneGame(target.engine.get()));
  Stage stage{target, *game, target.engine->getZibState(), target.engine->getZibWorld()};
  stage.zs->setCareer(0, 0);
  struct Order : UiRenderer::Recorder {
    std::vector<int32_t> ids;
    void sprite(int32_t id, float, float, float, float, float) override { ids.push_back(id); }
    void rendered() override {}
  } order;
  UiRenderer* ui = target.engine->getUiRenderer();
  ui->setRecorder(&order);
  paintPanel(stage, 1);
  ui->setRecorder(nullptr);
  auto last = [&](int32_t id) {
    const auto it = std::find(order.ids.rbegin(), order.ids.rend(), id);
    return it == order.ids.rend() ? -1 : static_cast<int32_t>(order.ids.rend() - it) - 1;
  };
  ASSERT_GE(last(188), 0) << "the career page's divider was drawn";
  EXPECT_GT(last(178), last(188));
  EXPECT_GT(last(178), last(stage.zs->getCareerIcon(0)));
  // The arrow stands at 185 left of the middle, the page from 176 left of it.
  const float arrowReach = -185 + ui->getSpriteWidth(178) / 2 - (-176);
  EXPECT_GT(ui->getSpriteWidth(178), 20.0f);
  EXPECT_GE(static_cast<float>(InfoPanel::kNeedNamesInset), arrowReach + 4);
}

// The wishes page's offer card, as drawn: its rule runs under "On offer:" from the first
// letter across the text column, between the heading and the offered wish's name, and no
// letter touches the rule or the card's edges; in English and French, phone and wide.
TEST(GameWidgetsPanel, TheOfferCardsRuleDividesTheHeadingFromTheWishClearOfBoth) {
  for (const Screen& screen : {kPhone, kWide})
    for (bool french : {false, true}) {
      SCOPED_TRACE(::testing::Message() << screen.fbH << (french ? " fr" : " en"));
      const Picture p{"offer-card", french ? inFrench(paintWishesPage) : Painter(paintWishesPage), 60, screen};
      const FrameImage shown = host::gl::turnedImage(renderPicture(2, p), 3);
      ASSERT_EQ(shown.width, screen.fbH);
      // The page's box (the panel's geometry) and the card at its foot, 40 high.
      const int px = shown.width / 2 - 176, py = shown.height / 2 - 81;
      const int mid = (2 * py + 190 + 135) / 2, x0 = px + 70, x1 = px + 320;
      auto dark = [&](int x, int y) {
        const uint32_t c = shown.pixel(x, y);
        return (c >> 24) < 90 && (c >> 16 & 0xFF) < 90 && (c >> 8 & 0xFF) < 90;
      };
      // The rule: the longest unbroken run of its middle tone in a row near the card's
      // middle (letters' soft edges make only short runs).
      auto tone = [&](int x, int y) {
        const uint32_t c = shown.pixel(x, y);
        const int luma = ((c >> 24) * 3 + (c >> 16 & 0xFF) * 6 + (c >> 8 & 0xFF)) / 10;
        return luma > 110 && luma < 225;
      };
      int ruleRow = -1, ruleLeft = x1, best = 0;
      for (int y = mid - 8; y <= mid + 8; ++y)
        for (int x = x0, run = 0; x < x1; ++x) {
          run = tone(x, y) ? run + 1 : 0;
          if (run > best) best = run, ruleRow = y, ruleLeft = x - run + 1;
        }
      ASSERT_GT(best, 40) << "the rule is drawn";
      int headingLeft = x1, heading = 0, name = 0, touching = 0, onEdge = 0;
      for (int y = mid - 20; y <= mid + 20; ++y)
        for (int x = x0; x < x1; ++x) {
          if (!dark(x, y)) continue;
          if (y < ruleRow) ++heading, headingLeft = std::min(headingLeft, x);
          if (y > ruleRow) ++name;
          if (std::abs(y - ruleRow) <= 1) ++touching;
          if (std::abs(y - mid) >= 18) ++onEdge;
        }
      EXPECT_GT(heading, 30) << "the heading above the rule";
      EXPECT_GT(name, 30) << "the wish's name below it";
      EXPECT_LE(ruleLeft, headingLeft + 2) << "the rule starts under the heading's first letter";
      EXPECT_EQ(touching, 0) << "letters on the rule";
      EXPECT_EQ(onEdge, 0) << "letters on the card's edge";
    }
}

// The hub's end dot stands inside the wheel's title box: a title that fills its lines (the
// trait wheel's) keeps every letter and its full stop a gap left of the dot. The title's ink,
// in the dot's rows, is where a paint with the title comes nearer the title's colour than
// one without it (the plate, grown for the title's lines, only ever comes out lighter).
TEST(GameWidgetsWheel, TheTitleKeepsClearOfTheHubsEndDot) {
  OwnStage own(kPhone);
  ASSERT_TRUE(own.target.ok());
  constexpr int32_t kLongTitle = 2845;
  const int H = kPhone.fbW;  // the landscape picture's height: the framebuffer's width
  struct Dot : UiRenderer::Recorder {
    float x = -1, y = -1;
    void sprite(int32_t id, float sx, float sy, float, float, float) override {
      if (id == WheelMenu::kEndDot) x = sx, y = sy;
    }
    void rendered() override {}
  } dot;
  own.ui()->setRecorder(&dot);
  const FrameImage titled = own.frame(0x203040, [&] { paintWheel(own.stage, 3, 0, -1, 0, kLongTitle); });
  own.ui()->setRecorder(nullptr);
  const FrameImage bare = own.frame(0x203040, [&] { paintWheel(own.stage, 3, 0, -1, 0, -1); });
  ASSERT_GT(own.stage.t.engine->getTextManager()->getSlotLineCount(0), 1) << "the title takes two lines or more";
  const float w = own.ui()->getSpriteWidth(WheelMenu::kEndDot), h = own.ui()->getSpriteHeight(WheelMenu::kEndDot);
  ASSERT_GT(w, 10.0f);
  ASSERT_GE(dot.x, 0.0f);
  const int left = static_cast<int>(dot.x - w / 2);
  int ink = 0, nearest = -1;
  for (int y = static_cast<int>(dot.y - h / 2); y < static_cast<int>(dot.y + h / 2); ++y)
    for (int x = left - 40; x < left + static_cast<int>(w); ++x) {
      // The distance of a pixel from the title's colour (style 4's 0x0C2159).
      auto fromInk = [](uint32_t p) {
        return std::abs(static_cast<int>(p >> 24) - 0x0C) + std::abs(static_cast<int>((p >> 16) & 0xFF) - 0x21) +
               std::abs(static_cast<int>((p >> 8) & 0xFF) - 0x59);
      };
      if (fromInk(titled.pixel(H - 1 - y, x)) + 24 > fromInk(bare.pixel(H - 1 - y, x))) continue;
      nearest = std::max(nearest, x);
      ink += x >= left - WheelMenu::kTitleDotGap;
    }
  EXPECT_GT(nearest, left - 40) << "the title's ink beside the dot was found";
  EXPECT_EQ(ink, 0) << "title pixels within " << WheelMenu::kTitleDotGap << " px of the dot (its left edge at " << left
                    << "; the title reaches " << nearest << ")";
}

// Create-a-person's wish list, as its page opens it (192 wide, the cards 160): the cards
// beside the centred one peek in at its sides, and none of their words stand in those
// strips below the cards' frames, whichever wish is centred, in every language.
TEST(GameWidgetsList, TheWishCardsBesideTheCentredOneShowNoWordsAtItsSides) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  UiTarget& target = own.target;
  Stage& stage = own.stage;
  constexpr int32_t kX = 100, kY = 60, kW = 192, kH = 179;
  const int H = kWide.fbW;  // the landscape picture's height: the framebuffer's width
  midp::TextManager* tm = target.engine->getTextManager();
  ListWidget* list = own.game->getList(ListWidget::LIFETIME_WISHES);
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    for (int32_t wish = 0; wish < stage.zs->getLifetimeWishCount(); ++wish) {
      SCOPED_TRACE(tm->getLanguageCode()->toUtf8() + ", wish " + std::to_string(wish));
      stage.zs->setLifetimeWish(wish);
      const FrameImage frame =
          own.frame(0xE4ECF4, [&] { paintList(stage, ListWidget::LIFETIME_WISHES, kX, kY, kW, kH, wish); });
      ASSERT_EQ(list->getSelectedIndex(), wish);
      const int32_t left = list->getInnerX(), right = list->getInnerX() + list->getInnerWidth();
      ASSERT_GT(left, kX) << "the neighbours peek in";
      int dark = 0;
      for (int y = kY + static_cast<int>(0.65f * kH) + 4; y < kY + kH; ++y)
        for (int x = kX; x < kX + kW; ++x) {
          if (x >= left && x < right) continue;
          const uint32_t p = frame.pixel(H - 1 - y, x);
          dark += ((p >> 24) + ((p >> 16) & 0xFF) + ((p >> 8) & 0xFF)) < 400;
        }
      EXPECT_EQ(dark, 0) << "words of a neighbouring card beside the centred one";
      if (dark > 0)
        writeBeside(host::gl::turnedImage(frame, 3),
                    "game-wish-beside-" + std::to_string(lang) + "-" + std::to_string(wish) + ".png");
    }
  }
}

// The profile's goals (a new game's lifetime wish has more than the page holds): each
// check box stands clear of the next, the page shows a scroll bar beside them, and
// scrolled to its end the last box stands whole on the page.
TEST(GameWidgetsPanel, TheProfilesGoalsStandApartWithAScrollBarAndScrollIntoView) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  UiTarget& target = own.target;
  SceneGame* game = own.game.get();
  ZibState* zs = own.stage.zs;
  ASSERT_GE(zs->countWishGoals(), 5);
  UiRenderer* ui = target.engine->getUiRenderer();
  struct Drawn : UiRenderer::Recorder {
    std::vector<float> boxes;
    int bar = 0;
    void sprite(int32_t id, float, float y, float, float, float) override {
      if (id == 135) boxes.push_back(y);
      if (id >= 128 && id <= 133) ++bar;
    }
    void rendered() override {}
  };
  ReferenceCountedPointer<InfoPanel> panel(new InfoPanel());
  panel->setOwner(game);
  panel->open(5);
  auto paint = [&](Drawn& drawn) {
    ui->setRecorder(&drawn);
    panel->paint(target.graphics.get());
    ui->setRecorder(nullptr);
    ui->render(target.graphics.get());
  };
  Drawn top;
  paint(top);
  ASSERT_EQ(top.boxes.size(), static_cast<size_t>(zs->countWishGoals()));
  const float box = ui->getSpriteHeight(135);
  for (size_t k = 1; k < top.boxes.size(); ++k)
    EXPECT_GE(top.boxes[k] - top.boxes[k - 1], box + 2) << "boxes " << k - 1 << " and " << k << " overlap";
  EXPECT_GE(top.bar, 6) << "the scroll bar's track and thumb";
  const float pageBottom = static_cast<float>(game->getHalfHeight() - 81 + InfoPanel::kPageHeight);
  EXPECT_GT(top.boxes.back(), pageBottom) << "the last goals wait below the page";

  ASSERT_LT(panel->getVerticalMin(), 0.0f);
  panel->setVerticalOffset(panel->getVerticalMin());
  Drawn end;
  paint(end);
  ASSERT_EQ(end.boxes.size(), top.boxes.size());
  EXPECT_LE(end.boxes.back() + box / 2, pageBottom) << "scrolled to the end, the last box stands whole";
  EXPECT_GE(end.bar, 6);
}

// The next-page arrow reaches over the page's right edge, where the career page's values
// end: for every career, in every language, none of the page's texts covers the arrow. The
// arrow is found by its own pixels (drawn alone on black and on white, the pixels that come
// out the same are its opaque ones); on the page they must still be the arrow's.
TEST(GameWidgetsPanel, NoCareerPageTextCoversTheNextPageArrow) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  UiTarget& target = own.target;
  SceneGame* game = own.game.get();
  Stage& stage = own.stage;
  UiRenderer* ui = own.ui();
  auto frame = [&](int32_t background, const std::function<void()>& paint) { return own.frame(background, paint); };
  const float ax = static_cast<float>(game->getHalfWidth() + InfoPanel::kNextArrowX),
              ay = static_cast<float>(game->getHalfHeight());
  auto arrowAlone = [&] { ui->drawSprite(179, ax, ay, 1, 1, 1, 0); };
  const FrameImage onBlack = frame(0x000000, arrowAlone), onWhite = frame(0xFFFFFF, arrowAlone);
  auto near = [](uint32_t a, uint32_t b) { return nearColour(a, b, 24); };
  std::vector<std::pair<int, int>> opaque;
  for (int y = 0; y < onBlack.height; ++y)
    for (int x = 0; x < onBlack.width; ++x)
      if (near(onBlack.pixel(x, y), onWhite.pixel(x, y))) opaque.push_back({x, y});
  ASSERT_GT(opaque.size(), 400u) << "the arrow has too few opaque pixels to find";
  midp::TextManager* tm = target.engine->getTextManager();
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    for (int32_t c = 0; c < stage.zs->getCareerCount(); ++c) {
      SCOPED_TRACE(tm->getLanguageCode()->toUtf8() + ", career " + std::to_string(c));
      stage.zs->setCareer(c, 0);
      const FrameImage page = frame(0x203040, [&] { paintPanel(stage, 1); });
      size_t covered = 0;
      for (auto [x, y] : opaque) covered += !near(page.pixel(x, y), onBlack.pixel(x, y));
      EXPECT_LE(covered, opaque.size() / 100) << "of the arrow's " << opaque.size() << " pixels";
      if (covered > opaque.size() / 100)
        writeBeside(host::gl::turnedImage(page, 3), "game-career-arrow-covered-" + std::to_string(lang) + "-" +
                                                        std::to_string(c) + ".png");
    }
  }
}

// The boxes of the career and profile pages hold only their own words: on the career page
// the divider beside the work-days box stands clear of it (the strip under the box's top
// border is the box's own colour) and shows between the box and the labels; on the profile
// page the "Traits" heading stands clear of its box's top border, in every language.
TEST(GameWidgetsPanel, TheCareerAndTraitsBoxesKeepTheirBordersClear) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  SceneGame* game = own.game.get();
  Stage& stage = own.stage;
  constexpr uint32_t kBoxFill = 0xF8FBFF00, kBorder = 0x9CB8DC00;
  auto near = [](uint32_t a, uint32_t b) { return nearColour(a, b, 12); };
  // The page's rectangle on the upright picture (logical points are pixels here).
  const int x = game->getHalfWidth() + InfoPanel::kPageLeft, y = game->getHalfHeight() - 81;
  const int w = InfoPanel::kPageWidth;
  stage.zs->setCareer(0, 0);
  const FrameImage career = host::gl::turnedImage(own.frame(0x203040, [&] { paintPanel(stage, 1); }), 3);
  int foreign = 0;
  // The box is w / 2 - 10 wide; its rounded corner is left out.
  for (int py = y + 55 + 3; py < y + 55 + 12; ++py)
    for (int px = x + 70; px < x + w / 2 - 10 - 12; ++px) foreign += !near(career.pixel(px, py), kBoxFill);
  EXPECT_EQ(foreign, 0) << "pixels of something else under the work-days box's top border";
  int divider = 0;
  for (int py = y + 70; py < y + 150; ++py) divider += !near(career.pixel(x + w / 2, py), career.pixel(x + w / 2, y + 40));
  EXPECT_GT(divider, 70) << "the divider between the box and the labels";
  if (foreign) writeBeside(career, "game-career-box-covered.png");

  midp::TextManager* tm = own.target.engine->getTextManager();
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    SCOPED_TRACE(tm->getLanguageCode()->toUtf8());
    const FrameImage profile = host::gl::turnedImage(own.frame(0x203040, [&] { paintPanel(stage, 5); }), 3);
    // The box runs from the page's middle, 165 wide; the heading is centred on it.
    const int cx = x + w / 2, heading = cx + w / 4, width = tm->getTextWidth(2737, 3);
    ASSERT_TRUE(near(profile.pixel(heading, y), kBorder) || near(profile.pixel(heading, y + 1), kBorder))
        << "the box's top border is where the page puts it";
    int touching = 0;
    for (int py = y; py < y + 4; ++py)
      for (int px = heading - width / 2; px <= heading + width / 2; ++px) {
        const uint32_t c = profile.pixel(px, py);
        touching += !near(c, kBorder) && !near(c, kBoxFill);
      }
    EXPECT_EQ(touching, 0) << "heading pixels on or against the box's top border";
    if (touching) writeBeside(profile, "game-traits-heading-on-border-" + std::to_string(lang) + ".png");
  }
}

// The person panel shows a dot for each of its seven pages under them, the shown page's
// marked: first, middle and last page.
TEST(GameWidgetsPanel, TheDotsShowEveryPageAndMarkTheShownOne) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  const int H = kWide.fbW;  // the landscape picture's height: the framebuffer's width
  const int32_t cx = own.game->getHalfWidth(), cy = own.game->getHalfHeight();
  for (int32_t page : {0, 3, 6}) {
    SCOPED_TRACE("page " + std::to_string(page));
    const FrameImage frame = own.frame(0x203040, [&] { paintPanel(own.stage, page); });
    const uint32_t plate = frame.pixel(H - 1 - (cy + 128), cx - 124);  // left of the first dot
    auto channel = [](uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xFF); };
    for (int32_t k = 0; k < 7; ++k) {
      // 4 px right of the dot's centre: on the shown page's ring, whose middle is white.
      const uint32_t p = frame.pixel(H - 1 - (cy + 128), cx - 108 + 32 * k + 4);
      int difference = 0;
      for (int shift : {8, 16, 24}) difference += std::abs(channel(p, shift) - channel(plate, shift));
      EXPECT_GT(difference, 60) << "no dot for page " << k;
      const bool yellow = channel(p, 24) > 200 && channel(p, 8) < 150;
      EXPECT_EQ(yellow, k == page) << "dot " << k;
    }
    if (HasFailure())
      writeBeside(host::gl::turnedImage(frame, 3), "game-panel-dots-" + std::to_string(page) + ".png");
  }
}

// Every loading tip, in every language, scrolls over its plate without a letter on or past
// its rim: drawn every half second from its entry until it leaves, every column the tip's
// letters stand in has the plate under them from their top row to their bottom row, a few
// pixels to either side too (the plate is grey, shaded darker towards the screen's bottom;
// the backdrop blue). Cut at the plate's very end, a letter ran into its rim.
TEST(GameWidgetsLoading, EveryTipStaysOnItsPlate) {
  OwnStage own(kWide);
  ASSERT_TRUE(own.target.ok());
  const int H = kWide.fbW;
  midp::TextManager* tm = own.target.engine->getTextManager();
  SceneGame& game = *own.game;
  game.updateLoadingScreen(10000, 50);  // the bar full to its target: only the tip moves below the spinner
  auto draw = [&] { game.paintLoadingScreen(own.target.graphics.get()); };
  const int32_t W = game.getCanvasWidth();
  constexpr int kRim = 6;  // the letters keep this far inside the plate's edge
  FrameImage bare;  // the screen without a tip, in the language's words
  auto plate = [&](int x, int y) {
    const uint32_t b = bare.pixel(H - 1 - y, x);
    return static_cast<int>((b >> 8) & 0xFF) - static_cast<int>((b >> 24) & 0xFF) < 40;
  };
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    game.startLoadingTip(-1);
    bare = own.frame(0x000000, draw);
    for (int32_t tip = 3036; tip <= 3071; ++tip) {
      SCOPED_TRACE(tm->getLanguageCode()->toUtf8() + ", tip " + std::to_string(tip));
      game.startLoadingTip(tip);
      int drawn = 0, bare_columns = 0, frames = 0;
      for (; game.getTipTextId() == tip && frames < 80; ++frames) {
        const FrameImage shown = own.frame(0x000000, draw);
        std::vector<int> top(static_cast<size_t>(W), H), bottom(static_cast<size_t>(W), -1);
        int rowTop = H, rowBottom = -1;
        for (int y = H * 3 / 4; y < H; ++y)
          for (int x = 0; x < W; ++x)
            if (shown.pixel(H - 1 - y, x) != bare.pixel(H - 1 - y, x)) {
              top[static_cast<size_t>(x)] = std::min(top[static_cast<size_t>(x)], y);
              bottom[static_cast<size_t>(x)] = y;
              rowTop = std::min(rowTop, y);
              rowBottom = std::max(rowBottom, y);
            }
        for (int x = 0; x < W; ++x) {
          if (bottom[static_cast<size_t>(x)] < 0) continue;
          ++drawn;
          bool covered = true;
          for (int y = rowTop; y <= rowBottom && covered; ++y)
            for (int dx = -kRim; dx <= kRim && covered; ++dx) covered = x + dx >= 0 && x + dx < W && plate(x + dx, y);
          bare_columns += covered ? 0 : 1;
        }
        if (bare_columns > 0) {
          writeBeside(host::gl::turnedImage(shown, 3), "game-loading-tip-off-plate.png");
          break;
        }
        game.updateLoadingScreen(500, 50);
      }
      EXPECT_GT(drawn, 0) << "the tip was drawn";
      EXPECT_EQ(bare_columns, 0) << "columns of the tip's letters at or past the plate's rim, frame "
                                 << frames;
    }
  }
}

// The longest loading tip of each language, on the narrow and the wide phone, scrolls
// through whole: drawn every tenth of a second from its entry until the next tip replaces
// it, there is a frame with all of it on its plate at once, from the first column of the
// line to the last (counted from the tip's own left end), and the next tip follows.
TEST(GameWidgetsLoading, TheLongestTipIsShownWholeBeforeTheNextOne) {
  for (const Screen& screen : {kPhone, kWide}) {
    OwnStage own(screen);
    ASSERT_TRUE(own.target.ok());
    const int H = screen.fbW;
    midp::TextManager* tm = own.target.engine->getTextManager();
    SceneGame& game = *own.game;
    game.updateLoadingScreen(10000, 50);
    auto draw = [&] { game.paintLoadingScreen(own.target.graphics.get()); };
    const int32_t W = game.getCanvasWidth();
    for (const char* code : {"en", "fr"}) {
      for (int32_t i = 0; i < tm->getLanguageCount(); ++i) {
        tm->setLanguageIndex(i);
        if (tm->getLanguageCode()->toUtf8() == code) break;
      }
      ASSERT_EQ(tm->getLanguageCode()->toUtf8(), code);
      int32_t tip = 3036;
      for (int32_t t = 3037; t <= 3071; ++t)
        if (tm->getTextWidth(t, 4) > tm->getTextWidth(tip, 4)) tip = t;
      const int32_t width = tm->getTextWidth(tip, 4);
      SCOPED_TRACE(std::to_string(W) + " wide, " + code + ", tip " + std::to_string(tip) + ", " +
                   std::to_string(width) + " px");
      game.startLoadingTip(-1);
      const FrameImage bare = own.frame(0x000000, draw);
      game.startLoadingTip(tip);
      int frames = 0, wholeAt = -1;
      for (; game.getTipTextId() == tip && frames < 1000; ++frames) {
        const int tipLeft = game.getTipX() / 65536;
        const FrameImage shown = own.frame(0x000000, draw);
        int first = W, last = -1;
        for (int x = 0; x < W; ++x)
          for (int y = H * 3 / 4; y < H; ++y)
            if (shown.pixel(H - 1 - y, x) != bare.pixel(H - 1 - y, x)) {
              first = std::min(first, x - tipLeft);
              last = std::max(last, x - tipLeft);
              break;
            }
        if (wholeAt < 0 && first <= 2 && last >= width - 4) {
          wholeAt = frames;
          writeBeside(host::gl::turnedImage(shown, 3),
                      "game-loading-longest-tip-" + std::to_string(W) + "-" + code + ".png");
        }
        game.updateLoadingScreen(100, 50);
      }
      EXPECT_GE(wholeAt, 0) << "never all of the tip at once";
      EXPECT_LT(frames, 1000) << "the tip is replaced in the end";
    }
  }
}

// The play view's ticker on the wide phone, drawn every quarter second from the dream's
// notice until it ends: whenever its strip shows, some of its words are on the strip, and
// the strip goes when the last word has scrolled off it.
TEST(GameWidgetsTicker, TheStripShowsOnlyWhileItsWordsAreOnIt) {
  gamewidgets::BundleRoots roots;
  midp::ModelManager::getInstance()->releaseResources();
  UiTarget target(2, true, kWide);
  ASSERT_TRUE(target.ok());
  ReferenceCountedPointer<SceneGame> game(new SceneGame(target.engine.get()));
  game->setGameState(SceneGame::STATE_PLAY);
  game->showGoalComplete(3, 4);
  ASSERT_TRUE(game->isTickerRunning());
  // The strip's text area in the landscape screen: from x 112 to 88 short of the right end,
  // around the line the words stand on.
  const int W = kWide.fbH, H = kWide.fbW;
  struct Counts {
    int strip = 0, words = 0;
  };
  auto look = [&]() {
    target.clear(0x203040);
    game->paintHud(target.graphics.get());
    target.engine->getUiRenderer()->render(target.graphics.get());
    const FrameImage frame = target.present();
    Counts c;
    for (int y = H - 90; y < H - 40; ++y)
      for (int x = 112; x < W - 88; ++x) {
        const uint32_t p = frame.pixel(H - 1 - y, x);
        const int r = p >> 24, g = (p >> 16) & 0xFF, b = (p >> 8) & 0xFF;
        if (r > 220 && g > 215 && b > 195) ++c.strip;
        if (r + g + b < 250 && b > r + 20) ++c.words;
      }
    return c;
  };
  int shown = 0, ms = 0;
  for (; ms < 30000 && game->isTickerRunning(); ms += 250, game->updateTicker(250)) {
    const Counts c = look();
    SCOPED_TRACE(ms);
    EXPECT_GT(c.strip, 500) << "the strip shows while the ticker runs";
    EXPECT_GT(c.words, 0) << "an empty strip";
    ++shown;
  }
  EXPECT_FALSE(game->isTickerRunning());
  EXPECT_GT(shown, 8) << "the words stood and scrolled";
  EXPECT_LT(look().strip, 100) << "the strip went with the ticker";

  // Behind the build mode's pages that show the house (editing, choosing where an object
  // goes) the ticker runs on too.
  game->setGameState(SceneGame::STATE_MENU_PAGE);
  for (int32_t page : {1, 4, 12, 15}) {
    SCOPED_TRACE(page);
    game->setMenuPage(page);
    game->setGameState(SceneGame::STATE_MENU_PAGE);
    game->showGoalComplete(3, 4);
    for (int32_t t = 0; t < 30000 && game->isTickerRunning(); t += 250) game->update(250);
    EXPECT_FALSE(game->isTickerRunning());
  }
}

class GameWidgetsPicture : public ::testing::TestWithParam<Picture> {};

TEST_P(GameWidgetsPicture, BothGLVersionsDrawTheGoldenPicture) {
  const Picture& p = GetParam();
  const FrameImage es2 = renderPicture(2, p);
  const FrameImage es1 = renderPicture(1, p);
  ASSERT_EQ(es2.width, p.screen.fbW);
  ASSERT_EQ(es1.width, p.screen.fbW);
  writeBeside(es2, std::string("game-") + p.name + "-gles2.png");
  writeBeside(es1, std::string("game-") + p.name + "-gles1.png");
  FrameImage diff;
  const int bad = disagreements(es1, es2, &diff);
  if (bad) writeBeside(diff, std::string("game-") + p.name + "-es1-es2-diff.png");
  EXPECT_LE(bad, p.agreementSlack) << "ES 1.1 and ES 2.0 disagree in " << bad << " pixels";
  expectGolden(es2, std::string("game-") + p.name + "-es2");
  expectGolden(es1, std::string("game-") + p.name + "-es1");
}

INSTANTIATE_TEST_SUITE_P(GameWidgets, GameWidgetsPicture, ::testing::ValuesIn(kPictures), [](const auto& info) {
  std::string n = info.param.name;
  for (char& c : n)
    if (c == '-') c = '_';
  return n;
});

// The buff panel keeps its words and icons clear of its arrow. Open, the panel is as wide as
// its longest name: each buff alone (the longest then) ends its name a gap left of the open
// arrow, in every language; closed, the arrow stands right of the icon.
TEST(GameWidgetsHud, TheBuffPanelsNamesAndIconsKeepClearOfItsArrow) {
  OwnStage own(kPhone);
  ASSERT_TRUE(own.target.ok());
  Stage& s = own.stage;
  midp::TextManager* tm = s.t.engine->getTextManager();
  UiRenderer* ui = own.ui();
  ASSERT_GT(s.zs->getBuffCount(), 10);
  struct Drawn : UiRenderer::Recorder {
    std::map<int32_t, float> x, y;  // the last centre drawn of each sprite
    void sprite(int32_t id, float sx, float sy, float, float, float) override {
      x[id] = sx;
      y[id] = sy;
    }
    void rendered() override {}
  } drawn;
  // A player's tap on the middle of an arrow drawn on the panel.
  auto tapArrow = [&](int32_t id) {
    int32_t tx = static_cast<int32_t>(drawn.x.at(id)), ty = static_cast<int32_t>(drawn.y.at(id));
    midp::ScreenAdapter::getInstance()->logicalToDevice(tx, ty);
    EXPECT_TRUE(s.game.handleHudTouch(tx, ty)) << "a tap on arrow " << id << " not taken";
    s.game.updateHud(1000);
  };
  constexpr float kGap = 2;
  auto left = [&](int32_t id) { return drawn.x.at(id) - ui->getSpriteWidth(id) / 2; };
  auto paint = [&](const std::function<void()>& p) {
    drawn.x.clear();
    ui->setRecorder(&drawn);
    own.frame(0x406080, p);
    ui->setRecorder(nullptr);
  };
  for (int32_t lang = 0; lang < tm->getLanguageCount(); ++lang) {
    tm->setLanguageIndex(lang);
    for (int32_t buff = 0; buff < s.zs->getBuffCount(); ++buff) {
      const std::string name = tm->getString(s.zs->getBuffNameId(buff))->toUtf8();
      SCOPED_TRACE(tm->getLanguageCode()->toUtf8() + " \"" + name + "\"");
      paint([&] { paintBuffPanel(s, {buff}); });
      const int32_t icon = s.zs->isBuffGood(buff) ? 368 : 369;
      ASSERT_TRUE(drawn.x.count(178) && drawn.x.count(icon)) << "the open panel's arrow and the buff's icon";
      // The name begins 8 points right of its icon's centre.
      const float nameRight = drawn.x[icon] + 8 + static_cast<float>(tm->getTextWidth(s.zs->getBuffNameId(buff), 3));
      EXPECT_LE(nameRight + kGap, left(178)) << "the name's end under the arrow";
      tapArrow(178);
      EXPECT_FALSE(s.game.isBuffPanelOpen()) << "a tap on the open arrow leaves the panel open";
    }
  }
  // Closed by a second tap: the arrow beside the icon.
  paint([&] { paintBuffPanel(s, {3}, false); });
  ASSERT_TRUE(drawn.x.count(179) && drawn.x.count(368));
  EXPECT_LE(drawn.x[368] + ui->getSpriteWidth(368) / 2 + kGap, left(179)) << "the closed arrow over the icon";
  tapArrow(179);
  EXPECT_TRUE(s.game.isBuffPanelOpen()) << "a tap on the closed arrow leaves the panel closed";
}

// The buff panel holds one row per buff, however many there are: on the upright picture
// every icon lies inside the panel, apart from the icons above and below it, and each name
// stands clear of its icon (one column of the panel between them) and of the names above
// and below, in English and French, on both GL versions.
TEST(GameWidgetsHud, EveryBuffRowSitsInsideThePanelApartFromTheOthers) {
  constexpr int32_t kBackground = 0x406080, kIconX = 11, kTop = 50;
  const std::vector<std::vector<int32_t>> shown = {{3}, {3, 10}, {0, 3, 8, 10, 11, 12}};
  for (int version : {2, 1}) {
    OwnStage own(kPhone, version);
    ASSERT_TRUE(own.target.ok());
    Stage& s = own.stage;
    for (bool french : {false, true}) {
      if (french) speakFrench(s);
      for (const std::vector<int32_t>& buffs : shown) {
        SCOPED_TRACE(testing::Message() << "ES " << version << (french ? " fr " : " en ") << buffs.size()
                                        << " buff(s)");
        const int parts = testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
        struct Arrow : UiRenderer::Recorder {
          float x = -1;
          void sprite(int32_t id, float sx, float, float, float, float) override {
            if (id == 178) x = sx;
          }
          void rendered() override {}
        } arrow;
        own.ui()->setRecorder(&arrow);
        const FrameImage open =
            host::gl::turnedImage(own.frame(kBackground, [&] { paintBuffPanel(s, buffs); }), 3);
        own.ui()->setRecorder(nullptr);
        ASSERT_GE(arrow.x, 0) << "the open panel's arrow";
        const int arrowLeft = static_cast<int>(arrow.x - own.ui()->getSpriteWidth(178) / 2);
        const FrameImage closed =
            host::gl::turnedImage(own.frame(kBackground, [&] { paintBuffPanel(s, buffs, false); }), 3);
        ASSERT_EQ(open.width, 480);
        auto rgb = [](const FrameImage& p, int x, int y) {
          const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
          return std::array<int, 3>{p.rgba[i], p.rgba[i + 1], p.rgba[i + 2]};
        };
        auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
          return std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) <= 24;
        };
        const std::array<int, 3> background = {0x40, 0x60, 0x80};
        // The panel's colour, and its extent down its left edge, where nothing lies on it.
        const std::array<int, 3> panel = rgb(open, 0, kTop + 2);
        ASSERT_FALSE(near(panel, background)) << "no panel at the top left";
        int bottom = kTop;
        while (bottom < open.height && near(rgb(open, 0, bottom), panel)) ++bottom;
        auto onPanel = [&](const FrameImage& p, int x, int y) { return near(rgb(p, x, y), panel); };

        // Down the icons' column: one run of icon per buff, each inside the panel, and
        // nothing of them below it.
        std::vector<std::pair<int, int>> rows;  // first and last line of each icon
        for (int y = kTop; y < 200; ++y) {  // above the build button
          const bool icon = !onPanel(closed, kIconX, y) && !near(rgb(closed, kIconX, y), background);
          if (icon && (rows.empty() || rows.back().second != y - 1)) rows.emplace_back(y, y);
          if (icon) rows.back().second = y;
          if (y >= bottom) EXPECT_TRUE(near(rgb(closed, kIconX, y), background)) << "drawn below the panel at " << y;
        }
        EXPECT_EQ(rows.size(), buffs.size()) << "icons apart from each other, one per buff";
        for (const auto& [first, last] : rows) {
          EXPECT_GT(first, kTop) << "an icon over the panel's top";
          EXPECT_LT(last, bottom - 1) << "an icon over the panel's bottom";
        }

        // Across each row: the icon alone ends where the open panel's icon ends, so a column
        // of the panel parts it from its name.
        auto columnClear = [&](const FrameImage& p, int x, int first, int last) {
          for (int y = first; y <= last; ++y)
            if (!onPanel(p, x, y)) return false;
          return true;
        };
        for (const auto& [first, last] : rows) {
          int iconEnd = kIconX, rowEnd = kIconX;
          while (iconEnd + 1 < arrowLeft && !columnClear(closed, iconEnd + 1, first, last)) ++iconEnd;
          while (rowEnd + 1 < arrowLeft && !columnClear(open, rowEnd + 1, first, last)) ++rowEnd;
          EXPECT_EQ(rowEnd, iconEnd) << "the name of the row at " << first << " touches its icon";
        }

        // Between the icons and the arrow, the names' lines: one run of text per buff inside
        // the panel, 3 blank lines or more between names (an i's dot may stand alone above).
        int names = 0, lastText = -10;
        for (int y = kTop; y < bottom; ++y) {
          bool text = false;
          for (int x = kIconX + 12; x < arrowLeft && !text; ++x) text = !onPanel(open, x, y);
          if (!text) continue;
          names += y - lastText > 3;
          lastText = y;
        }
        EXPECT_EQ(names, static_cast<int>(buffs.size())) << "names apart from each other";
        if (testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > parts)
          writeBeside(open, std::string("game-hud-buff-rows-") + std::to_string(buffs.size()) +
                                (french ? "-fr" : "") + "-gl" + std::to_string(version) + ".png");
      }
    }
  }
}

}  // namespace gamepic
