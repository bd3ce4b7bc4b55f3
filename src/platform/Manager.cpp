#include "platform/Manager.h"

#include <memory>
#include <mutex>
#include <string>

#include "host/audio/AudioFile.h"
#include "host/audio/AudioSession.h"
#include "host/foundation/Directories.h"
#include "host/foundation/Log.h"
#include "platform/PlayerIPhoneCoreAudio.h"
#include "platform/PlayerIPhoneOpenAL.h"
#include "platform/PlayerIPhoneVideo.h"
#include "platform/RuntimeIPhone.h"
#include "runtime/Thread.h"

namespace midp {
namespace {

// The registry and the poll's scratch list live for the whole process (never destroyed:
// players closing at exit would need the audio lock after it is gone).
struct MediaRegistry {
  std::mutex lock;
  VectorSE<Player> players;
  VectorSE<Player> removals;
};

MediaRegistry& mediaRegistry() {
  static MediaRegistry* registry = new MediaRegistry();
  return *registry;
}

// Taken by trying, with 1 ms sleeps between tries.
class MediaRegistryLock {
 public:
  MediaRegistryLock() : lock_(mediaRegistry().lock) {
    while (!lock_.try_lock()) Thread::yield();
  }
  ~MediaRegistryLock() { lock_.unlock(); }
  MediaRegistryLock(const MediaRegistryLock&) = delete;
  MediaRegistryLock& operator=(const MediaRegistryLock&) = delete;

 private:
  std::mutex& lock_;
};

bool mediaEndsWith(const std::string& s, const char* suffix) {
  const std::string tail(suffix);
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// A reference for the caller, and one for the registry.
Player* mediaRegister(Player* player) {
  addReference(player);
  MediaRegistryLock lock;
  mediaRegistry().players.addElement(player);
  return player;
}

}  // namespace

void Manager::lock() { host::audioLock().lock(); }
void Manager::unlock() { host::audioLock().unlock(); }

Player* Manager::createPlayer(String* name) {
  ReferenceCountedPointer<String> held(name);
  if (!name) return nullptr;
  std::string text = name->toUtf8();
  if (!text.empty() && text[0] == '/') text.erase(0, 1);
  if (text.empty()) return nullptr;
  // The bundle lookup refuses names that climb out of "res" ("..").
  const std::optional<std::string> path = host::bundleResourcePath("res/" + text);
  if (!path) {
    ZLOG_WARN("missing resource: res/%s", text.c_str());
    return nullptr;
  }

  Player* player = nullptr;
  if (mediaEndsWith(*path, "m4v")) {
    player = new PlayerIPhoneVideo(*path);
  } else {
    std::unique_ptr<host::AudioFile> file = host::AudioFile::open(*path);
    if (!file) return nullptr;
    const host::AudioStreamBasicDescription format = file->dataFormat();
    if (file->fileFormat() == host::kAudioFileWAVEType && format.mFormatID == host::kAudioFormatLinearPCM) {
      // A layout OpenAL cannot be given (more than two channels, odd sample sizes) is
      // refused here rather than played as noise.
      player = PlayerIPhoneOpenAL::create(std::move(file));
      if (!player) return nullptr;
    } else {
      player = new PlayerIPhoneCoreAudio(std::move(file));
    }
  }
  return mediaRegister(player);
}

Player* Manager::duplicatePlayer(Player* p) {
  if (!p) return nullptr;
  Player* copy = p->duplicate();
  if (!copy) return nullptr;  // music and movies cannot share their medium
  return mediaRegister(copy);
}

void Manager::pollPlayers() {
  MediaRegistry& registry = mediaRegistry();
  MediaRegistryLock lock;
  const int32_t count = registry.players.size();
  if (count == 0) return;
  bool exclusiveActive = false;
  for (int32_t i = 0; i < count && !exclusiveActive; ++i) {
    Player* p = registry.players.elementAt(i);
    exclusiveActive = p->getState() == Player::STARTED && p->isExclusive();
  }
  for (int32_t i = 0; i < count; ++i) {
    Player* p = registry.players.elementAt(i);
    p->update(exclusiveActive);
    if (p->getRefCount() <= 1) registry.removals.addElement(p);
  }
  for (int32_t i = 0; i < registry.removals.size(); ++i)
    registry.players.removeElement(registry.removals.elementAt(i));
  // The last reference goes here, and the player's destructor closes it.
  registry.removals.removeAllElements();
  if (exclusiveActive) PlayerIPhoneOpenAL::shutdownAudio();
}

void Manager::setListenerPosition(float x, float y, float z) {
  PlayerIPhoneOpenAL::setListenerPosition(x, y, z);
}

void Manager::setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
  PlayerIPhoneOpenAL::setListenerOrientation(atX, atY, atZ, upX, upY, upZ);
}

void Manager::setListenerVelocity(float x, float y, float z) {
  PlayerIPhoneOpenAL::setListenerVelocity(x, y, z);
}

bool Manager::isOtherAudioPlaying() { return RuntimeIPhone::getInstance()->getOtherAudioPlaying(); }

int32_t Manager::registeredPlayerCount() {
  MediaRegistryLock lock;
  return mediaRegistry().players.size();
}

bool Manager::isRegistered(Player* p) {
  MediaRegistryLock lock;
  return p && mediaRegistry().players.indexOf(p) >= 0;
}

void Manager::clearRegistryForTesting() {
  MediaRegistryLock lock;
  mediaRegistry().players.removeAllElements();
}

}  // namespace midp
