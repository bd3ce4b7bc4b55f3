/*
 * Loads the sound-event table, keeps a pool of players per event and plays them through a
 * replaceable media layer. The table must be read first and loadSound called for an event before
 * play can find a player for it. play answers a handle of event and slot, which the position, loop
 * and stop calls take apart again. The per-event vectors run in parallel under the same event
 * index, and volume changes are pushed to the pooled players as they are made.
 */
#include "game/assets/SoundManager.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "game/assets/ResourceLoader.h"
#include "platform/Manager.h"
#include "platform/Player.h"
#include "runtime/DataInputStream.h"

namespace midp {

namespace {

// The media manager behind the sound manager.
class ManagerSoundMedia : public SoundMedia {
 public:
  Player* createPlayer(String* name) override { return Manager::createPlayer(name); }
  Player* duplicatePlayer(Player* p) override { return Manager::duplicatePlayer(p); }
  void setListenerPosition(float x, float y, float z) override { Manager::setListenerPosition(x, y, z); }
  void setListenerVelocity(float x, float y, float z) override { Manager::setListenerVelocity(x, y, z); }
  void setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) override {
    Manager::setListenerOrientation(atX, atY, atZ, upX, upY, upZ);
  }
  bool isOtherAudioPlaying() override { return Manager::isOtherAudioPlaying(); }
};

SoundMedia* gSoundMedia = nullptr;

}  // namespace

SoundMedia* SoundMedia::platform() {
  static ManagerSoundMedia manager;
  return gSoundMedia ? gSoundMedia : &manager;
}

// Affects managers constructed afterwards; an existing SoundManager keeps the media pointer it
// took in its constructor.
void SoundMedia::setPlatform(SoundMedia* media) { gSoundMedia = media; }

// Indexed by the file number of an event record, so the order must match the numbers in the data:
// file 12, the first after the music, is resource 610.
const int32_t SoundManager::kSoundFiles[kSoundFileCount] = {
    // music
    585, 584, 586, 587, 583, 594, 588, 589, 590, 591, 592, 593,
    // events and interface
    610, 613, 615, 608, 611, 614, 672, 674, 670, 673, 671, 675,
    // female voices
    618, 619, 620, 621, 622, 623, 624, 625, 626, 627, 628, 629, 630, 631, 632, 633, 634, 635,
    // male voices
    641, 642, 643, 644, 645, 646, 647, 648, 649, 650, 651, 652, 653, 654, 655, 656, 657, 658,
    // ambience
    597, 598, 595, 596,
    // objects and mini-games
    661, 600, 665, 606, 604, 605, 609, 640, 599, 601, 602, 636, 659, 660, 664, 663, 666, 668, 669, 616, 617,
    639};

SoundManager::SoundManager(SoundMedia* media)
    : media_(media ? media : SoundMedia::platform()),
      volumeControlName_(new String("VolumeControl")),
      positionControlName_(new String("PositionControl")) {}

SoundManager::~SoundManager() {
  // Goes through unloadSound so that started players are stopped and each player is closed before
  // its reference goes.
  for (int32_t sound = 0; sound < getEventCount(); ++sound) unloadSound(sound);
}

void SoundManager::loadSoundEvents() {
  ReferenceCountedPointer<InputStream> in(ResourceLoader::openResource(kResource));
  // The reader runs even without a stream, which empties the old table; a missing file therefore
  // leaves no events and gives no damage warning.
  if (!readSoundEvents(in.get()) && in)
    ResourceLoader::warnDamaged(ResourceLoader::getResourceName(kResource),
                                "negative count or events past the data; the whole events are kept",
                                in.get());
  if (in) in->close();
}

