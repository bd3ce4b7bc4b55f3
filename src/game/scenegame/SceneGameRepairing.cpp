// The repairing mini-game: a close-up of the broken object's inside with old screws in
// their slots; the player drags each screw to the bin, then new parts from three trays
// into the emptied slots of their kind. Every node is looked up by user id and may be
// missing from a pack's model: a missing one leaves its part out, logged.
#include <algorithm>
#include <string>

#include "game/assets/ModelManager.h"
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/Widget.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Log.h"
#include "m3g/Transform.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ScreenAdapter.h"

namespace {
// The board entries are indices into this table: slot node ids, part kinds, panel ids.
constexpr int32_t kRepairLookup[24] = {2,    4003, 1,    4001, 4103, 4104, 3,    4006,
                                       4107, 4108, 4000, 4002, 4100, 4101, 4102, 4105,
                                       4004, 4113, 4007, 4109, 4111, 4005, 4106, 4110};
constexpr int32_t kRepairModel = 45;
constexpr int32_t kMarkerModel = 48;
// Indexed by part kind 1 to 3; entry 0 only fills the place of a kind that does not exist.
constexpr int32_t kOldScrewModel[4] = {0, 50, 47, 30};
constexpr int32_t kNewPartModel[4] = {0, 49, 46, 29};
constexpr int32_t kTrayNode[3] = {4008, 4009, 4010};
// A slot goes from kStateOldScrew through kStateEmptied to kStateFixed, while a tray part stays in
// kStateTray because fitting it only takes a copy.
constexpr int32_t kStateEmptied = 0, kStateTray = 1, kStateOldScrew = 2, kStateFixed = 3;
constexpr int32_t kRepairBackground = 0x8CBAF2;

// An index outside the table gives 0, which buildRepairPuzzle then refuses as a kind; index 2
// gives kind 1 and index 1 gives node 4003.
int32_t repairLookup(int32_t index) { return index >= 0 && index < 24 ? kRepairLookup[index] : 0; }

// A model handed over with one reference of the caller's.
midp::ReferenceCountedPointer<midp::Node> ownRepairNode(midp::Node* n) {
  // The pointer takes its own reference before the caller's is released, so the count cannot fall
  // to zero in between.
  midp::ReferenceCountedPointer<midp::Node> held(n);
  if (n) n->release();
  return held;
}

int32_t repairScale(int32_t v) {
  const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  return s ? s->scale(v) : v;
}

void repairScreenSize(int32_t& w, int32_t& h) {
  const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance();
  w = s ? s->getScreenWidth() : midp::ScreenAdapter::getLogicalWidth();
  h = s ? s->getScreenHeight() : midp::ScreenAdapter::getLogicalHeight();
}
}  // namespace

void SceneGame::setupRepairing() {
  AppEngine* a = getApp();
  ZibState* sim = getSimulation();
  ZibWorld* world = mapWorld();
  const int32_t rank = sim ? sim->getSkillRank(2) : 0;
  // Cleared ahead of the early returns below, so that a game without a board has no parts for
  // findRepairPartAt to hit.
  repairPartCount = repairSlotCount = repairFixed = 0;
  repairSelected = -1;
  repairBoard = -1;
  // With a width and height of 0 the drawn-bin test in isOverRepairBin cannot match, which leaves
  // just the screen corner until a bin rectangle is stored.
  std::fill_n(repairBinDrawn, 4, 0);
  const std::vector<int32_t>& boards = getRepairBoardsForRank(rank);
  if (boards.empty()) {
    // An empty list (no record of this rank, or a refused file) has no entry to draw.
    ZLOG_WARN("SceneGame: no repair puzzle for rank %d", rank);
    return;
  }
  midp::ReferenceCountedPointer<midp::Node> root = ownRepairNode(takeObjectModel(kRepairModel));
  if (!root) {
    ZLOG_WARN("missing resource: SceneGame: the repair model %d is missing", kRepairModel);
    return;
  }
  repairModel = new midp::Model(a ? a->get3DData() : nullptr);
  midp::ModelManager::prepareTree(root.get());
  repairModel->adoptNode(root.get());
  midp::Group* group = repairModel->getGroup();
  if (world) {
    // The group has to stand here before the puzzle is built: getRepairNodeScreenPos and
    // dragRepairPart both add this same camera target to node offsets.
    group->setTranslation(world->getCameraTargetX(), world->getCameraTargetY(), world->getCameraTargetZ());
    world->addToScene(group);
  }
  const int32_t pick = a ? a->randomRange(0, static_cast<int32_t>(boards.size()) - 1) : 0;
  // The model is already in the scene at this point, so a refused board goes through the full
  // cleanup and not a bare return.
  if (!buildRepairPuzzle(boards[static_cast<size_t>(pick)])) {
    cleanupRepairing();
    return;
  }
  miniGameTimeLimit = 30000;
  repairFixed = 0;
  repairSelected = -1;
  repairAnimator = new midp::AnimPlayer3D(a ? a->get3DData() : nullptr);
  repairAnimator->setTarget(group);
  repairAnimator->play(234, 20);
  miniGameHint = 3091;
  miniGameAmbient = -1;
  if (world) {
    // Kept for cleanupRepairing, which takes a negative value to mean that no colour was saved.
    savedBackground = world->getBackgroundColour();
    world->setBackgroundColour(kRepairBackground);
  }
}

