// The settings file "vroxset" and the game slots "vroxdat0".."vroxdat6": a big-endian
// payload that starts with its version, followed by a checksum. A save is written to a
// temporary file that replaces the old one only when every byte reached it, and the
// operations report whether that happened.
#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <optional>
#include <string>

#include "bridges/MTXStoreManager.h"
#include "bridges/SpywareEventTracker.h"
#include "game/assets/BGMusic.h"
#include "game/assets/SoundManager.h"
#include "game/assets/TextManager.h"
#include "game/life/ZibState.h"
#include "game/world/ZibWorld.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "platform/File.h"
#include "platform/Files.h"
#include "platform/engine/AppEngine.h"
#include "runtime/ByteArrayInputStream.h"
#include "runtime/ByteArrayOutputStream.h"
#include "runtime/DataInputStream.h"
#include "runtime/DataOutputStream.h"

namespace {
// Added to every summed byte; shared by the writer and the reader.
constexpr int32_t kChecksumAddend = 0x2F1B;
constexpr int32_t kMaxFormat1Payload = 0x80000;
const char* const kSettingsName = "vroxset";

using midp::ReferenceCountedPointer;

int32_t readBigEndianInt(const midp::array<signed char>& data, int32_t offset) {
  auto b = [&](int32_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(data[offset + i])); };
  return static_cast<int32_t>((b(0) << 24) | (b(1) << 16) | (b(2) << 8) | b(3));
}

midp::array<signed char> copyRange(const midp::array<signed char>& data, int32_t from, int32_t count) {
  midp::array<signed char> out(count);
  for (int32_t i = 0; i < count; ++i) out[i] = data[from + i];
  return out;
}

// A volume from the file is a factor of 0 to 1; anything else (a damaged or foreign
// file) would reach the players' integer levels out of range.
float volumeFromFile(float volume) { return std::isfinite(volume) ? std::clamp(volume, 0.0f, 1.0f) : 1.0f; }

midp::String* slotFileName(int32_t slot) { return midp::String::fromUtf8("vroxdat" + std::to_string(slot)); }

}  // namespace

// ---- container -----------------------------------------------------------------------

int32_t AppEngine::checksum(const midp::array<signed char>& data, int32_t start, int32_t end) {
  uint32_t sum = 0;
  for (int32_t i = start; i < end - start && i < data.length; ++i)
    sum += static_cast<uint32_t>(static_cast<int32_t>(data[i]) + kChecksumAddend);
  return static_cast<int32_t>(sum);
}

midp::array<signed char> AppEngine::readSaveFile(midp::String* name) {
  ReferenceCountedPointer<midp::String> path(midp::GetDocumentsFilePath(name));
  ReferenceCountedPointer<midp::FileInputStreamIPhone> file(new midp::FileInputStreamIPhone(path));
  if (!file->isOpen()) return {};
  int32_t length = file->length();
  midp::array<signed char> data(length > 0 ? length : 0);
  int32_t got = 0;
  while (got < data.length) {
    int32_t n = file->read(reinterpret_cast<unsigned char*>(data.getData()) + got, data.length - got);
    if (n <= 0) break;
    got += n;
  }
  file->close();
  if (got != data.length) return {};
  return unpackSaveFile(data);
}

midp::array<signed char> AppEngine::unpackSaveFile(const midp::array<signed char>& data) {
  if (data.length <= 8) return {};
  int32_t format = readBigEndianInt(data, 0);
  if (format == 1) {
    int32_t n = readBigEndianInt(data, 4);
    // The count must also fit the bytes that follow the header.
    if (n > 4 && n < kMaxFormat1Payload && n <= data.length - 8) return copyRange(data, 8, n);
    ZLOG_WARN("save file: bad payload length %d", n);
    return {};
  }
  if (format == kSaveVersion) {
    int32_t stored = readBigEndianInt(data, data.length - 4);
    if (stored == checksum(data, 4, data.length - 8)) return copyRange(data, 0, data.length - 4);
    ZLOG_WARN("save file: checksum mismatch");
    return {};
  }
  return data;
}

