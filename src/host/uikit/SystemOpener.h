#pragma once
// The system's opener of addresses outside the program (the browser): there is none here,
// so each address handed over is logged and kept, in order, for scripts and tests.
#include <string>
#include <vector>

namespace host::uikit {

void openURLInSystem(const std::string& url);
std::vector<std::string> systemOpenedURLs();
void resetSystemOpenedURLs();

}  // namespace host::uikit
