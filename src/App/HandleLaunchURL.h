#pragma once
// The online layer's handler of links given to the application: its own scheme and bare
// paths become the in-game URL event (answer true); overlay links open the social overlay
// when it exists; other links go to the system's URL opener, whose answer is returned
// (false when none is installed).
#include <functional>
#include <string>

class KORVAUIMainViewController;

bool HandleLaunchURL(const std::string& text);
// Where links for outside are opened (the system's URL opener); tests watch it.
void SetExternalURLOpener(std::function<bool(const std::string&)> opener);
// Whether the system could open a link (no opener installed: no).
bool CanOpenExternalURL(const std::string& text);
void SetExternalURLCanOpen(std::function<bool(const std::string&)> canOpen);

// The social overlay's root, null while none exists (nothing in the game creates one).
KORVAUIMainViewController* GetKorvaUIMainViewController();
void SetKorvaUIMainViewController(KORVAUIMainViewController* root);
