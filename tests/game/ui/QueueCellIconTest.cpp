// The icon in the HUD's queue cell of every thing a player can give an order on or buy, from
// the sample bundle: each thing names a sprite drawn as an icon (a figure standing free in
// the cell, neither a piece of a frame nor a blank nor the general sign), and the cells of
// all of them, drawn by the HUD itself, side by side on both GL versions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GameWidgetsTestSupport.h"
#include "UiPictureSupport.h"
#include "game/assets/ModelManager.h"
#include "game/life/MapObject.h"
#include "game/ui/UiRenderer.h"
#include "game/world/WorldNames.h"
#include "runtime/ScreenAdapter.h"

using namespace uipic;

namespace queuecells {

constexpr int32_t kCell = 174, kGeneralIcon = 508, kPersonIcon = 509;

// Things a player acts on or places: every type with actions or a buy tab; persons aside
// (their cell shows the person sign).
std::vector<int32_t> actedOnTypes(ZibWorld* world) {
  std::vector<int32_t> types;
  for (int32_t type = 0; type < world->getObjectTypeCount(); ++type) {
    const ObjectDef& def = world->getObjectDef(type);
    if (def.flags & MapObject::DEF_PERSON) continue;
    if (def.actions.length > 0 || def.category != 0xFF) types.push_back(type);
  }
  return types;
}

std::string typeName(int32_t type) {
  return type < static_cast<int32_t>(std::size(kObjectTypeNames)) ? kObjectTypeNames[type]
                                                                   : "pack type " + std::to_string(type);
}

// A running game on one GL version with its game scene in play.
struct Stage {
  gamewidgets::BundleRoots roots;
  bool released = (midp::ModelManager::getInstance()->releaseResources(), true);
  UiTarget target;
  ReferenceCountedPointer<SceneGame> game;
  explicit Stage(int version) : target(version, true), game(target.ok() ? new SceneGame(target.engine.get()) : nullptr) {
    if (game) game->setGameState(SceneGame::STATE_PLAY);
  }
  UiRenderer* ui() { return target.engine->getUiRenderer(); }
  ZibWorld* world() { return target.engine->getZibWorld(); }
  // The frame of one painting over a background colour, as the player sees it.
  FrameImage frame(int32_t background, const std::function<void()>& paint) {
    target.clear(background);
    paint();
    ui()->render(target.graphics.get());
    return host::gl::turnedImage(target.present(), 3);
  }
};

bool sameColour(uint32_t a, uint32_t b, int tolerance = 8) {
  for (int shift = 8; shift < 32; shift += 8)
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
      return false;
  return true;
}

// What a sprite shows drawn alone: its pixels that come out the same on black and on white
// are its opaque ones.
struct Look {
  int left = 0, top = 0, width = 0, height = 0;
  int opaque = 0;        // opaque pixels in its rectangle
  int opaqueCorners = 0; // of the rectangle's four corner pixels
  int colours = 0;       // colours that each cover a tenth of the opaque pixels or more
};

Look lookAt(Stage& s, int32_t sprite) {
  constexpr float kAtX = 120, kAtY = 120;
  const auto e = s.ui()->getSpriteExtent(sprite);
  Look look;
  look.left = static_cast<int>(std::lround(kAtX + e[0]));
  look.top = static_cast<int>(std::lround(kAtY + e[1]));
  look.width = static_cast<int>(std::lround(e[2] - e[0]));
  look.height = static_cast<int>(std::lround(e[3] - e[1]));
  auto alone = [&] { s.ui()->drawSprite(sprite, kAtX, kAtY, 1, 1, 1, 0); };
  const FrameImage black = s.frame(0x000000, alone), white = s.frame(0xFFFFFF, alone);
  std::map<uint32_t, int> counts;
  auto opaqueAt = [&](int x, int y) { return sameColour(black.pixel(x, y), white.pixel(x, y)); };
  for (int y = look.top; y < look.top + look.height; ++y)
    for (int x = look.left; x < look.left + look.width; ++x)
      if (opaqueAt(x, y)) {
        ++look.opaque;
        ++counts[black.pixel(x, y) & 0xF0F0F000u];
      }
  const int r = look.left + look.width - 1, b = look.top + look.height - 1;
  look.opaqueCorners = opaqueAt(look.left, look.top) + opaqueAt(r, look.top) + opaqueAt(look.left, b) + opaqueAt(r, b);
  for (const auto& [colour, n] : counts) look.colours += n * 10 >= look.opaque;
  return look;
}

// Every thing a player acts on or buys shows, in its queue cell, an icon of its own: a
// sprite of the bundle's atlas that fits the cell's face, is mostly filled, leaves its
// corners clear (a frame's piece runs to its edges to meet the next one) and shows a sign
// on a ground (two colours or more), and is neither of the general signs.
TEST(QueueCellIcons, EveryThingAPlayerActsOnNamesAnIconOfItsOwn) {
  Stage s(2);
  ASSERT_TRUE(s.target.ok() && s.game);
  // The way of looking, tried on the cell itself: its rounded square fills its rectangle
  // but for the corners.
  const Look cell = lookAt(s, kCell);
  ASSERT_GT(cell.width, 30);
  ASSERT_EQ(cell.opaqueCorners, 0);
  ASSERT_GT(cell.opaque, cell.width * cell.height * 9 / 10);
  const int face = cell.width - 6;

  const std::vector<int32_t> types = actedOnTypes(s.world());
  ASSERT_GT(types.size(), 100u);
  std::map<int32_t, std::string> faults;  // by icon
  std::map<int32_t, std::vector<std::string>> users;
  for (int32_t type : types) {
    const int32_t icon = s.world()->getObjectIconId(type);
    users[icon].push_back(typeName(type));
    if (faults.count(icon)) continue;
    std::string fault;
    if (icon <= 0 || s.ui()->getSpriteWidth(icon) <= 0) {
      fault = "no sprite";
    } else if (icon == kGeneralIcon || icon == kPersonIcon) {
      fault = "the general sign";
    } else {
      const Look l = lookAt(s, icon);
      if (l.width > face || l.height > face)
        fault = "larger than the cell's face (" + std::to_string(l.width) + " x " + std::to_string(l.height) + ")";
      else if (l.opaque * 100 < l.width * l.height * 35)
        fault = "mostly blank (" + std::to_string(l.opaque) + " of " + std::to_string(l.width * l.height) + " pixels)";
      else if (l.opaqueCorners > 0)
        fault = std::to_string(l.opaqueCorners) + " corners filled, as a frame's piece";
      else if (l.colours < 2)
        fault = "one plain colour";
    }
    if (!fault.empty()) faults[icon] = fault;
  }
  for (const auto& [icon, fault] : faults) {
    std::string who;
    for (const std::string& n : users[icon]) who += (who.empty() ? "" : ", ") + n;
    ADD_FAILURE() << "icon " << icon << " (" << who << "): " << fault;
  }
}

// The queue cells of all those things as the HUD draws them, one order at a time, side by
// side: the same on both GL versions and as kept.
TEST(QueueCellIcons, TheHudDrawsEveryThingsCellOnBothGLVersions) {
  constexpr int kColumns = 16, kStep = 48;
  FrameImage sheets[2];
  for (int version : {2, 1}) {
    SCOPED_TRACE(std::string("ES ") + (version == 2 ? "2.0" : "1.1"));
    Stage s(version);
    ASSERT_TRUE(s.target.ok() && s.game);
    const std::vector<int32_t> types = actedOnTypes(s.world());
    FrameImage& sheet = sheets[version - 1];
    sheet.width = kColumns * kStep;
    sheet.height = static_cast<int>((types.size() + kColumns - 1) / kColumns) * kStep;
    sheet.rgba.assign(static_cast<size_t>(sheet.width) * sheet.height * 4, 0x30);
    midp::ScreenAdapter* adapter = midp::ScreenAdapter::getInstance();
    const int cx = adapter ? adapter->alignX(27, 2) : 27, cy = adapter ? adapter->alignY(27, 2, 0) : 27;
    for (size_t k = 0; k < types.size(); ++k) {
      MapObject* o = new MapObject(s.target.engine.get());
      o->init(types[k], ZibWorld::tileCenterX(1), 0, ZibWorld::tileCenterY(1), 0, -1);
      s.game->addMapObject(o);
      s.game->queueAction(166, o, 0, 0);
      ASSERT_EQ(s.game->getQueueCount(), 1);
      const FrameImage f = s.frame(0x405060, [&] { s.game->paintHud(s.target.graphics.get()); });
      s.game->clearActionQueue();
      const int ox = static_cast<int>(k % kColumns) * kStep, oy = static_cast<int>(k / kColumns) * kStep;
      for (int y = 0; y < kStep; ++y)
        for (int x = 0; x < kStep; ++x) {
          const uint32_t p = f.pixel(cx - kStep / 2 + x, cy - kStep / 2 + y);
          uint8_t* out = &sheet.rgba[(static_cast<size_t>(oy + y) * sheet.width + ox + x) * 4];
          out[0] = p >> 24, out[1] = (p >> 16) & 0xFF, out[2] = (p >> 8) & 0xFF, out[3] = 0xFF;
        }
    }
    const std::string es = version == 2 ? "es2" : "es1";
    writeBeside(sheet, "queue-cells-" + es + ".png");
    expectGolden(sheet, "queue-cells-" + es);
  }
  FrameImage diff;
  const int bad = disagreements(sheets[0], sheets[1], &diff);
  if (bad) writeBeside(diff, "queue-cells-es1-es2-diff.png");
  EXPECT_LE(bad, 40) << "ES 1.1 and ES 2.0 disagree in " << bad << " pixels";
}

}  // namespace queuecells
