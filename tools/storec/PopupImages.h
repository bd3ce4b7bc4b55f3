#pragma once
// The overlay pop-ups' bundle pictures: the error pop-up's sign and the loading pop-up's
// blue and grey dots.
#include <string>

namespace storec {
// Writes them into OUT_DIR (the bundle's res folder), each through a temporary file and a
// rename; 0, or 1 with a message.
int writePopupImages(const std::string& outDir);
}  // namespace storec
