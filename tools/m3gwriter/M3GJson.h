#pragma once
// The readable JSON description of an M3G file (the model sources in content/models).
//
//   {
//     "authoring": "text for the header",
//     "sections": [{"first": "name-or-position", "compression": 0}],   (optional)
//     "objects": [
//       {"type": "VertexArray", "name": "pos", "componentType": "SHORT", "componentCount": 3,
//        "values": [0, 0, 0, 1, 0, 0, 0, 1, 0]},
//       {"type": "Mesh", "name": "tri", "userId": 7, "vertexBuffer": "vb",
//        "submeshes": [{"indexBuffer": "strip", "appearance": "app"}]}
//     ]
//   }
//
// Objects appear in file order and refer to earlier ones by name (or position). Field
// names follow the records of M3GDocument.h; enumerations take their constant names
// ("ALPHA", "CULL_NONE", "LOOP") or numbers; colours are "#RRGGBB" / "#AARRGGBB" or
// numbers; byte strings are hex text, arrays of numbers or {"text": "..."}. FIXED
// vertex values are written as real numbers, the other integer types as integers.
// An Image2D may give "fill": [r, g, b(, a)] instead of its pixels.
#include <nlohmann/json.hpp>
#include <string>

#include "m3gwriter/M3GDocument.h"

namespace m3gw {

bool documentFromJson(const nlohmann::json& description, Document& doc, std::string* error);
bool documentFromJsonText(const std::string& text, Document& doc, std::string* error);
// Unnamed objects get the names "o<position>".
nlohmann::json documentToJson(const Document& doc);

}  // namespace m3gw
