// The game's repair-board reader over arbitrary bytes, checked against the content tool's
// reader: they agree on taking or refusing a file; a taken file lists, for each rank, only
// boards of that rank or below, in order, and a refused one leaves no boards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/scenegame/SceneGame.h"
#include "platform/engine/AppEngine.h"
#include "repairboards/RepairBoards.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/DataInputStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static AppEngine* app = new AppEngine();
  static SceneGame* game = [] {
    auto* g = new SceneGame(app);
    midp::addReference(g);
    return g;
  }();
  midp::ReferenceCountedPointer<midp::DataInputStream> in(new midp::DataInputStream(
      new midp::ByteArrayInputStream(data, static_cast<int32_t>(size))));
  const bool taken = game->readRepairBoards(in.get());
  std::vector<repairboards::Board> boards;
  std::string error;
  const bool toolTaken = repairboards::read(std::vector<uint8_t>(data, data + size), boards, error);
  if (taken != toolTaken) std::abort();
  if (!taken && game->getRepairBoardCount() != 0) std::abort();
  if (taken && game->getRepairBoardCount() != static_cast<int32_t>(boards.size())) std::abort();
  for (int32_t rank = 0; rank < 6; ++rank) {
    int32_t last = -1;
    for (int32_t b : game->getRepairBoardsForRank(rank)) {
      if (b <= last || b >= game->getRepairBoardCount() || boards[static_cast<size_t>(b)].rank > rank) std::abort();
      last = b;
    }
  }
  return 0;
}