bool AppEngine::writeSaveFile(midp::String* name, const midp::array<signed char>& payload) {
  ReferenceCountedPointer<midp::String> held(name);
  ReferenceCountedPointer<midp::String> path(midp::GetDocumentsFilePath(name));
  ReferenceCountedPointer<midp::OutputStream> file(saveStreamOpener ? saveStreamOpener(path)
                                                                    : new midp::FileOutputStreamIPhone(path));
  bool written = false;
  if (file) {
    ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(file));
    out->write(payload);
    out->writeInt(checksum(payload, 4, payload.length - 4));
    // The file replaces the old one only here, when every write went through.
    written = out->close();
  }
  if (!written) {
    ZLOG_ERROR("saving %s failed; the previous file is kept", name ? name->toUtf8().c_str() : "?");
    midp::ShowSaveFailedAlert();
  }
  return written;
}

// A save killed before its rename leaves its temporary file beside the save; nothing
// would ever take it up again, so each start clears those of the save files' names.
void AppEngine::removeStaleSaveTemps() {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (fs::directory_iterator it(host::documentsDirectory(), ec), end; !ec && it != end; it.increment(ec)) {
    const std::string file = it->path().filename().string();
    const size_t mark = file.find(".tmp-");
    if (mark == std::string::npos) continue;
    const std::string base = file.substr(0, mark);
    const bool slot = base.size() == 8 && base.compare(0, 7, "vroxdat") == 0 && base[7] >= '0' && base[7] <= '9';
    if (base != kSettingsName && base != kSettingsBackupName && !slot) continue;
    std::error_code removeError;
    if (fs::remove(it->path(), removeError)) ZLOG_INFO("removed an unfinished save: %s", file.c_str());
  }
}

// ---- settings ------------------------------------------------------------------------

void AppEngine::loadSettings() {
  midp::GamestatePort::run();
  removeStaleSaveTemps();
  ReferenceCountedPointer<midp::String> name(new midp::String(kSettingsName));
  midp::array<signed char> payload = readSaveFile(name);
  if (payload.length > 0 && readSettings(payload)) {
    keepSettingsBackup();
    return;
  }
  // The settings hold the list of saved games: a damaged file must not hide them.
  ReferenceCountedPointer<midp::String> backupName(new midp::String(kSettingsBackupName));
  midp::array<signed char> backup = readSaveFile(backupName);
  if (backup.length > 0 && readSettings(backup)) {
    ZLOG_WARN("settings: damaged; the last good copy is taken");
  } else {
    resetSettings();
  }
  recoverSlotsFromFiles();
  saveSettings();
}

void AppEngine::keepSettingsBackup() {
  const std::string documents = host::documentsDirectory();
  std::optional<std::string> current = host::readWholeFile(host::joinPath(documents, kSettingsName));
  const std::string backupPath = host::joinPath(documents, kSettingsBackupName);
  if (current && host::readWholeFile(backupPath) != current) host::writeFileReplacing(backupPath, *current);
}

bool AppEngine::slotFileExists(int32_t slot) const {
  std::error_code ec;
  ReferenceCountedPointer<midp::String> name(slotFileName(slot));
  // Only a file is a saved game: a folder or other thing in a slot's place is not one.
  return std::filesystem::is_regular_file(host::joinPath(host::documentsDirectory(), name->toUtf8()), ec);
}

// Settings taken from defaults or from an older copy may call a slot free whose game is
// on disk: every slot file is listed again (its name, kept only in the settings, may be
// gone), and the start's check of the slots loads it or keeps it from being written over.
void AppEngine::recoverSlotsFromFiles() {
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (slotUsed[i] || !slotFileExists(i)) continue;
    slotUsed[i] = true;
    ZLOG_WARN("settings: game slot %d listed again from its file", i);
  }
}

