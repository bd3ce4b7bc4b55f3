// Least forms of the screens the state machine calls: the HUD, the person panel, the
// action menu, the in-game menu pages, the mini-games, the
// shop and the camera sequences' pictures. Each does the least its caller needs (the
// state changes and dialogs) and records the request; the files that bring a screen
// replace its functions here.
#include "game/life/MapObjectZib.h"
#include "game/life/ZibState.h"
#include "game/scenegame/SceneGame.h"
#include "game/ui/InfoPanel.h"
#include "platform/engine/AppEngine.h"

void SceneGame::upgradeHomeRequest() { record("upgradeHome", 0, 0, 0); }

// ---- action menu and its queue
int32_t SceneGame::firstQueuedPlayerAction() const {
  if (!playerZib) return 0;
  const int32_t queued = playerZib->getQueuedAction();
  return queued != 0 ? queued : playerZib->getCurrentAction();
}

// ---- pause menu and in-game menu pages
void SceneGame::openMediaMenu(int32_t kind) {
  mediaMenuKind = kind;
  if (kind == 1) Scene::showConfirm(2096, 2094);
  if (kind == 2) Scene::showConfirm(2098, 2094);
}

void SceneGame::onMenuCommand(int32_t item) { record("menuCommand", item, 0, 0); }
void SceneGame::paintMediaMenu(midp::Graphics* /*g*/) {}
void SceneGame::paintCataloguePage(midp::Graphics* g) { paintPlayView(g); }
void SceneGame::paintMoneyBadge(midp::Graphics* /*g*/) {}
void SceneGame::paintPriceDialog(midp::Graphics* g) { paintDialogState(g); }
void SceneGame::paintUpgradeDialog(midp::Graphics* g) { paintDialogState(g); }
void SceneGame::paintMenuMainPage(midp::Graphics* g) { paintPlayView(g); }
void SceneGame::paintCategoryPage(midp::Graphics* g) { paintPlayView(g); }
void SceneGame::paintPatternStrip(midp::Graphics* g) { paintPlayView(g); }

// Every page's input leads back to the main page on the back key.
void SceneGame::onMenuMapInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 2)) setMenuPage(13);
}
void SceneGame::onCataloguePageInput(int32_t type, const midp::array<int32_t>& data) {
  onMenuMapInput(type, data);
}
void SceneGame::onObjectChoiceInput(int32_t type, const midp::array<int32_t>& data) {
  onMenuMapInput(type, data);
}
void SceneGame::onBuyConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 0x66)) setMenuPage(2);
}
void SceneGame::onSellConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  onBuyConfirmInput(type, data);
}
void SceneGame::onUpgradeConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  if (isKeyEvent(type, data, 0x66)) setMenuPage(13);
}
void SceneGame::onCategoryPageInput(int32_t type, const midp::array<int32_t>& data) {
  onMenuMapInput(type, data);
}
void SceneGame::onPatternListInput(int32_t type, const midp::array<int32_t>& data) {
  onMenuMapInput(type, data);
}
void SceneGame::onPatternConfirmInput(int32_t type, const midp::array<int32_t>& data) {
  onUpgradeConfirmInput(type, data);
}
void SceneGame::enterMenuPageContent(int32_t page, int32_t oldPage) { record("menuPage", page, oldPage, 0); }

