// The home drawn headless on ES 2.0 with the game scene's persons and objects: the player
// holding a cup, a reader with her book in a chair, a person lying on the sofa and then
// half risen from it, and the garden's three plots ripe. Each picture is checked against
// its golden (ZIBS_UPDATE_GOLDEN=1 rewrites them); taking the held objects and crops away
// must change the pictures, whatever the goldens say.
#include <vector>

#include "PropsPicture.h"

using namespace propspicture;

namespace {

class HeldPropsPicture : public PropsPicture {};

// The player with a cup, a reader with her book in the comfy chair, a sleeper on the sofa
// and the garden's three plots ripe (tomatoes, lettuce, corn) with a puddle beside them; then the sleeper half
// risen from the sofa. Taking the held objects and crops away changes each picture where
// they stand.
TEST_F(HeldPropsPicture, PersonsHoldTheirThingsTheSofaIsLainOnAndTheGardenIsRipe) {
  constexpr int32_t kSofaRetro = 108, kComfyChair = 60, kSeedTomato = 8, kSeedLettuce = 7, kSeedCorn = 6;
  MapObject* sofa = find(kSofaRetro);
  MapObject* chair = find(kComfyChair);
  ASSERT_TRUE(sofa && chair);
  pose(0, player->getTileX(), player->getTileY(), 1, 84, 400);
  int32_t p[2];
  chair->getUsePoint(p, 0);
  MapObjectZib* ruth = pose(RUTH, p[0] >> 21, p[1] >> 21, chair->getFrontFacing(), 37, 400);
  MapObjectZib* tom = placeZib(TOM, sofa->getTileX(), sofa->getTileY() - 1);
  tom->sleep(sofa);
  tom->clearStateFlag(MapObject::STATE_LOOP);
  tom->playPostureAnim(81);
  tom->updateAnimation(400);
  std::vector<MapObject*> plots;
  for (int32_t i = 0; i < game->getMapObjects()->size(); ++i)
    if (game->getMapObjects()->elementAt(i)->getType() == MapObject::TYPE_GARDEN_STAKE)
      plots.push_back(game->getMapObjects()->elementAt(i));
  ASSERT_EQ(plots.size(), 3u);
  const int32_t seeds[3] = {kSeedTomato, kSeedLettuce, kSeedCorn};
  for (size_t i = 0; i < plots.size(); ++i) {
    plots[i]->plantSeed(seeds[i]);
    if (!plots[i]->isQuickCrop()) {
      plots[i]->tendPlant();
      plots[i]->tendPlant();
    }
    plots[i]->update(16);
    EXPECT_EQ(plots[i]->getState(), plots[i]->isQuickCrop() ? 2 : 1);
  }
  // A puddle on the lawn beside the plots.
  constexpr int32_t kPuddle = 12;
  ASSERT_NE(game->createMapObjectOnTile(kPuddle, plots[1]->getTileX() + 2, 0, plots[1]->getTileY(), 0, -1), nullptr);
  // The room from above the player, the garden from above its middle plot.
  const float rx = player->getX() / 65536.0f, rz = player->getY() / 65536.0f;
  const float gx = plots[1]->getX() / 65536.0f, gz = plots[1]->getY() / 65536.0f;
  const FrameImage room = draw(rx, rz, 20, 330), garden = draw(gx, gz, 20, 260);
  picture::expectGolden(room, ZIBS_PROPS_GOLDEN_DIR, "held-props-room", kMatch);
  picture::expectGolden(garden, ZIBS_PROPS_GOLDEN_DIR, "held-props-garden", kMatch);

  // Without the cup, the book and the crops.
  player->setHeldObject(-1, -1, false);
  ruth->setHeldObject(-1, -1, false);
  for (MapObject* plot : plots) plot->clearCrops();
  const FrameImage bareRoom = draw(rx, rz, 20, 330), bareGarden = draw(gx, gz, 20, 260);
  picture::writeBeside(bareRoom, "held-props-room-bare.png");
  EXPECT_GT(differing(room, bareRoom), 150) << "the cup and the book are not drawn";
  EXPECT_GT(differing(garden, bareGarden), 400) << "the crops are not drawn";

  // Half risen from the sofa, on its use point.
  tom->clearStateFlag(MapObject::STATE_LOOP);
  tom->playPostureAnim(35);
  tom->updateAnimation(tom->getBodyAnimElapsed() + 300);
  const FrameImage rising = draw(rx, rz, 20, 330);
  picture::expectGolden(rising, ZIBS_PROPS_GOLDEN_DIR, "held-props-rising", kMatch);
  EXPECT_GT(differing(bareRoom, rising), 150) << "the sleeper has not moved";
}

}  // namespace
