#pragma once
// Plays the game's sound events. A sound event is a row of the sound-event table
// ("soundevents.bin"): a sound file, a volume group, the number of copies that may play at
// once and a flag for non-positional playback. Each loaded event keeps a pool of players;
// playing an event starts a free player of its pool and answers a handle that names the
// event and the pool slot.
#include <cstdint>
#include <vector>

#include "runtime/ReferenceCountedPointer.h"
#include "runtime/String.h"

namespace midp {

class InputStream;
class Player;
class PlayerListener;

// Where sounds get their players and the listener goes: the media manager, unless a test
// puts something else in its place.
class SoundMedia {
 public:
  virtual ~SoundMedia() = default;
  // A player for the bundle file of that name with a reference for the caller, or null.
  virtual Player* createPlayer(String* name) = 0;
  // A player sharing p's sound data with a reference for the caller, or null.
  virtual Player* duplicatePlayer(Player* p) = 0;
  virtual void setListenerPosition(float x, float y, float z) = 0;
  virtual void setListenerVelocity(float x, float y, float z) = 0;
  virtual void setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) = 0;
  // Whether another application plays audio (the platform's last answer).
  virtual bool isOtherAudioPlaying() = 0;

  // The media manager, or what setPlatform put in its place (null restores the manager).
  static SoundMedia* platform();
  static void setPlatform(SoundMedia* media);
};

class SoundManager {
 public:
  static constexpr int32_t kResource = 182;
  static constexpr int32_t kSoundFileCount = 86;
  // Group flags.
  static constexpr int8_t GROUP_MUSIC = 1;
  static constexpr int8_t GROUP_EFFECTS = 2;
  // Event flags.
  static constexpr int8_t EVENT_NON_POSITIONAL = 1;

  // Resource ids of the sound files by sound file number: 0-11 music, 12-85 effects.
  static const int32_t kSoundFiles[kSoundFileCount];

  // Uses the platform media, or the given one (not owned).
  explicit SoundManager(SoundMedia* media = nullptr);
  virtual ~SoundManager();
  SoundManager(const SoundManager&) = delete;
  SoundManager& operator=(const SoundManager&) = delete;

  static int32_t makeHandle(int32_t sound, int32_t index) { return sound | (index << 16); }
  static int32_t handleSound(int32_t handle) { return handle & 0xFFFF; }
  static int32_t handleIndex(int32_t handle) { return (handle >> 16) & 0xFFFF; }

  // Reads resource 182.
  void loadSoundEvents();
  // The reader behind it. False when the data ends before its counts are met or a sound
  // file number is outside the file table; the events read before the fault are kept.
  bool readSoundEvents(InputStream* in);

  void loadSound(int32_t sound);
  // A new player for the event's file, or null (the caller takes the reference).
  Player* createPlayer(int32_t sound);
  void unloadSound(int32_t sound);
  // A handle, or -1 when no player of the event is free.
  int32_t play(int32_t sound);
  int32_t playAt(int32_t sound, float x, float y, float z);
  void setSoundPosition(int32_t handle, float x, float y, float z, float vx, float vy, float vz);
  void stop(int32_t handle);
  bool isPlaying(int32_t sound);
  int32_t findStartedPlayer(int32_t sound);
  void setLoopCount(int32_t handle, int32_t count);
  int32_t computeLevel(int32_t sound, int32_t index) const;
  void applyVolume(int32_t sound, int32_t index);
  void updateVolume(int32_t handle) { applyVolume(handleSound(handle), handleIndex(handle)); }
  void setMasterVolume(float volume);
  void setGroup1Volume(float volume);  // the music factor
  void setGroup2Volume(float volume);  // the sound-effects factor
  void setListener(float px, float py, float pz, float vx, float vy, float vz, float atx, float aty,
                   float atz, float upx, float upy, float upz);
  void addListener(int32_t sound, PlayerListener* listener);
  void pauseAll() {}
  void resumeAll() {}
  void update(int32_t /*elapsedMs*/) {}

  int32_t getEventCount() const { return static_cast<int32_t>(resourceIds_.size()); }
  int32_t getGroupCount() const { return static_cast<int32_t>(groupFlags_.size()); }
  int32_t getResourceId(int32_t sound) const;
  int32_t getPoolSize(int32_t sound) const;
  // The player of a pool slot, null when empty or outside.
  Player* getPlayer(int32_t sound, int32_t index) const;
  float getMasterVolume() const { return masterVolume_; }
  float getMusicVolume() const { return musicVolume_; }
  float getEffectsVolume() const { return effectsVolume_; }
  SoundMedia* getMedia() const { return media_; }

 private:
  bool isValidSound(int32_t sound) const { return sound >= 0 && sound < getEventCount(); }
  Player* playerOf(int32_t handle) const;
  void applyGroupVolumes(int8_t flag);

  SoundMedia* media_;
  std::vector<int8_t> groupFlags_;
  std::vector<int16_t> resourceIds_;
  std::vector<int8_t> eventGroups_;
  std::vector<uint8_t> poolSizes_;
  std::vector<int8_t> eventFlags_;
  float masterVolume_ = 1.0f;
  float musicVolume_ = 1.0f;
  float effectsVolume_ = 1.0f;
  std::vector<std::vector<ReferenceCountedPointer<Player>>> pools_;
  std::vector<std::vector<float>> instanceVolumes_;
  std::vector<float> groupVolumes_;
  ReferenceCountedPointer<String> volumeControlName_;
  ReferenceCountedPointer<String> positionControlName_;
};

}  // namespace midp
