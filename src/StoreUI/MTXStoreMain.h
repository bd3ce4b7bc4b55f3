#pragma once
// The store's entry functions: opening it over the game, its event callback (listener 1),
// the calls of the store screens, the game's install hook and the lifecycle hooks the
// online core calls.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

class MTXStoreController;
class MTXStoreInfo;

// The listener id of the store's requests (the store event callback).
inline constexpr int kStoreListenerId = 1;

// Layout of the store screens in points, written when the store opens.
struct StoreLayoutMetrics {
  int screenWidth = 0, screenHeight = 0;
  int rowWidth = 0, rowHeight = 0, expandedRowWidth = 0, expandedRowHeight = 0;
  int catButtonHeight = 0, catButtonWidth = 0, categorySlots = 0;
  int buttonX = 0, buttonY = 0, priceButtonShift = 0, buyButtonWidth = 0, priceButtonWidth = 0;
  int installButtonX = 0, installButtonWidth = 0;
  int cellTitleX = 0, expandedTitleX = 0, expandedTitleY = 0, expandedTextX = 0;
  int itemsAreaHeight = 0;
};
// The metrics for a screen of the given bounds; a tall display adds its delta to the
// portrait height.
StoreLayoutMetrics ComputeStoreLayout(int boundsWidth, int boundsHeight, bool landscape, int tallDisplayDelta = 0);
const StoreLayoutMetrics& StoreLayout();
bool StoreLandscape();

// The open store's two objects, null while it is closed.
MTXStoreController* StoreController();
MTXStoreInfo* StoreInfo();
bool IsStoreRestorePending();
bool IsStoreItemsFailed();

bool ConnectToStore(const std::optional<std::string>& context, bool landscape,
                    const std::optional<std::vector<std::string>>& excludedSellIds, int initialHighlightRow);
void StoreEventCallback(int event, int requestId, const nlohmann::json& data);
void StartStoreLoading(int kind);
void StopStoreLoading();
// Hands an item without content to the game (event 14); true when the game reported
// back through StoreItemDownloaded whether it took it.
bool GrantStoreItem(int sellId);
bool StoreItemDownloaded(int sellId, bool installed);
void ExitStore();
void ReleaseStoreObjects();
// One file of a zip archive held in memory (an item's descriptor pack); nullopt when the
// data is no archive or lacks the file.
std::optional<std::vector<uint8_t>> LoadStoreZipFileData(const std::vector<uint8_t>& zip, const std::string& fileName);

void StorePauseApp();
void StoreResumeApp();
void StoreEnterBackground();
void StoreEnterForeground();

void ResetStoreForTesting();
