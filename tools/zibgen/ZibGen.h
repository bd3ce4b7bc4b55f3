#pragma once
// The sample bundle's person models, object models and textures, built in code from a
// readable description (content/models/zibgen.json): each person model is a set of part
// skinned meshes on copies of one skeleton, objects are boxes under named groups, and
// textures are small pictures drawn by texgen or read from PNG files.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "m3gwriter/M3GDocument.h"
#include "texgen/TexGen.h"

namespace zibgen {

// User ids the person models carry for the game: the gender's skinned mesh, the head
// anchor of the skeleton and the eyes.
inline constexpr uint32_t kMaleMeshId = 200;
inline constexpr uint32_t kFemaleMeshId = 250;
inline constexpr uint32_t kHeadAnchorId = 702;
inline constexpr uint32_t kEyesId = 700;

// One gender's description: "meshId", "scale" (width factor), "head", "torso", "legs",
// "feet", "naked" (torso, legs, feet node ids), "hair" and "accessory" (node ids with a
// "style" each). With the 3D animation table (content/assets/anim3d.json), its posture
// animations ("pose_NNN") get their stances on the shared time line: seated, lying,
// sleeping, bathing and the moves between them. Throws std::runtime_error on a malformed
// description.
m3gw::Document personDocument(const nlohmann::json& gender, const nlohmann::json* animations = nullptr);

// Nodes of an object that the game looks up below the variant it shows (groups 1100, 1101,
// 1107, 1108, one drawn at a time): the use points, the first spark point and the door and
// window faces that take the light of the rooms either side.
inline constexpr uint32_t kFirstUsePointId = 1050;
inline constexpr uint32_t kLastUsePointId = 1059;
inline constexpr uint32_t kLookedUpBelowVariant[] = {1080, 2006, 2007, 2008, 2009};

// An object: "boxes" of {"at", "size", "tile" or "uv", "look", "parent", "id"} under groups
// named by "groups" ({"id", "at", "parent", "swing"}); "look" is the placeholder appearance's
// user id. In an object with variant groups, each variant receives its own copy of the
// looked-up nodes (with what hangs below them) that stand outside every variant, at the
// same place in the model, and the shared originals are left out: whichever variant is
// shown, the game finds the same points. Throws std::runtime_error on a malformed
// description, or when such a node or a variant hangs below a swinging group.
m3gw::Document objectDocument(const nlohmann::json& object);

// A texture file: the picture as the file's first object (RGB when opaque, else RGBA).
m3gw::Document textureDocument(const texgen::Picture& picture);

// The picture a texture entry describes ({"art": "skin"|"layer"|"hair"|"eye"|"flat"|
// "atlas"|"townmap"|"windows"|"tvscreen", ...}, side 16..256); a skin's "figure" (male or
// female) decides the face a head's skin shows.
texgen::Picture drawArt(const nlohmann::json& entry);

// Writes every file of the description into folder (models, texture files, PNGs); false
// with a message on the first failure. The names of the written files go to written.
bool writeAll(const nlohmann::json& description, const std::string& folder, std::vector<std::string>& written,
              std::string& error, const nlohmann::json* animations = nullptr);

}  // namespace zibgen
