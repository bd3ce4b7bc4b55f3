#pragma once
// The sample bundle's house texture atlas as an M3G writer description.
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

namespace mapdump {

// rects: pattern rectangles (u, v, width, height) in 1/1024 of the texture; size: the
// atlas side in pixels.
std::string houseAtlasJson(const std::vector<std::array<int, 4>>& rects, int size);

}  // namespace mapdump
