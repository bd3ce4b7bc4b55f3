// 3D animation table read from the compiler's file, and the player moving a model along
// the shared keyframe time line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assetc/AssetFormats.h"
#include "game/assets/AnimPlayer3D.h"
#include "game/assets/AnimTable3D.h"
#include "m3g/Animation.h"
#include "m3g/Group.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/String.h"

using namespace midp;

namespace {

bool a3dRead(AnimTable3D& table, const std::string& bytes) {
  ReferenceCountedPointer<InputStream> in(new ByteArrayInputStream(
      reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int32_t>(bytes.size())));
  return table.read(in.get());
}

// Animations: 0 = keyframes 10-35, 1 = 100-110 (400 ms, with events), 2 = 0-0.
std::string a3dSample() {
  std::vector<assetc::Animation3D> anims(3);
  anims[0].start = 10;
  anims[0].end = 35;
  anims[1].start = 100;
  anims[1].end = 110;
  anims[1].events = {{1, 2, 3}, {-4, 5, -6}};
  return assetc::writeAnim3D(anims);
}

// A node whose x translation is its keyframe number on the time line: x = ms / 40.
Group* a3dTimelineNode() {
  KeyframeSequence* seq = new KeyframeSequence();
  seq->setSize(2, 3);
  seq->setInterpolationType(KeyframeSequence::LINEAR);
  seq->setDuration(40000);
  const float first[3] = {0, 0, 0};
  const float last[3] = {1000, 0, 0};
  seq->setKeyframeTime(0, 0);
  seq->setKeyframeValue(0, first);
  seq->setKeyframeTime(1, 40000);
  seq->setKeyframeValue(1, last);
  seq->setValidRange(0, 1);
  AnimationTrack* track = new AnimationTrack(seq, AnimationTrack::TRANSLATION);
  track->setController(new AnimationController());
  Group* node = new Group();
  node->addAnimationTrack(track);
  return node;
}

float a3dX(Group* node) {
  float t[3] = {};
  node->getTranslationRaw(t);
  return t[0];
}

class AnimPlayer3DTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(a3dRead(table, a3dSample())); }
  AnimTable3D table;
};

TEST_F(AnimPlayer3DTest, TableRoundTripsAndRefusesDamage) {
  EXPECT_EQ(table.getCount(), 3);
  EXPECT_EQ(table.getStartFrame(1), 100);
  EXPECT_EQ(table.getEndFrame(0), 35);
  EXPECT_EQ(table.getEventCount(1), 2);
  EXPECT_EQ(table.getStartFrame(3), 0);

  std::string cut = a3dSample();
  cut.resize(cut.size() - 3);  // inside the last record
  AnimTable3D damaged;
  EXPECT_FALSE(a3dRead(damaged, cut));
  EXPECT_EQ(damaged.getCount(), 2);  // the first two records are whole

  std::string negative = a3dSample();
  negative[0] = static_cast<char>(0x80);
  EXPECT_FALSE(a3dRead(damaged, negative));
  EXPECT_EQ(damaged.getCount(), 0);
}

TEST_F(AnimPlayer3DTest, PlaysTheStretchOnTheTargetAndStopsAtTheEnd) {
  ReferenceCountedPointer<AnimPlayer3D> player(new AnimPlayer3D(&table));
  ReferenceCountedPointer<Group> node(a3dTimelineNode());
  player->setTarget(node.get());
  EXPECT_EQ(node->getRefCount(), 2);

  player->play(0, 0);
  EXPECT_EQ(player->getStart(), 400);
  EXPECT_EQ(player->getEnd(), 1400);
  EXPECT_EQ(player->getDuration(), 1000);
  EXPECT_FLOAT_EQ(a3dX(node.get()), 10.0f);

  player->update(200);
  EXPECT_EQ(player->getElapsed(), 200);
  EXPECT_FLOAT_EQ(a3dX(node.get()), 15.0f);

  player->update(5000);  // no loop: clamps to the end and stops
  EXPECT_EQ(player->getTime(), 1400);
  EXPECT_FALSE(player->isPlaying());
  EXPECT_FLOAT_EQ(a3dX(node.get()), 35.0f);
  player->update(40);
  EXPECT_EQ(player->getTime(), 1400);

  player->seek(2000);  // seek does not clamp
  EXPECT_FLOAT_EQ(a3dX(node.get()), 60.0f);

  player->setTarget(nullptr);
  EXPECT_EQ(node->getRefCount(), 1);
}

TEST_F(AnimPlayer3DTest, LoopsWrapAndReplaysKeepTheTime) {
  AnimPlayer3D player(&table);
  player.play(1, AnimPlayer3D::LOOP);
  player.seek(390);
  player.update(30);
  EXPECT_EQ(player.getTime(), 4000 + 20);
  EXPECT_TRUE(player.isPlaying());

  player.update(400);  // a step not shorter than the animation stays at the end
  EXPECT_EQ(player.getTime(), 4400);

  player.setTime(4100);
  player.play(1, AnimPlayer3D::LOOP);  // same animation: the time stays
  EXPECT_EQ(player.getTime(), 4100);
  player.setTime(9000);
  player.play(1, 0);  // clamped into the animation; looping off
  EXPECT_EQ(player.getTime(), 4400);
  EXPECT_EQ(player.getFlags(), AnimPlayer3D::FLAG_ENABLED | AnimPlayer3D::FLAG_PLAYING);
  player.play(1, AnimPlayer3D::RESTART);
  EXPECT_EQ(player.getTime(), 4000);

  for (int32_t bad : {-1, 3}) {
    player.setPlaying(false);
    player.play(bad, AnimPlayer3D::RESTART);
    EXPECT_EQ(player.getAnimation(), 1);
    EXPECT_EQ(player.getTime(), 4000);
    EXPECT_FALSE(player.isPlaying());
  }
  ReferenceCountedPointer<Class> cls(player.getClass());
  ReferenceCountedPointer<String> name(cls->getName());
  EXPECT_TRUE(name->equals("game.AnimPlayer3D"));
}

}  // namespace
