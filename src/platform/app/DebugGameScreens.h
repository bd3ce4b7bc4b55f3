#pragma once
// Debug builds: addresses that open a screen of the game scene directly, so scripted runs
// can show it without walking there: /debug/sequence/KIND, /debug/shop/BUILDING_TYPE,
// /debug/minigame/KIND (see RuntimeAppDelegate::handleOpenURL).
#include <string>

namespace platformapp {
// True when the path named such a screen (opened when the game scene runs, else logged).
bool openDebugGameScreen(const std::string& path);
}  // namespace platformapp
