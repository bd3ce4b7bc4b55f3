/*
 * Turns the in-memory asset tables into the byte strings of the bundle's binary files. Each write
 * function fills a local Writer field by field and hands back its buffer; the field order in the
 * code is the file format. The writers test no ranges themselves, so the limits have to be
 * enforced beforehand, for 2D animations by checkAnimations. The sound file names live here too,
 * because their order defines the numbers stored in the event table.
 */
#include "assetc/AssetFormats.h"

#include <map>

namespace assetc {

namespace {

// Collects big-endian bytes. Each call keeps the low bits of its value and drops the rest without
// a word, so callers must pass values that fit. Negative numbers come out in two's complement:
// s16(-2) appends 0xFF, 0xFE.
class Writer {
 public:
  void u8(int v) { bytes_.push_back(static_cast<char>(v & 0xFF)); }
  void s16(int v) {
    u8(v >> 8);
    u8(v);
  }
  void s32(int v) {
    s16(v >> 16);
    s16(v);
  }
  // Moves the buffer out, so this is the last call on a writer.
  std::string take() { return std::move(bytes_); }

 private:
  std::string bytes_;
};

// The position in this list is the sound file number, so an entry inserted in the middle renumbers
// all that follow. The three parts hold 24, 36 and 26 names, which gives numbers 0 to 85.
std::vector<std::string> makeSoundFileNames() {
  std::vector<std::string> names = {"bgm_menu_1.caf",
                                    "bgm_loading_1.caf",
                                    "bgm_minigame_cooking_1.caf",
                                    "bgm_minigame_fishing_1.caf",
                                    "bgm_home_1.caf",
                                    "bgm_walking_1.caf",
                                    "bgm_stereo_classical_divert.caf",
                                    "bgm_stereo_electro_born.caf",
                                    "bgm_stereo_indie_catmouse.caf",
                                    "bgm_stereo_kids_nimbo.caf",
                                    "bgm_stereo_latin_salsa.caf",
                                    "bgm_stereo_pop_ramooned.caf",
                                    "sfx_event_death_1.wav",
                                    "sfx_event_romance_1.wav",
                                    "sfx_event_wedding_1.wav",
                                    "sfx_earned_money.wav",
                                    "sfx_event_houseupgrade_1.wav",
                                    "sfx_event_skillmax_1.wav",
                                    "sfx_ui_navigate.wav",
                                    "sfx_ui_toggle.wav",
                                    "sfx_ui_back.wav",
                                    "sfx_ui_select.wav",
                                    "sfx_ui_click.wav",
                                    "sfx_wish_complete.wav"};
  static const char* const kMoods[] = {"angry0", "convo0", "convo1", "convo2", "flirt0",
                                       "happy0", "joke0",  "laugh0", "sad0"};
  // Numbers 24 to 59: sex, then voice, then mood. For example, sfx_male0_happy0.wav is 24 + 18
  // female names + mood 5 = 47.
  for (const char* sex : {"female", "male"}) {
    for (int voice = 0; voice < 2; ++voice) {
      for (const char* mood : kMoods)
        names.push_back(std::string("sfx_") + sex + std::to_string(voice) + "_" + mood + ".wav");
    }
  }
  for (const char* name : {"sfx_amb_traffic_bkg_1.wav",
                           "sfx_amb_traffic_bkg_2.wav",
                           "sfx_amb_birds_chirping_1.wav",
                           "sfx_amb_birds_chirping_2.wav",
                           "sfx_placeitem.wav",
                           "sfx_cash.wav",
                           "sfx_Slap.wav",
                           "sfx_Door_Open.wav",
                           "sfx_Door_Close.wav",
                           "sfx_Door_Knock.wav",
                           "sfx_eating.wav",
                           "sfx_kick_over.wav",
                           "sfx_buy.wav",
                           "sfx_caught_fish.wav",
                           "sfx_cooking_bubbling.wav",
                           "sfx_fishing_reel.wav",
                           "sfx_minigame_win.wav",
                           "sfx_object_breaking.wav",
                           "sfx_shower_running.wav",
                           "sfx_repair_spark.wav",
                           "sfx_timer_minigame.wav",
                           "sfx_tv_action.wav",
                           "sfx_tv_comedy.wav",
                           "sfx_Farting.wav",
                           "sfx_Farting_04.wav",
                           "sfx_Joy_buzzer.wav"}) {
    names.push_back(name);
  }
  return names;
}

// Guards values bound for Writer::s16, where 40000 would read back as -25536.
bool fitsS16(int v) { return v >= -32768 && v <= 32767; }

}  // namespace

// The list is built on the first call and lives until the program ends, so the reference stays
// valid.
const std::vector<std::string>& soundFileNames() {
  static const std::vector<std::string> names = makeSoundFileNames();
  return names;
}

// The match is exact, including case: "sfx_Slap.wav" has a number, "sfx_slap.wav" gives -1.
int soundFileNumber(const std::string& name) {
  const auto& names = soundFileNames();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  return -1;
}

// An event takes five bytes, so two groups and three events make 1 + 2 + 2 + 15 = 20 bytes. The
// one-byte group count and two-byte event count are why parseSoundEvents limits both lists.
std::string writeSoundEvents(const SoundEventTable& table) {
  Writer w;
  w.u8(static_cast<int>(table.groupFlags.size()));
  for (uint8_t flags : table.groupFlags) w.u8(flags);
  w.s16(static_cast<int>(table.events.size()));
  for (const SoundEvent& e : table.events) {
    w.s16(e.file);
    w.u8(e.group);
    w.u8(e.pool);
    w.u8(e.nonPositional ? 1 : 0);
  }
  return w.take();
}

// parseCommand and checkAnimations both rely on this table, so a new opcode needs its count here.
// An opcode not listed counts as taking none.
int operandCount(int opcode) {
  switch (opcode) {
    case OP_IMAGE:
    case OP_IMAGE_MIRRORED:
      return 3;
    case OP_CLIP:
    case OP_UNUSED:
    case OP_RECT:
    case OP_FILL_RECT:
    case OP_ELLIPSE:
    case OP_FILL_ELLIPSE:
    case OP_LINE:
    case OP_TRIANGLE:
      return 4;
    case OP_MARKER:
      return 2;
    case OP_COLOR:
      return 1;
    default:
      return 0;
  }
}

// Stops at the first problem and names the animation. Per-frame limits are tested on the way,
// while frames and slots are summed over all animations and compared at the end.
bool checkAnimations(const VectorAnimations& anims, std::string& error) {
  if (anims.animations.size() > static_cast<size_t>(kAnim2DCount)) {
    error = "more than " + std::to_string(kAnim2DCount) + " animations";
    return false;
  }
  int frames = 0;
  int slots = 0;
  for (const Animation2D& a : anims.animations) {
    const std::string where = "animation " + (a.name.empty() ? std::string("?") : a.name);
    // The file stores this count in one byte, as it does the command count below.
    if (a.frames.size() > 127) {
      error = where + ": more than 127 frames";
      return false;
    }
    frames += static_cast<int>(a.frames.size());
    for (const Frame& f : a.frames) {
      if (f.commands.size() > 127) {
        error = where + ": a frame has more than 127 commands";
        return false;
      }
      if (!fitsS16(f.duration)) {
        error = where + ": frame duration outside 16 bits";
        return false;
      }
      for (const Command& c : f.commands) {
        if (c.opcode < 0 || c.opcode > 255) {
          error = where + ": opcode outside 0 to 255";
          return false;
        }
        // Has to come before the palette test, which reads operands[0] and needs it to exist.
        if (static_cast<int>(c.operands.size()) != operandCount(c.opcode)) {
          error = where + ": opcode " + std::to_string(c.opcode) + " takes " +
                  std::to_string(operandCount(c.opcode)) + " operands";
          return false;
        }
        for (int v : c.operands) {
          if (!fitsS16(v)) {
            error = where + ": operand outside 16 bits";
            return false;
          }
        }
        if (c.opcode == OP_COLOR && (c.operands[0] < 0 || c.operands[0] >= kPaletteSize)) {
          error = where + ": palette index outside 0 to 99";
          return false;
        }
        // A command costs one slot for the opcode and one per operand: a colour, a filled
        // rectangle and an image take 2 + 5 + 4 = 11.
        slots += 1 + operandCount(c.opcode);
      }
    }
  }
  if (frames > kAnim2DFrames) {
    error = std::to_string(frames) + " frames, the game holds " + std::to_string(kAnim2DFrames);
    return false;
  }
  if (slots > kAnim2DSlots) {
    error = std::to_string(slots) + " command slots, the game holds " + std::to_string(kAnim2DSlots);
    return false;
  }
  return true;
}

// The file has no animation count, so exactly 18 entries are written. Given two animations, the
// other 16 become single zero bytes, meaning no frames. Run checkAnimations first: entries past 18
// would be left out here.
std::string writeAnimData(const VectorAnimations& anims) {
  Writer w;
  for (int a = 0; a < kAnim2DCount; ++a) {
    if (a >= static_cast<int>(anims.animations.size())) {
      w.u8(0);
      continue;
    }
    const Animation2D& anim = anims.animations[static_cast<size_t>(a)];
    w.u8(static_cast<int>(anim.frames.size()));
    for (const Frame& f : anim.frames) {
      w.s16(f.duration);
      w.u8(static_cast<int>(f.commands.size()));
      for (const Command& c : f.commands) {
        w.u8(c.opcode);
        if (c.opcode == OP_IMAGE || c.opcode == OP_IMAGE_MIRRORED) {
          // The file puts the image entry first.
          w.s16(c.operands[2]);
          // Operands 5, -3, 7 in memory thus become 7, 5, -3 in the file.
          w.s16(c.operands[0]);
          w.s16(c.operands[1]);
        } else if (c.opcode == OP_COLOR) {
          // A palette index is below 100 and takes one byte, unlike the 16-bit operands of the
          // other commands.
          w.u8(c.operands[0]);
        } else {
          for (int v : c.operands) w.s16(v);
        }
      }
    }
  }
  return w.take();
}

// Writes 100 colours of three bytes, 300 in all, with no count in front.
std::string writeColors(const VectorAnimations& anims) {
  Writer w;
  for (const auto& rgb : anims.palette) {
    for (uint8_t v : rgb) w.u8(v);
  }
  return w.take();
}

// Rows are ten bytes each with no count in front, so the number of rows follows from the file
// size. A width of 40000 is written as its 16-bit pattern 0x9C40.
std::string writeImageTable(const VectorAnimations& anims) {
  Writer w;
  for (const ImageRegion& r : anims.images) {
    w.s16(r.slot);
    w.s16(r.x);
    w.s16(r.y);
    w.s16(r.width);
    w.s16(r.height);
  }
  return w.take();
}

// Ids take four bytes because sprite and appearance ids are not held to 16 bits. Two sprites and
// one image make 2 + 8 + 2 + 7 = 19 bytes.
std::string writeAtlas(const SpriteAtlas& atlas) {
  Writer w;
  w.s16(static_cast<int>(atlas.spriteIds.size()));
  for (int id : atlas.spriteIds) w.s32(id);
  w.s16(static_cast<int>(atlas.images.size()));
  for (const AtlasImage& image : atlas.images) {
    w.s32(image.appearanceId);
    w.s16(image.image);
    w.u8(image.blend);
  }
  return w.take();
}

// The row position is the animation's id; the name is not written. An empty row must therefore
// still be written, as six zero bytes, or the later ids would shift.
std::string writeAnim3D(const std::vector<Animation3D>& anims) {
  Writer w;
  w.s16(static_cast<int>(anims.size()));
  for (const Animation3D& a : anims) {
    w.s16(a.start);
    w.s16(a.end);
    w.s16(static_cast<int>(a.events.size()));
    for (const Anim3DEvent& e : a.events) {
      w.s16(e.a);
      w.s16(e.b);
      w.u8(e.c);
    }
  }
  return w.take();
}

}  // namespace assetc