// Projects a node of the repair model to the screen. It returns false and leaves out untouched
// when the node is missing; without a world it reports 0, 0 and still returns true.
bool SceneGame::getRepairNodeScreenPos(int32_t userId, int32_t out[2]) {
  ZibWorld* world = mapWorld();
  if (!repairModel || !repairModel->getNode(userId)) return false;
  int32_t p[3];
  repairModel->getNodePositionById(p, userId, false);
  if (!world) {
    out[0] = out[1] = 0;
    return true;
  }
  // The model root stands at the camera target; the node's offset is added to it.
  const int32_t bx = static_cast<int32_t>(world->getCameraTargetX() * 65536.0f);
  // The camera target is in floats, while node positions and worldToScreen work in 16.16 fixed
  // point: a target of 1.5 becomes 98304 before p is added.
  const int32_t by = static_cast<int32_t>(world->getCameraTargetY() * 65536.0f);
  const int32_t bz = static_cast<int32_t>(world->getCameraTargetZ() * 65536.0f);
  midp::array<int32_t> s(2);
  world->worldToScreen(s, bx + p[0], by + p[1], bz + p[2]);
  out[0] = s[0];
  out[1] = s[1];
  return true;
}

// Fills repairParts with the slots first and the trays after them. updateRepairing and the win
// count rely on this order, since both use repairSlotCount as the end of the slots.
bool SceneGame::buildRepairPuzzle(int32_t board) {
  if (!repairModel || board < 0 || board >= getRepairBoardCount()) return false;
  AppEngine* a = getApp();
  repairBoard = board;
  // Hides the whole panel range; the loop over the board's panels further down turns its own ones
  // back on.
  for (int32_t id = 4100; id <= 4113; ++id)
    if (midp::Node* n = repairModel->getNode(id)) n->setRenderingEnable(false);
  const std::vector<int32_t>& slots = getRepairBoardSlots(board);
  const std::vector<int32_t>& kinds = getRepairBoardKinds(board);
  int32_t n = 0;
  // At most 8 slots are taken and up to three trays follow, so repairParts needs room for 11
  // entries. The two board lists run in parallel: kind i belongs to slot i.
  for (size_t i = 0; i < slots.size() && n < 8; ++i) {
    const int32_t slotId = repairLookup(slots[i]);
    const int32_t kind = repairLookup(kinds[i]);
    midp::Group* parent = midp::Group::cast(repairModel->getNode(slotId));
    // The mask keeps the table index within 0 to 3 before the kind has been checked. A stray 4003
    // would load the model of kind 3, but the range test below still drops it.
    midp::ReferenceCountedPointer<midp::Node> screw =
        ownRepairNode(takeObjectModel(kOldScrewModel[kind & 3]));
    // A slot left out does not advance n, so the array has no gaps and repairSlotCount counts just
    // the slots that can be completed.
    if (!parent || !screw || kind < 1 || kind > 3) {
      ZLOG_WARN("SceneGame: repair slot %d (kind %d) has no node or model; left out", slotId, kind);
      continue;
    }
    RepairPart& p = repairParts[n];
    // Resets the entry first, so no node, marker or animator of an earlier puzzle stays in it.
    p = RepairPart();
    p.kind = kind;
    p.state = kStateOldScrew;
    p.userId = slotId;
    p.parent = parent;
    p.node = screw;
    parent->addChild(screw.get());
    // The position is taken once, at build time. Hit tests use this resting place and not the
    // dragged node, so the camera must hold still during the game.
    getRepairNodeScreenPos(slotId, p.screen);
    midp::ReferenceCountedPointer<midp::Node> marker = ownRepairNode(takeObjectModel(kMarkerModel));
    if (marker) {
      p.marker = marker;
      p.markerAnimator = new midp::AnimPlayer3D(a ? a->get3DData() : nullptr);
      p.markerAnimator->setTarget(marker.get());
      p.markerAnimator->play(237, 20);
      parent->addChild(marker.get());
    }
    ++n;
  }
  repairSlotCount = n;
  repairPartCount = n;
  for (int32_t k = 1; k <= 3; ++k) {
    midp::Group* tray = midp::Group::cast(repairModel->getNode(kTrayNode[k - 1]));
    // A single part per tray is enough, as fitRepairPart duplicates it for each slot.
    midp::ReferenceCountedPointer<midp::Node> part = ownRepairNode(takeObjectModel(kNewPartModel[k]));
    if (!tray || !part) {
      ZLOG_WARN("SceneGame: repair tray %d has no node or model; left out", kTrayNode[k - 1]);
      continue;
    }
    RepairPart& p = repairParts[repairPartCount++];
    p = RepairPart();
    p.kind = k;
    p.state = kStateTray;
    p.userId = kTrayNode[k - 1];
    p.parent = tray;
    p.node = part;
    tray->addChild(part.get());
    getRepairNodeScreenPos(p.userId, p.screen);
  }
  repairPanelModels.clear();
  repairPanelAnimators.clear();
  ZibWorld* world = mapWorld();
  for (int32_t entry : getRepairBoardPanels(board)) {
    const int32_t id = repairLookup(entry);
    midp::Node* panelNode = repairModel->getNode(id);
    // Panel nodes and their models run in step: 4100 uses model 31, 4105 uses 36 and 4113 uses 44.
    const int32_t model = id >= 4100 && id <= 4113 ? 31 + (id - 4100) : 0;
    midp::ReferenceCountedPointer<midp::Node> panel = ownRepairNode(takeObjectModel(model));
    if (panelNode) panelNode->setRenderingEnable(true);
    if (!panel) {
      ZLOG_WARN("SceneGame: repair panel %d has no model; left out", id);
      continue;
    }
    if (world) {
      panel->setTranslation(world->getCameraTargetX(), world->getCameraTargetY(), world->getCameraTargetZ());
      world->addToScene(panel.get());
    }
    // The panel joins the scene hidden, and updateRepairing advances its animator only in the
    // MG_REPAIRED state.
    panel->setRenderingEnable(false);
    midp::ReferenceCountedPointer<midp::AnimPlayer3D> anim(
        new midp::AnimPlayer3D(a ? a->get3DData() : nullptr));
    anim->setTarget(panel.get());
    repairPanelModels.push_back(panel);
    repairPanelAnimators.push_back(anim);
  }
  // With no playable slot the fixed count could never meet repairSlotCount, and the game could end
  // only by running out of time.
  if (!slots.empty() && repairSlotCount == 0) {
    ZLOG_WARN("SceneGame: repair board %d has no slot to play", board);
    return false;
  }
  std::string where;
  for (int32_t i = 0; i < repairPartCount; ++i)
    where += " " + std::to_string(repairParts[i].kind) + (repairParts[i].state == kStateTray ? "t" : "s") + "(" +
             std::to_string(repairParts[i].screen[0]) + ", " + std::to_string(repairParts[i].screen[1]) + ")";
  ZLOG_INFO("SceneGame: repair board %d, parts by kind at%s", board, where.c_str());
  return true;
}