bool SoundManager::readSoundEvents(InputStream* in) {
  // Must come before the clearing below: the event count is the size of resourceIds_, and once
  // that is empty unloadSound refuses every index.
  for (int32_t sound = 0; sound < getEventCount(); ++sound) unloadSound(sound);
  groupFlags_.clear();
  resourceIds_.clear();
  eventGroups_.clear();
  poolSizes_.clear();
  eventFlags_.clear();
  bool complete = false;
  if (in) {
    DataInputStream data(in);
    // A signed count: a negative one skips the loop and makes the result false, yet the events
    // after it are still read.
    const int32_t groups = data.readByte();
    for (int32_t g = 0; g < groups && !data.isEOF(); ++g) {
      const int8_t flags = data.readByte();
      if (!data.isEOF()) groupFlags_.push_back(flags);
    }
    const int32_t events = data.isEOF() ? 0 : data.readShort();
    for (int32_t i = 0; i < events && !data.isEOF(); ++i) {
      const int32_t file = data.readShort();
      const int32_t group = data.readUnsignedByte();
      const int32_t pool = data.readUnsignedByte();
      const int8_t flags = data.readByte();
      // An event record takes 5 bytes (2 + 1 + 1 + 1). Testing after the last read drops a record
      // cut short as a whole, which keeps the four event vectors the same length.
      if (data.isEOF()) break;
      // A file number outside the table names no file: the event never plays.
      resourceIds_.push_back(
          static_cast<int16_t>(file >= 0 && file < kSoundFileCount ? kSoundFiles[file] : -1));
      // Stored signed, so group 200 becomes -56; users cast through uint8_t to get 200 back before
      // indexing.
      eventGroups_.push_back(static_cast<int8_t>(group));
      poolSizes_.push_back(static_cast<uint8_t>(pool));
      eventFlags_.push_back(flags);
    }
    complete = !data.isEOF() && groups >= 0 && events >= 0;
  }
  // Pools start empty for each event; the sizes in poolSizes_ take effect in loadSound.
  pools_.assign(resourceIds_.size(), {});
  instanceVolumes_.assign(resourceIds_.size(), {});
  groupVolumes_.assign(groupFlags_.size(), 1.0f);
  return complete;
}

int32_t SoundManager::getResourceId(int32_t sound) const {
  return isValidSound(sound) ? resourceIds_[static_cast<size_t>(sound)] : -1;
}

// Counts the slots of the loaded pool, including those without a player, and is 0 before loadSound
// whatever size the table asks for.
int32_t SoundManager::getPoolSize(int32_t sound) const {
  return isValidSound(sound) ? static_cast<int32_t>(pools_[static_cast<size_t>(sound)].size()) : 0;
}

Player* SoundManager::getPlayer(int32_t sound, int32_t index) const {
  if (!isValidSound(sound)) return nullptr;
  const auto& pool = pools_[static_cast<size_t>(sound)];
  return index >= 0 && index < static_cast<int32_t>(pool.size()) ? pool[static_cast<size_t>(index)].get()
                                                                 : nullptr;
}

// A handle names a slot, not one playback: after play has reused the slot, an older handle reaches
// the newer sound.
Player* SoundManager::playerOf(int32_t handle) const {
  return handle < 0 ? nullptr : getPlayer(handleSound(handle), handleIndex(handle));
}

Player* SoundManager::createPlayer(int32_t sound) {
  // An event without a file has id -1, for which the name lookup gives null, so no player is made.
  const char* name = ResourceLoader::getResourceName(getResourceId(sound));
  if (!name || !media_) return nullptr;
  ReferenceCountedPointer<String> fileName(new String(name));
  Player* player = media_->createPlayer(fileName.get());
  if (!player) return nullptr;
  // Music and movies are realized now; effects by their first play.
  const std::string_view file(name);
  if (file.ends_with(".m4v") || file.ends_with(".caf")) player->realize();
  return player;
}

