#pragma once
// The online layer's handler of links given to the application: its own scheme and bare
// paths become the in-game URL event (answer true); other links go to the system's URL
// opener, whose answer is returned (false when none is installed).
#include <functional>
#include <string>

bool HandleLaunchURL(const std::string& text);
// Where links for outside are opened (the system's URL opener); tests watch it.
void SetExternalURLOpener(std::function<bool(const std::string&)> opener);