// Returns the first part whose circle holds the point, whatever its state, so callers check the
// state themselves. Slots come before trays in the array and win where circles overlap.
int32_t SceneGame::findRepairPartAt(int32_t x, int32_t y) const {
  const int32_t r = repairScale(35);
  for (int32_t i = 0; i < repairPartCount; ++i)
    if (Widget::hitCircle(x, y, repairParts[i].screen[0], repairParts[i].screen[1], r)) return i;
  return -1;
}

bool SceneGame::isOverRepairBin(int32_t x, int32_t y) const {
  int32_t w, h;
  repairScreenSize(w, h);
  const int32_t side = repairScale(100);
  const int32_t* can = repairBinDrawn;  // where the frame drew the bin, if it did
  // Either area counts: the bottom right corner square, or the rectangle in which the bin was
  // drawn. On a 1024 by 768 screen at scale 1 the corner starts beyond x 924 and y 668.
  return (x > w - side && y > h - side) ||
         (x >= can[0] && x < can[0] + can[2] && y >= can[1] && y < can[1] + can[3]);
}

// The 0 returned for no part, or for a slot that is not empty, can never equal a part's kind,
// since kinds run from 1 to 3.
int32_t SceneGame::getEmptySlotKindAt(int32_t x, int32_t y) const {
  const int32_t i = findRepairPartAt(x, y);
  return i >= 0 && repairParts[i].state == kStateEmptied ? repairParts[i].kind : 0;
}

