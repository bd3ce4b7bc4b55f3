#pragma once
// The social overlay's bundle pictures: the orange back button's three caps in its normal
// and pressed faces, and the default 40 x 40 avatar of a search result without a picture.
#include <string>

namespace storec {
// Writes every picture into OUT_DIR (the bundle's res folder), each through a temporary
// file and a rename; 0, or 1 with a message.
int writeOverlayImages(const std::string& outDir);
}  // namespace storec