bool AppEngine::readSettings(const midp::array<signed char>& payload) {
  ReferenceCountedPointer<midp::DataInputStream> in(
      new midp::DataInputStream(new midp::ByteArrayInputStream(payload)));
  int32_t version = in->readInt();
  in->readInt();  // the slot count, always 7
  if (version != 130 && version != 138 && version != 139 && version != kSaveVersion) {
    ZLOG_WARN("settings: unknown version %d", version);
    return false;
  }
  soundManager->setMasterVolume(volumeFromFile(in->readFloat()));
  soundManager->setGroup2Volume(volumeFromFile(in->readFloat()));
  bool musicOn = in->readBoolean();
  if (music) music->setMusicEnabled(musicOn);
  vibrationOn = in->readBoolean();
  hintsOn = in->readBoolean();
  autonomyOn = in->readBoolean();
  reservedOption = in->readBoolean();
  int32_t slots = kSlotCount;
  if (version == 130) {
    SpywareEventTracker::getInstance()->setTrackingEnabled(true);
    allDreamsRewardGiven = in->readBoolean();
    reservedFlag = false;
    slots = 3;
  } else {
    SpywareEventTracker::getInstance()->setTrackingEnabled(in->readBoolean());
    allDreamsRewardGiven = in->readBoolean();
    reservedFlag = in->readBoolean();
  }
  for (uint64_t& word : lifetimeDreams) word = static_cast<uint64_t>(in->readLong());
  analyticsAnswered = version == kSaveVersion ? in->readBoolean() : false;
  // A negative language is no choice: the device's language, whichever it is now.
  if (const int32_t language = in->readByte(); language < 0)
    followDeviceLanguage();
  else
    setLanguage(language);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (i < slots) {
      ReferenceCountedPointer<midp::String> slotName(in->readUTF());
      setSlotName(slotName && slotName->length() > 0 ? slotName.get() : nullptr, i);
      slotUsed[i] = in->readBoolean();
    } else {
      setSlotName(nullptr, i);
      slotUsed[i] = false;
    }
  }
  // A file that ends inside its fields is as damaged as one with a wrong trailer.
  if (in->isEOF()) {
    ZLOG_WARN("settings: the file ends early");
    return false;
  }
  if (version == 139) {
    saveSettings();
    return true;
  }
  if (version == kSaveVersion && in->readInt() != kSaveVersion) {
    ZLOG_WARN("settings: wrong trailing version");
    return false;
  }
  if (in->available() > 0 || in->isEOF()) {
    ZLOG_WARN("settings: unexpected bytes at the end");
    return false;
  }
  return true;
}

midp::array<signed char> AppEngine::buildSettingsPayload() {
  ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes));
  out->writeInt(kSaveVersion);
  out->writeInt(kSlotCount);
  out->writeFloat(soundManager->getMasterVolume());
  out->writeFloat(soundManager->getEffectsVolume());
  out->writeBoolean(music ? music->isMusicEnabled() : true);
  out->writeBoolean(vibrationOn);
  out->writeBoolean(hintsOn);
  out->writeBoolean(autonomyOn);
  out->writeBoolean(reservedOption);
  out->writeBoolean(SpywareEventTracker::getInstance()->isTrackingEnabled());
  out->writeBoolean(allDreamsRewardGiven);
  out->writeBoolean(reservedFlag);
  for (uint64_t word : lifetimeDreams) out->writeLong(static_cast<int64_t>(word));
  out->writeBoolean(analyticsAnswered);
  out->writeByte(languageIndex);
  for (int32_t i = 0; i < kSlotCount; ++i) {
    out->writeUTF(slotNames[i]);
    out->writeBoolean(slotUsed[i]);
  }
  out->writeInt(kSaveVersion);
  if (!out->close()) saveError = true;
  return bytes->toByteArray();
}

bool AppEngine::saveSettings() {
  midp::array<signed char> payload = buildSettingsPayload();
  bool written = writeSaveFile(new midp::String(kSettingsName), payload);
  // The copy a damaged settings file is taken from follows every good write: a game
  // started since the start keeps its name too.
  if (written && !saveError) keepSettingsBackup();
  return written && !saveError;
}

void AppEngine::resetSettings() {
  vibrationOn = true;
  hintsOn = true;
  autonomyOn = true;
  reservedOption = true;
  tutorialDone = false;
  SpywareEventTracker::getInstance()->setTrackingEnabled(true);
  allDreamsRewardGiven = false;
  reservedFlag = false;
  analyticsAnswered = false;
  for (uint64_t& word : lifetimeDreams) word = 0;
  followDeviceLanguage();
  clearAllSlots();
}