void SceneGame::handleRepairingInput(int32_t type, const midp::array<int32_t>& data) {
  if (data.length < 3) return;
  int32_t x = data[1], y = data[2];
  // The hit tests and the plane pick below take device coordinates, so the conversion has to come
  // first.
  if (const midp::ScreenAdapter* s = midp::ScreenAdapter::getInstance()) s->logicalToDevice(x, y);
  switch (type) {
    case EVENT_POINTER_PRESSED: {
      const int32_t i = findRepairPartAt(x, y);
      // Emptied and fixed slots cannot be picked up, which leaves old screws and tray parts as the
      // things to drag.
      if (i >= 0 && repairParts[i].state != kStateEmptied && repairParts[i].state != kStateFixed)
        repairSelected = i;
      break;
    }
    case EVENT_POINTER_DRAGGED:
      if (repairSelected >= 0) dragRepairPart(x, y);
      break;
    case EVENT_POINTER_RELEASED: {
      if (repairSelected < 0) break;
      const int32_t sel = repairSelected;
      RepairPart& p = repairParts[sel];
      if (p.state == kStateOldScrew) {
        if (isOverRepairBin(x, y))
          discardRepairPart(sel);
        else
          returnRepairPart(sel);
      } else if (p.state == kStateTray) {
        const int32_t slot = findRepairPartAt(x, y);
        // The tray part goes home whether or not it fits; the slot receives its own copy. A
        // release over the tray itself finds a part that is not emptied, so nothing is fitted.
        returnRepairPart(sel);
        if (slot >= 0 && getEmptySlotKindAt(x, y) == p.kind) fitRepairPart(sel, slot);
      }
      repairSelected = -1;
      break;
    }
    default:
      break;
  }
}

void SceneGame::discardRepairPart(int32_t part) {
  RepairPart& p = repairParts[part];
  if (p.parent) {
    if (p.node) p.parent->removeChild(p.node.get());
    if (p.marker) p.parent->removeChild(p.marker.get());
  }
  p.state = kStateEmptied;
  // Dropped only after removeChild, which still needs the pointer. The emptied state is what lets
  // getEmptySlotKindAt accept a new part here.
  p.node = nullptr;
  if (p.markerAnimator) p.markerAnimator->setPlaying(false);
  miniGameHint = 3092;
}

void SceneGame::returnRepairPart(int32_t part) {
  // Parts are children of their slot or tray node, so a zero translation is the resting place.
  if (repairParts[part].node) repairParts[part].node->setTranslation(0, 0, 0);
}

