#pragma once
// The media manager: the one place where players are made from bundle resource names. It
// picks the player class from the file itself (WAVE with linear PCM: an OpenAL sound;
// other audio: a streamed music player; "m4v": a movie), keeps every player it made in a
// registry, and drives the registry from the 100 ms poll: each tick every player updates
// itself, music falls silent and OpenAL closes while a movie plays, and players that nobody
// else holds any more are dropped.
//
// It also owns the process-wide audio lock (the one in host/audio) and forwards the 3D
// listener to OpenAL. Lock order: the registry lock may be held while the audio lock is
// taken, never the reverse.
#include <cstdint>

#include "platform/Player.h"
#include "runtime/String.h"

namespace midp {

class Manager {
 public:
  Manager() = delete;

  // The recursive audio lock (the same thread may take it again).
  static void lock();
  static void unlock();

  // A player for the resource "res/<name>" of the bundle (a leading "/" is dropped), with
  // a reference for the caller, and entered in the registry. Null, with the registry
  // unchanged, when the bundle has no such resource (a name with a ".." part names none),
  // the file does not open as audio, or its samples cannot be played. A count-0 name is
  // released on return.
  static Player* createPlayer(String* name);
  // p's duplicate, with a reference for the caller, entered in the registry. Null for a
  // null p and for players that cannot share their medium (music, movies); a null is
  // never entered in the registry.
  static Player* duplicatePlayer(Player* p);
  // The 100 ms tick, on the main thread.
  static void pollPlayers();

  static void setListenerPosition(float x, float y, float z);
  static void setListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
  static void setListenerVelocity(float x, float y, float z);

  // The runtime platform's last remembered answer; the platform is not asked again.
  static bool isOtherAudioPlaying();

  // How many players the registry holds (diagnostics and tests).
  static int32_t registeredPlayerCount();
  // Whether p is in the registry.
  static bool isRegistered(Player* p);
  // Drops every registry entry (tests start again from an empty registry).
  static void clearRegistryForTesting();
};

}  // namespace midp