// Replaces any earlier pool. Slot 0 gets a player made from the file and the other slots duplicate
// it, sharing its sound data. If slot 0 fails, the pool keeps its size with every slot null, and
// play answers -1.
void SoundManager::loadSound(int32_t sound) {
  if (!isValidSound(sound)) return;
  unloadSound(sound);
  const size_t s = static_cast<size_t>(sound);
  const int32_t size = poolSizes_[s];
  std::vector<ReferenceCountedPointer<Player>> pool(static_cast<size_t>(size));
  for (int32_t i = 0; i < size; ++i) {
    Player* player =
        i == 0 ? createPlayer(sound) : (pool[0] && media_ ? media_->duplicatePlayer(pool[0].get()) : nullptr);
    pool[static_cast<size_t>(i)] = player;
    // The creator's reference is ours now, held by the pool.
    releaseReference(player);
  }
  // The pool and its volumes must be in place before the loop below, because applyVolume looks the
  // player up in pools_ and its factor in instanceVolumes_.
  pools_[s] = std::move(pool);
  instanceVolumes_[s].assign(static_cast<size_t>(size), 1.0f);
  for (int32_t i = 0; i < size; ++i) applyVolume(sound, i);
}

void SoundManager::unloadSound(int32_t sound) {
  if (!isValidSound(sound)) return;
  const size_t s = static_cast<size_t>(sound);
  // Taken out first: closing a player reports "closed", and a listener may call back in.
  std::vector<ReferenceCountedPointer<Player>> pool;
  pool.swap(pools_[s]);
  instanceVolumes_[s].clear();
  for (auto& player : pool) {
    if (!player) continue;
    // The wait blocks the calling thread once per started player, so unloading four of them takes
    // at least 2 ms.
    if (player->getState() == Player::STARTED) {
      player->stop();
      player->setMediaTime(0);
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    player->close();
  }
}

// Takes the lowest slot whose player is not started. When all are busy the request is dropped with
// -1; no running sound is cut off.
int32_t SoundManager::play(int32_t sound) {
  if (!isValidSound(sound)) return -1;
  const auto& pool = pools_[static_cast<size_t>(sound)];
  int32_t index = -1;
  for (size_t i = 0; i < pool.size(); ++i) {
    if (pool[i] && pool[i]->getState() != Player::STARTED) {
      index = static_cast<int32_t>(i);
      break;
    }
  }
  if (index < 0) return -1;
  const int32_t handle = makeHandle(sound, index);
  // Keeps the player alive to the end of the call even if a listener unloads the sound meanwhile.
  ReferenceCountedPointer<Player> player(pool[static_cast<size_t>(index)]);
  player->prefetch();
  // Slots are reused, so a loop count set through an earlier handle must not carry over; callers
  // set theirs after play.
  player->setLoopCount(0);
  // Puts the current level on the player before it starts.
  updateVolume(handle);
  // A player without a position control skips this step and still plays.
  if (auto* position = dynamic_cast<PositionControl*>(player->getControl(positionControlName_.get()))) {
    if (eventFlags_[static_cast<size_t>(sound)] & EVENT_NON_POSITIONAL) {
      // Rolloff 0 takes distance out of the loudness, so the sound is equally loud wherever the
      // listener is.
      position->setRolloffFactor(0.0f);
      position->setReferenceDistance(100000.0f);
    } else {
      position->setReferenceDistance(100.0f);
      position->setRolloffFactor(2.0f);
    }
  }
  player->start();
  return handle;
}

int32_t SoundManager::playAt(int32_t sound, float x, float y, float z) {
  const int32_t handle = play(sound);
  // The position needs the handle, so it is set once play has returned, with zero velocity. A -1
  // passes straight through to the caller.
  if (handle >= 0) setSoundPosition(handle, x, y, z, 0.0f, 0.0f, 0.0f);
  return handle;
}

void SoundManager::setSoundPosition(int32_t handle, float x, float y, float z, float vx, float vy, float vz) {
  Player* player = playerOf(handle);
  if (!player) return;
  if (auto* position = dynamic_cast<PositionControl*>(player->getControl(positionControlName_.get()))) {
    position->setPosition(x, y, z);
    position->setVelocity(vx, vy, vz);
  }
}

void SoundManager::stop(int32_t handle) {
  Player* player = playerOf(handle);
  if (!player) return;
  player->stop();
  updateVolume(handle);
  // Rewinds here because play does not: the next start of this slot would otherwise go on from
  // where it stopped.
  player->setMediaTime(0);
}

bool SoundManager::isPlaying(int32_t sound) { return findStartedPlayer(sound) >= 0; }

// Answers a slot index, not a handle; combine it with the event through makeHandle before passing
// it to stop or setLoopCount.
int32_t SoundManager::findStartedPlayer(int32_t sound) {
  if (!isValidSound(sound)) return -1;
  const auto& pool = pools_[static_cast<size_t>(sound)];
  for (size_t i = 0; i < pool.size(); ++i) {
    if (pool[i] && pool[i]->getState() == Player::STARTED) return static_cast<int32_t>(i);
  }
  return -1;
}

void SoundManager::setLoopCount(int32_t handle, int32_t count) {
  if (Player* player = playerOf(handle)) player->setLoopCount(count);
}

int32_t SoundManager::computeLevel(int32_t sound, int32_t index) const {
  if (!isValidSound(sound)) return 0;
  const size_t s = static_cast<size_t>(sound);
  const auto& instances = instanceVolumes_[s];
  const float instance = index >= 0 && index < static_cast<int32_t>(instances.size())
                             ? instances[static_cast<size_t>(index)]
                             : 1.0f;
  float v = masterVolume_ * instance;
  const size_t group = static_cast<uint8_t>(eventGroups_[s]);
  // An event naming a group the file does not have follows no factor.
  const int8_t flags = group < groupFlags_.size() ? groupFlags_[group] : 0;
  if (flags & GROUP_EFFECTS) v = v * effectsVolume_;
  if (flags & GROUP_MUSIC) v = v * musicVolume_;
  const float base = group < groupVolumes_.size() ? groupVolumes_[group] : 1.0f;
  v = v * base * 100.0f;
  return static_cast<int32_t>(v);
}

void SoundManager::applyVolume(int32_t sound, int32_t index) {
  Player* player = getPlayer(sound, index);
  if (!player) return;
  if (auto* volume = dynamic_cast<VolumeControl*>(player->getControl(volumeControlName_.get()))) {
    volume->setLevel(computeLevel(sound, index));
  }
}

void SoundManager::setMasterVolume(float volume) {
  masterVolume_ = volume;
  // Flag 0 reaches every event, since the master factor enters each level.
  applyGroupVolumes(0);
}

void SoundManager::setGroup1Volume(float volume) {
  musicVolume_ = volume;
  applyGroupVolumes(GROUP_MUSIC);
}

void SoundManager::setGroup2Volume(float volume) {
  effectsVolume_ = volume;
  applyGroupVolumes(GROUP_EFFECTS);
}

// Re-applies the level of every slot of the events whose group has the flag (all for 0).
void SoundManager::applyGroupVolumes(int8_t flag) {
  for (int32_t sound = 0; sound < getEventCount(); ++sound) {
    if (flag != 0) {
      const size_t group = static_cast<uint8_t>(eventGroups_[static_cast<size_t>(sound)]);
      // An event whose group is outside the table has no flags, so a music or effects change
      // passes it by, matching computeLevel.
      if (group >= groupFlags_.size() || !(groupFlags_[group] & flag)) continue;
    }
    // Unloaded events have no slots and are passed over; loadSound applies the current factors
    // when they are loaded.
    for (int32_t i = 0; i < getPoolSize(sound); ++i) applyVolume(sound, i);
  }
}

void SoundManager::setListener(float px, float py, float pz, float vx, float vy, float vz, float atx,
                               float aty, float atz, float upx, float upy, float upz) {
  if (!media_) return;
  media_->setListenerPosition(px, py, pz);
  media_->setListenerVelocity(vx, vy, vz);
  media_->setListenerOrientation(atx, aty, atz, upx, upy, upz);
}

void SoundManager::addListener(int32_t sound, PlayerListener* listener) {
  if (!isValidSound(sound)) return;
  // Registers with the players in the pool now. loadSound builds new players, so listeners must be
  // added again after each load.
  for (auto& player : pools_[static_cast<size_t>(sound)]) {
    if (player) player->addPlayerListener(listener);
  }
}

}  // namespace midp