int32_t AppEngine::getOption(int32_t id) {
  switch (id) {
    case OPTION_SOUND:
      return soundManager->getEffectsVolume() == 1.0f ? 1 : 0;
    case OPTION_MUSIC:
      return music && music->isMusicOn() ? 1 : 0;
    case OPTION_VIBRATION:
      return vibrationOn ? 1 : 0;
    case OPTION_HINTS:
      return hintsOn ? 1 : 0;
    case OPTION_AUTONOMY:
      return autonomyOn ? 1 : 0;
    case OPTION_RESERVED:
      return reservedOption ? 1 : 0;
    case OPTION_ANALYTICS:
      return SpywareEventTracker::getInstance()->isTrackingEnabled() ? 1 : 0;
    default:
      return -1;
  }
}

void AppEngine::setOption(int32_t id, int32_t value) {
  bool on = value == 1;
  if (value == 0 || value == 1) SpywareEventTracker::getInstance()->trackOptionChanged(id, on);
  switch (id) {
    case OPTION_SOUND:
      soundManager->setGroup2Volume(on ? 1.0f : 0.0f);
      break;
    case OPTION_MUSIC:
      if (music) music->setMusicEnabled(on);
      break;
    case OPTION_VIBRATION:
      vibrationOn = on;
      if (on) vibrateShort();
      break;
    case OPTION_HINTS:
      hintsOn = on;
      break;
    case OPTION_AUTONOMY:
      autonomyOn = on;
      break;
    case OPTION_RESERVED:
      reservedOption = on;
      break;
    case OPTION_ANALYTICS:
      SpywareEventTracker::getInstance()->setTrackingEnabled(on);
      markTelemetryChoiceMade();
      break;
    default:
      break;
  }
  saveSettings();
}

void AppEngine::markTelemetryChoiceMade() {
  analyticsAnswered = true;
  saveSettings();
}

void AppEngine::setLanguage(int32_t index) {
  int32_t count = textManager->getLanguageCount();
  if (index < 1) index = 0;
  if (count > 0 && index >= count) {
    // An index the text manager does not have counts as no choice: the current language.
    ZLOG_WARN("language index %d is not one of the %d languages", index, count);
    index = std::clamp(textManager->getLanguageIndex(), 0, count - 1);
  }
  languageIndex = index;
  textManager->setLanguageIndex(languageIndex);
  tellStoreTheLanguage();
}

void AppEngine::followDeviceLanguage() {
  languageIndex = -1;
  textManager->setLanguageIndex(textManager->getDeviceLanguageIndex());
  tellStoreTheLanguage();
}

void AppEngine::tellStoreTheLanguage() {
  MTXStoreManager* store = MTXStoreManager::getInstance();
  ReferenceCountedPointer<midp::String> code(textManager->getLanguageCode());
  store->setLanguage(code);
  store->registerPushToken();
}

// ---- slots ---------------------------------------------------------------------------

midp::String* AppEngine::getSlotName(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount ? slotNames[slot].get() : nullptr;
}

void AppEngine::setSlotName(midp::String* name, int32_t slot) {
  ReferenceCountedPointer<midp::String> held(name);
  if (slot >= 0 && slot < kSlotCount) slotNames[slot] = name;
}

bool AppEngine::isSlotUsed(int32_t slot) const { return slot >= 0 && slot < kSlotCount && slotUsed[slot]; }

void AppEngine::clearSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  slotNames[slot] = nullptr;
  slotUsed[slot] = false;
  slotUnreadable[slot] = false;
  slotSummaries[slot] = {};
}

AppEngine::SlotSummary AppEngine::getSlotSummary(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount && slotUsed[slot] ? slotSummaries[slot] : SlotSummary{};
}

void AppEngine::noteCurrentSlotSummary() {
  if (currentSlot < 0 || currentSlot >= kSlotCount || !zibState) return;
  // The calendar's day, as the clock's weekday counts it: the count of mornings since the
  // start would call the small hours of Monday the first day still.
  slotSummaries[currentSlot] = {std::max(0, zibState->getTime() / 1440), zibState->getMoney()};
}

bool AppEngine::isSlotUnreadable(int32_t slot) const {
  return slot >= 0 && slot < kSlotCount && slotUsed[slot] && slotUnreadable[slot];
}

void AppEngine::discardUnreadableCurrentSlot() {
  if (currentSlot < 0 || currentSlot >= kSlotCount || !slotUnreadable[currentSlot]) return;
  ZLOG_WARN("game slot %d: the player gives up its unreadable game", currentSlot);
  slotUnreadable[currentSlot] = false;
}

