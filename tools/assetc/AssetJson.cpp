// The readable sources of the asset tables (content/assets/*.json).
#include <map>

#include "assetc/AssetFormats.h"

namespace assetc {

namespace {

using nlohmann::json;

// An integer member in [low, high]; false with a reason otherwise.
bool intIn(const json& v, int low, int high, int& out, const std::string& what, std::string& error) {
  // Numbers written with a fraction, such as 3.0, are refused too, as are strings and booleans.
  if (!v.is_number_integer()) {
    error = what + ": an integer is needed";
    return false;
  }
  // Read as 64 bits so that 4294967297 is compared whole instead of being cut to 1 first.
  const int64_t n = v.get<int64_t>();
  if (n < low || n > high) {
    error = what + ": " + std::to_string(n) + " is outside " + std::to_string(low) + " to " +
            std::to_string(high);
    return false;
  }
  // Written on success only, so a default already in out survives a failure.
  out = static_cast<int>(n);
  return true;
}

// Maps the command names of the JSON source to opcodes. The lookup is case-sensitive, and the map
// is built once, on the first call. A new command needs an entry here and a count in operandCount.
const std::map<std::string, int>& opcodeNames() {
  static const std::map<std::string, int> names = {
      {"image", OP_IMAGE},
      {"clip", OP_CLIP},
      {"nop", OP_UNUSED},
      {"rect", OP_RECT},
      {"fillRect", OP_FILL_RECT},
      {"ellipse", OP_ELLIPSE},
      {"fillEllipse", OP_FILL_ELLIPSE},
      {"marker", OP_MARKER},
      {"line", OP_LINE},
      {"color", OP_COLOR},
      {"imageMirrored", OP_IMAGE_MIRRORED},
      {"triangle", OP_TRIANGLE},
  };
  return names;
}

// Reads one command such as ["color", 12] into an opcode and its operands. Operands keep their
// source order, so an image is given as dx, dy, image entry; writeAnimData reorders them for the
// file.
bool parseCommand(const json& c, Command& out, const std::string& where, std::string& error) {
  // The emptiness test must come before c[0], which does not exist in an empty list.
  if (!c.is_array() || c.empty() || !c[0].is_string()) {
    error = where + ": a command is [\"name\", operands...]";
    return false;
  }
  const auto it = opcodeNames().find(c[0].get<std::string>());
  if (it == opcodeNames().end()) {
    error = where + ": unknown command \"" + c[0].get<std::string>() + "\"";
    return false;
  }
  out.opcode = it->second;
  const int n = operandCount(out.opcode);
  // The name is an element too: "line" takes four operands, so its list has five elements.
  if (static_cast<int>(c.size()) != n + 1) {
    error = where + ": \"" + it->first + "\" takes " + std::to_string(n) + " operands";
    return false;
  }
  out.operands.assign(static_cast<size_t>(n), 0);
  for (int k = 0; k < n; ++k) {
    // Only the 16-bit range is tested here. The narrower range of a palette index is left to
    // checkAnimations.
    if (!intIn(c[static_cast<size_t>(k + 1)], -32768, 32767, out.operands[static_cast<size_t>(k)], where,
               error)) {
      return false;
    }
  }
  return true;
}

// Runs a parser body and turns exceptions into a false result with a reason. The JSON library
// throws when at() misses a key or get() meets the wrong type, so the bodies need no test of their
// own for those cases. They assign their output as the last step, which leaves it untouched after
// a throw.
template <class Body>
bool guarded(Body body, std::string& error) {
  try {
    return body();
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
}

}  // namespace

// Groups are read first, because events name their group and the file stores its number.
// Everything goes into a local table that replaces out once the whole document has passed.
bool parseSoundEvents(const json& doc, SoundEventTable& out, std::string& error) {
  return guarded(
      [&] {
        SoundEventTable table;
        std::map<std::string, int> groupIds;
        const json& groups = doc.at("groups");
        // The limit keeps the group count within the single byte that writeSoundEvents gives it.
        if (!groups.is_array() || groups.size() > 127) {
          error = "groups: a list of at most 127 groups";
          return false;
        }
        for (const json& g : groups) {
          // A group with both settings gets 1 + 2 = 3, one with neither gets 0.
          uint8_t flags = 0;
          if (g.value("music", false)) flags |= 1;
          if (g.value("effects", false)) flags |= 2;
          // The size before the push is the index of the new group, so this line must stay ahead
          // of push_back. If a name is repeated, both rows stay and events get the later index.
          groupIds[g.at("name").get<std::string>()] = static_cast<int>(table.groupFlags.size());
          table.groupFlags.push_back(flags);
        }
        const json& events = doc.at("events");
        // The event count is written as 16 bits.
        if (!events.is_array() || events.size() > 32767) {
          error = "events: a list of at most 32767 events";
          return false;
        }
        for (size_t i = 0; i < events.size(); ++i) {
          const json& e = events[i];
          const std::string where = "event " + std::to_string(i);
          SoundEvent ev;
          const std::string file = e.at("file").get<std::string>();
          ev.file = soundFileNumber(file);
          if (ev.file < 0) {
            error = where + ": \"" + file + "\" is not a sound file of the game";
            return false;
          }
          const auto group = groupIds.find(e.at("group").get<std::string>());
          if (group == groupIds.end()) {
            error = where + ": unknown group";
            return false;
          }
          ev.group = group->second;
          // Without a "pool" the event gets one player. The upper limit is what fits the one-byte
          // field.
          if (!intIn(e.value("pool", json(1)), 0, 255, ev.pool, where + " pool", error)) return false;
          ev.nonPositional = e.value("nonPositional", false);
          table.events.push_back(ev);
        }
        out = std::move(table);
        return true;
      },
      error);
}

// Reads palette, animations and optional image regions, checking single values on the way. Limits
// that span the whole set are left to checkAnimations at the end.
bool parseVectorAnimations(const json& doc, VectorAnimations& out, std::string& error) {
  return guarded(
      [&] {
        VectorAnimations anims;
        const json& palette = doc.at("palette");
        // Must be tested before the loop, which indexes a fixed array of 100 colours. A shorter
        // list is fine: the remaining entries stay 0, 0, 0.
        if (!palette.is_array() || palette.size() > static_cast<size_t>(kPaletteSize)) {
          error = "palette: at most 100 colours";
          return false;
        }
        for (size_t i = 0; i < palette.size(); ++i) {
          const json& rgb = palette[i];
          if (!rgb.is_array() || rgb.size() != 3) {
            error = "palette " + std::to_string(i) + ": [red, green, blue]";
            return false;
          }
          for (size_t k = 0; k < 3; ++k) {
            int v = 0;
            if (!intIn(rgb[k], 0, 255, v, "palette " + std::to_string(i), error)) return false;
            anims.palette[i][k] = static_cast<uint8_t>(v);
          }
        }
        for (const json& a : doc.at("animations")) {
          Animation2D anim;
          anim.name = a.value("name", std::string());
          for (const json& f : a.at("frames")) {
            Frame frame;
            // The frame is not in the list yet, so the size is its own number, counted from 0.
            const std::string where =
                "animation " + anim.name + " frame " + std::to_string(anim.frames.size());
            if (!intIn(f.at("duration"), 0, 32767, frame.duration, where, error)) return false;
            for (const json& c : f.at("commands")) {
              Command command;
              if (!parseCommand(c, command, where, error)) return false;
              frame.commands.push_back(std::move(command));
            }
            anim.frames.push_back(std::move(frame));
          }
          anims.animations.push_back(std::move(anim));
        }
        // "images" may be missing; the image table is then empty.
        for (const json& r : doc.value("images", json::array())) {
          ImageRegion region;
          // Slot and size use the unsigned 16-bit range, the position the signed one. The chain
          // stops at the first bad field, so error names that field.
          if (!intIn(r.at("slot"), 0, 65535, region.slot, "image slot", error) ||
              !intIn(r.at("x"), -32768, 32767, region.x, "image x", error) ||
              !intIn(r.at("y"), -32768, 32767, region.y, "image y", error) ||
              !intIn(r.at("width"), 0, 65535, region.width, "image width", error) ||
              !intIn(r.at("height"), 0, 65535, region.height, "image height", error)) {
            return false;
          }
          anims.images.push_back(region);
        }
        // Needs the complete set, since the frame and slot limits are totals over all animations.
        if (!checkAnimations(anims, error)) return false;
        out = std::move(anims);
        return true;
      },
      error);
}

// Both lists must be present, though they may be empty. Ids may use the full int range because
// writeAtlas gives them four bytes.
bool parseAtlas(const json& doc, SpriteAtlas& out, std::string& error) {
  return guarded(
      [&] {
        SpriteAtlas atlas;
        for (const json& id : doc.at("sprites")) atlas.spriteIds.push_back(id.get<int>());
        for (const json& i : doc.at("images")) {
          AtlasImage image;
          image.appearanceId = i.at("appearance").get<int>();
          // The image number is limited to the 26 textures. Blend is optional, defaults to 1 and
          // is held to one signed byte.
          if (!intIn(i.at("image"), 0, 25, image.image, "atlas image", error) ||
              !intIn(i.value("blend", json(1)), -128, 127, image.blend, "atlas blend", error)) {
            return false;
          }
          atlas.images.push_back(image);
        }
        // Both counts are written as 16-bit numbers.
        if (atlas.spriteIds.size() > 32767 || atlas.images.size() > 32767) {
          error = "atlas: too many entries";
          return false;
        }
        out = std::move(atlas);
        return true;
      },
      error);
}

// Builds the table so that the index of a row is its animation id. Rows without an "id" take the
// next free index.
bool parseAnim3D(const json& doc, std::vector<Animation3D>& out, std::string& error) {
  return guarded(
      [&] {
        std::vector<Animation3D> anims;
        for (const json& a : doc.at("animations")) {
          Animation3D anim;
          anim.name = a.value("name", std::string());
          const std::string where = "animation " + anim.name;
          // A row may name its id: the rows between stay empty, so rows can be added in id
          // order without listing every id before them.
          if (a.contains("id")) {
            int32_t id = 0;
            if (!intIn(a.at("id"), 0, 32766, id, where + " id", error)) return false;
            // Refusing smaller ids means the resize below can only grow the list, never drop rows.
            // An id equal to the current size is simply the next row.
            if (static_cast<size_t>(id) < anims.size()) {
              error = where + ": id " + std::to_string(id) + " is not after the rows before it";
              return false;
            }
            // With one row read and id 5 next, the list grows to five rows, 1 to 4 empty, and the
            // push below lands on index 5.
            anims.resize(static_cast<size_t>(id));
          }
          if (!intIn(a.at("start"), 0, 32767, anim.start, where + " start", error) ||
              !intIn(a.at("end"), 0, 32767, anim.end, where + " end", error)) {
            return false;
          }
          // Start and end may be equal.
          if (anim.end < anim.start) {
            error = where + ": ends before it starts";
            return false;
          }
          for (const json& e : a.value("events", json::array())) {
            Anim3DEvent ev;
            // The shape is tested first, so that e[0] to e[2] exist when they are read.
            if (!e.is_array() || e.size() != 3 || !intIn(e[0], -32768, 32767, ev.a, where, error) ||
                !intIn(e[1], -32768, 32767, ev.b, where, error) ||
                !intIn(e[2], -128, 127, ev.c, where, error)) {
              // A wrong shape leaves error empty, while intIn has already set its own reason. This
              // relies on error being empty when the parser is called.
              if (error.empty()) error = where + ": an event is [int16, int16, int8]";
              return false;
            }
            anim.events.push_back(ev);
          }
          anims.push_back(std::move(anim));
        }
        // The id limit does not cover rows without an id, so the total is tested as well.
        if (anims.size() > 32767) {
          error = "too many animations";
          return false;
        }
        out = std::move(anims);
        return true;
      },
      error);
}

}  // namespace assetc
