#pragma once
// Numbers the simulation's rule files share: 16.16 arithmetic and the action ids the
// rules name (the position of each action in the game data's action table).
#include <cstdint>

namespace life {

constexpr int32_t kOne = 65536;  // 1.0 in 16.16
inline int32_t fixedMul(int32_t a, int32_t b) {
  return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}

enum ActionId : int32_t {
  ACTION_IDLE_CHAT = 13,
  ACTION_IDLE_ANNOYED = 14,
  ACTION_SCOLD = 23,
  ACTION_GREET = 30,
  ACTION_PROPOSEMARRIAGE = 89,
  ACTION_GETMARRIED = 90,
  ACTION_CALLOVER = 99,
  ACTION_BREAKUP = 100,
  ACTION_DIVORCE = 101,
  ACTION_ASKTOMOVEIN = 102,
  ACTION_ASKTOMOVEOUT = 103,
  ACTION_ASKFORRAISE = 104,
  ACTION_QUITJOB_BOSS = 105,
  ACTION_WATCHSLEEP = 110,
  ACTION_WALKTO = 111,
  ACTION_REPAIR = 115,
  ACTION_LONGSLEEP = 127,
  ACTION_SNACK = 131,
  ACTION_WATCHTV_ON = 135,
  ACTION_SWITCHTOCOMEDY = 136,
  ACTION_SWITCHTOACTION = 137,
  ACTION_STEREO_MEDIAPICKER = 139,
  ACTION_TURNAUTO_REMOTE = 144,
  ACTION_GETJOB = 152,
  ACTION_OPEN = 161,
  ACTION_KNOCK = 162,
  ACTION_BARGEIN = 163,
  ACTION_MEET = 165,
  ACTION_BUYEATINMEAL = 169,
  ACTION_GOTOWORK = 170
};

}  // namespace life