void AppEngine::removeSlotFile(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  ReferenceCountedPointer<midp::String> name(slotFileName(slot));
  std::error_code ec;
  std::filesystem::remove(host::joinPath(host::documentsDirectory(), name->toUtf8()), ec);
  if (ec) ZLOG_WARN("game slot %d: its file could not be removed", slot);
}

// The file goes first: a kill before the settings are written leaves a listed slot
// without a file, which the start's check frees; never a file that a later recovery of
// the slots from their files would list again.
void AppEngine::deleteSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  removeSlotFile(slot);
  clearSlot(slot);
  saveSettings();
}

void AppEngine::resetProgress() {
  for (int32_t i = 0; i < kSlotCount; ++i) removeSlotFile(i);
  resetSettings();
  resetDreamProgress();
  saveSettings();
}

void AppEngine::clearAllSlots() {
  for (int32_t i = 0; i < kSlotCount; ++i) clearSlot(i);
}

int32_t AppEngine::countUsedSlots() const {
  int32_t n = 0;
  for (bool used : slotUsed) n += used ? 1 : 0;
  return n;
}

void AppEngine::selectSlot(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) {
    ZLOG_WARN("no save slot %d", slot);
    return;
  }
  currentSlot = slot;
  if (slotUsed[slot] && !loadGame()) {
    // Without a file there is nothing to keep; a file that does not load may still be the
    // player's only copy of the game.
    if (slotFileExists(slot)) {
      ZLOG_WARN("game slot %d cannot be read; it is kept until the player replaces it", slot);
      return;
    }
    clearSlot(slot);
    saveSettings();
  }
}

void AppEngine::checkSaveSlots() {
  for (int32_t i = 0; i < kSlotCount; ++i)
    if (slotUsed[i]) selectSlot(i);
}

void AppEngine::newGame() {
  hintBits[0] = 0;
  hintBits[1] = 0;
  clearGameDreamBits();
  tutorialDone = false;
  if (zibState) zibState->newGame();
  if (zibWorld) zibWorld->resetForNewGame();
}

bool AppEngine::loadGame() {
  ReferenceCountedPointer<midp::String> name(slotFileName(currentSlot));
  midp::array<signed char> payload = readSaveFile(name);
  bool ok = payload.length > 0 && readGamePayload(payload);
  if (!ok) newGame();
  if (currentSlot >= 0 && currentSlot < kSlotCount)
    slotUnreadable[currentSlot] = !ok && slotUsed[currentSlot] && slotFileExists(currentSlot);
  // The checksum is the one stored at the file's end: it tells which save was taken.
  if (ok) noteCurrentSlotSummary();
  if (ok)
    ZLOG_INFO("game slot %d loaded: %d bytes, checksum %08x", currentSlot, payload.length,
              static_cast<uint32_t>(checksum(payload, 4, payload.length - 4)));
  return ok;
}

bool AppEngine::readGamePayload(const midp::array<signed char>& payload) {
  if (payload.length == 0) return false;
  currentHouse = 0;
  ReferenceCountedPointer<midp::DataInputStream> in(
      new midp::DataInputStream(new midp::ByteArrayInputStream(payload)));
  int32_t version = in->readInt();
  if (version != 130 && version != 138 && version != 139 && version != kSaveVersion) {
    ZLOG_WARN("game slot %d: unknown version %d", currentSlot, version);
    return false;
  }
  // A new game first, so that nothing the block leaves out carries over from the game
  // played before.
  newGame();
  hintBits[0] = static_cast<uint32_t>(in->readInt());
  hintBits[1] = version == 130 ? 0 : static_cast<uint32_t>(in->readInt());
  // The flag is written as 0 or 1: any other byte is damage, not a finished tutorial.
  const int8_t tutorialByte = in->readByte();
  tutorialDone = tutorialByte == 1;
  bool ok = tutorialByte == 0 || tutorialByte == 1;
  if (ok && zibState) ok = version == 130 ? zibState->loadOldSave(in) : zibState->loadSave(in, version);
  if (ok && zibWorld) ok = version == 130 ? zibWorld->loadOldSave(in) : zibWorld->loadSave(in);
  if (ok && (version == 139 || version == kSaveVersion)) ok = in->readInt() == version;
  if (ok && in->isEOF()) ok = false;
  if (!ok) ZLOG_WARN("game slot %d: damaged (version %d)", currentSlot, version);
  return ok;
}