void SceneGame::fitRepairPart(int32_t tray, int32_t slot) {
  RepairPart& s = repairParts[slot];
  if (repairParts[tray].node && s.parent) {
    midp::ReferenceCountedPointer<midp::Node> copy(midp::Node::cast(repairParts[tray].node->duplicate()));
    if (copy) {
      copy->setTranslation(0, 0, 0);
      s.parent->addChild(copy.get());
      s.node = copy;
    }
  }
  // The slot counts as fixed even when no copy could be made, so a failed duplicate cannot block
  // the win. A fixed slot no longer passes as empty and is therefore counted once.
  s.state = kStateFixed;
  if (++repairFixed == repairSlotCount) setMiniGameState(MG_REPAIRED);
}

// Moves the selected part under the pointer: the screen point is cast onto the horizontal plane
// through the camera target, and the hit's offset from the parent node is turned into that
// parent's axes.
void SceneGame::dragRepairPart(int32_t x, int32_t y) {
  ZibWorld* world = mapWorld();
  RepairPart& p = repairParts[repairSelected];
  if (!world || !p.node || !p.parent || !repairModel) return;
  midp::array<int32_t> plane(3), normal(3), hit(4);
  plane[0] = static_cast<int32_t>(world->getCameraTargetX() * 65536.0f);
  plane[1] = static_cast<int32_t>(world->getCameraTargetY() * 65536.0f);
  plane[2] = static_cast<int32_t>(world->getCameraTargetZ() * 65536.0f);
  normal[0] = 0;
  normal[1] = 65536;
  normal[2] = 0;
  if (!world->pickOnPlane(hit, plane, normal, x, y)) return;
  int32_t origin[3];
  repairModel->getNodeWorldPosition(origin, p.parent.get(), false);
  midp::array<int32_t> d(4);
  d[0] = hit[0] - (plane[0] + origin[0]);
  d[1] = hit[1] - (plane[1] + origin[1]);
  d[2] = hit[2] - (plane[2] + origin[2]);
  // A fourth component of 0 makes d a direction, so the transform rotates and scales it without
  // adding its translation; the parent's position was already subtracted above.
  d[3] = 0;
  midp::ReferenceCountedPointer<midp::Transform> t(new midp::Transform());
  if (midp::World* root = world->getWorld()) root->getTransformTo(p.parent.get(), t.get());
  t->transform(d);
  p.node->setTranslationFixed(-d[0], d[1], -d[2]);
}

void SceneGame::updateRepairing(int32_t dt) {
  if (repairAnimator) repairAnimator->update(dt);
  for (int32_t i = 0; i < repairSlotCount; ++i)
    if (repairParts[i].markerAnimator) repairParts[i].markerAnimator->update(dt);
  if (miniGameState == MG_REPAIRED) {
    for (auto& anim : repairPanelAnimators) anim->update(dt);
    repairSuccessCountdown -= dt;
    if (repairSuccessCountdown < 1) setMiniGameState(MG_SUCCESS);
  } else if (miniGameState == MG_REPAIR_TIME_UP) {
    // The time-up state is set at the end of one update and turned into failure by a later one.
    setMiniGameState(MG_FAILURE);
  } else {
    miniGameElapsed += dt;
    // Exactly the limit still plays on: counting from 0 in steps of 50, update 600 reaches 30000
    // and update 601 ends the game.
    if (miniGameElapsed > miniGameTimeLimit) {
      if (AppEngine* a = getApp()) a->vibrateShort();
      setMiniGameState(MG_REPAIR_TIME_UP);
    }
  }
}

// Also serves a setup that failed halfway, and a second call finds nothing left to undo. Panels
// and model leave the scene before their last references here are dropped.
void SceneGame::cleanupRepairing() {
  ZibWorld* world = mapWorld();
  for (auto& panel : repairPanelModels)
    if (world) world->removeFromScene(panel.get());
  repairPanelModels.clear();
  repairPanelAnimators.clear();
  repairAnimator = nullptr;
  for (RepairPart& p : repairParts) p = RepairPart();
  if (repairModel) {
    if (world) world->removeFromScene(repairModel->getGroup());
    repairModel->clear();
    repairModel = nullptr;
  }
  if (world && savedBackground >= 0) world->setBackgroundColour(savedBackground);
  savedBackground = -1;
}