midp::array<signed char> AppEngine::buildGamePayload() {
  ReferenceCountedPointer<midp::ByteArrayOutputStream> bytes(new midp::ByteArrayOutputStream());
  ReferenceCountedPointer<midp::DataOutputStream> out(new midp::DataOutputStream(bytes));
  out->writeInt(kSaveVersion);
  out->writeInt(static_cast<int32_t>(hintBits[0]));
  out->writeInt(static_cast<int32_t>(hintBits[1]));
  out->writeBoolean(tutorialDone);
  if (zibState) zibState->save(out);
  if (zibWorld) zibWorld->save(out);
  out->writeInt(kSaveVersion);
  if (!out->close()) saveError = true;
  return bytes->toByteArray();
}

bool AppEngine::saveGame() {
  for (int32_t i = 0; i < 4; ++i) lifetimeDreams[i] |= gameDreams[i];
  bool settingsWritten = saveSettings();
  if (isCurrentSlotUnreadable()) {
    ZLOG_WARN("game slot %d holds a game that cannot be read; it is not written over", currentSlot);
    return false;
  }
  midp::array<signed char> payload = buildGamePayload();
  bool written = writeSaveFile(slotFileName(currentSlot), payload);
  if (written) noteCurrentSlotSummary();
  return settingsWritten && written && !saveError;
}

void AppEngine::startGameInCurrentSlot() {
  slotUsed[currentSlot] = true;
  hintBits[0] = 0;
  hintBits[1] = 0;
  saveSettings();
  if (zibState) zibState->discoverLifetimeDreams();
  saveGame();
  SpywareEventTracker::getInstance()->trackGameStarted(currentSlot, getCurrentSlotName());
}

void AppEngine::loadCurrentSlot() {
  loadGame();
  currentHouse = 0;
  SpywareEventTracker::getInstance()->trackGameLoaded();
}

// ---- hints and dreams ----------------------------------------------------------------

bool AppEngine::isHintShown(int32_t h) const {
  if (h < 0 || h > 63) return false;
  return ((h < 32 ? hintBits[0] : hintBits[1]) >> (h & 31)) & 1u;
}

void AppEngine::setHintShown(int32_t h) {
  if (h < 0 || h > 63) return;
  hintBits[h > 31 ? 1 : 0] |= 1u << (h & 31);
}

namespace {
bool dreamBit(const uint64_t (&lifetime)[4], const uint64_t (&game)[4], int32_t pair, int32_t d) {
  if (d < 0 || d > 127) return false;
  int32_t w = pair + (d >= 64 ? 1 : 0);
  return ((lifetime[w] | game[w]) >> (d & 63)) & 1u;
}
}  // namespace

bool AppEngine::isDreamDiscovered(int32_t d) const { return dreamBit(lifetimeDreams, gameDreams, 0, d); }
bool AppEngine::isDreamFulfilled(int32_t d) const { return dreamBit(lifetimeDreams, gameDreams, 2, d); }

void AppEngine::markDreamDiscovered(int32_t d) {
  if (d >= 0 && d < 128) gameDreams[d >= 64 ? 1 : 0] |= uint64_t{1} << (d & 63);
}

void AppEngine::markDreamFulfilled(int32_t d) {
  if (d >= 0 && d < 128) gameDreams[d >= 64 ? 3 : 2] |= uint64_t{1} << (d & 63);
}

int32_t AppEngine::countDiscoveredDreams() const {
  return std::popcount(lifetimeDreams[0] | gameDreams[0]) + std::popcount(lifetimeDreams[1] | gameDreams[1]);
}

int32_t AppEngine::countFulfilledDreams() const {
  return std::popcount(lifetimeDreams[2] | gameDreams[2]) + std::popcount(lifetimeDreams[3] | gameDreams[3]);
}

void AppEngine::clearGameDreamBits() {
  for (uint64_t& word : gameDreams) word = 0;
}

void AppEngine::resetDreamProgress() {
  allDreamsRewardGiven = false;
  for (uint64_t& word : lifetimeDreams) word = 0;
}

void AppEngine::setAllDreamsRewardGiven() {
  allDreamsRewardGiven = true;
  saveSettings();
}
