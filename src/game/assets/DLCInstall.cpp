// Installing a pack archive and keeping the registry. An archive is outside input: every
// entry is checked before anything is written for it, everything is written into a fresh
// staging folder, and the folder replaces the pack folder only after every entry was
// written whole and the pack data parsed. Any failure removes the staging folder and
// leaves the pack folders, the registry and the loaded packs as they were.
#include <unzip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "game/assets/DLCHandler.h"
#include "game/world/ObjectDef.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"
#include "platform/File.h"
#include "runtime/DataOutputStream.h"

namespace fs = std::filesystem;

namespace midp {
namespace {

constexpr int32_t kDlcCopyBufferSize = 8192;
// An install never writes more than this, whatever the archive claims.
constexpr uint64_t kDlcMaxInstallBytes = 256ull * 1024 * 1024;
constexpr uint64_t kDlcMaxEntries = 10000;

// Unix file types in the high half of an entry's external attributes.
constexpr uint32_t kDlcUnixTypeMask = 0170000;
constexpr uint32_t kDlcUnixRegular = 0100000;
constexpr uint32_t kDlcUnixDirectory = 0040000;

// Removes a folder tree without following links; logs what it could not remove.
void dlcRemoveTree(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);
  if (ec) ZLOG_WARN("content pack: could not remove %s: %s", p.c_str(), ec.message().c_str());
}

// A new, empty folder below dir whose name starts with prefix.
bool dlcFreshFolder(const fs::path& dir, const std::string& prefix, fs::path& out) {
  for (int i = 0; i < 1000; ++i) {
    fs::path candidate = dir / (prefix + std::to_string(i));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      // Installed packs are the user's alone, like everything else in the home.
      fs::permissions(candidate, fs::perms::owner_all, ec);
      out = candidate;
      return true;
    }
    if (ec) return false;  // create_directory reports an existing path as false, no error
  }
  return false;
}

// The big-endian int at offset o.
int32_t dlcReadInt(const unsigned char* b, size_t o) {
  return static_cast<int32_t>((uint32_t{b[o]} << 24) | (uint32_t{b[o + 1]} << 16) | (uint32_t{b[o + 2]} << 8) |
                              uint32_t{b[o + 3]});
}

bool dlcRegistryHolds(const std::string& path, const std::vector<int32_t>& ids) {
  auto old = host::readWholeFile(path);
  if (!old || old->size() != 4 + 4 * ids.size()) return false;
  const auto* b = reinterpret_cast<const unsigned char*>(old->data());
  auto at = [b](size_t o) { return dlcReadInt(b, o); };
  if (at(0) != static_cast<int32_t>(ids.size())) return false;
  for (size_t i = 0; i < ids.size(); ++i)
    if (at(4 + 4 * i) != ids[i]) return false;
  return true;
}

// What one entry is, from its directory record.
enum class DlcEntryKind { File, Directory, Skipped, Refused };

DlcEntryKind dlcClassifyEntry(const std::string& name, const unz_file_info64& info) {
  if (name == "pack.info") return DlcEntryKind::Skipped;
  bool dirName = !name.empty() && (name.back() == '/' || name.back() == '\\');
  std::string path = dirName ? name.substr(0, name.size() - 1) : name;
  if (!isSafePackPath(path.data(), path.size())) return DlcEntryKind::Refused;
  uint32_t host = static_cast<uint32_t>(info.version >> 8);
  uint32_t type = static_cast<uint32_t>(info.external_fa >> 16) & kDlcUnixTypeMask;
  if (host == 3 && type != 0) {
    // Unix attributes: links, devices and pipes are never made.
    if (type == kDlcUnixDirectory) return dirName ? DlcEntryKind::Directory : DlcEntryKind::Refused;
    if (type != kDlcUnixRegular) return DlcEntryKind::Refused;
  }
  return dirName ? DlcEntryKind::Directory : DlcEntryKind::File;
}

// Copies the current entry to target through one buffer: false unless every byte the
// directory record announces arrived, the data checked out and the file was finished.
bool dlcCopyEntry(unzFile zip, const unz_file_info64& info, const fs::path& target,
                  std::vector<unsigned char>& buffer, uint64_t& written) {
  if (unzOpenCurrentFile(zip) != UNZ_OK) return false;
  // The target must not exist yet, so nothing is written through a link.
  std::FILE* out = host::createPrivateFile(target.string());
  if (!out) {
    unzCloseCurrentFile(zip);
    return false;
  }
  bool ok = true;
  uint64_t total = 0;
  for (;;) {
    int r = unzReadCurrentFile(zip, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (r == 0) break;
    if (r < 0 || written + static_cast<uint64_t>(r) > kDlcMaxInstallBytes) {
      ok = false;
      break;
    }
    if (std::fwrite(buffer.data(), 1, static_cast<size_t>(r), out) != static_cast<size_t>(r)) {
      ok = false;
      break;
    }
    total += static_cast<uint64_t>(r);
    written += static_cast<uint64_t>(r);
  }
  // Closing the entry checks its CRC once all of it was read.
  if (unzCloseCurrentFile(zip) != UNZ_OK) ok = false;
  if (total != info.uncompressed_size) ok = false;
  if (!host::syncStream(out)) ok = false;
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

}  // namespace

// ---- registry ---------------------------------------------------------------------------

void DLCHandler::loadInstalledList() {
  registry_.clear();
  registryLoaded_ = true;
  loadPackShapes();
  if (directory_.empty()) return;
  auto bytes = host::readWholeFile(directory_ + "/dlcdata.bin");
  if (!bytes) return;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  auto at = [b](size_t o) { return dlcReadInt(b, o); };
  if (bytes->size() < 4) {
    ZLOG_WARN("content packs: registry of %zu bytes read as empty", bytes->size());
    return;
  }
  int32_t count = at(0);
  if (count < 0 || static_cast<uint64_t>(count) > (bytes->size() - 4) / 4) {
    ZLOG_WARN("content packs: registry count %d does not fit its %zu bytes; read as empty", count,
              bytes->size());
    return;
  }
  for (int32_t i = 0; i < count; ++i) registry_.push_back(at(4 + 4 * static_cast<size_t>(i)));
}

void DLCHandler::loadPackShapes() {
  shapes_.clear();
  if (bundle_ || directory_.empty()) return;
  auto bytes = host::readWholeFile(directory_ + "/dlcslots.bin");
  if (!bytes || bytes->size() < 4) return;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes->data());
  auto at = [b](size_t o) { return dlcReadInt(b, o); };
  const int32_t count = at(0);
  if (count < 0 || static_cast<uint64_t>(count) > (bytes->size() - 4) / 12) return;
  for (int32_t i = 0; i < count; ++i) {
    const size_t o = 4 + 12 * static_cast<size_t>(i);
    PackShape shape{at(o), at(o + 4), at(o + 8)};
    // A count no pack could have is not trusted: the slot then keeps no entries.
    if (shape.objects < 0 || shape.objects > 0x3FFF || shape.items < 0 || shape.items > 0xFFFF) continue;
    shapes_.push_back(shape);
  }
}

DLCHandler::PackShape DLCHandler::shapeOf(int32_t sellId) const {
  for (const PackShape& s : shapes_)
    if (s.sellId == sellId) return s;
  return PackShape{sellId, 0, 0};
}

void DLCHandler::notePackShape(const DLCPack& pack, int32_t sellId) {
  const PackShape shape{sellId, static_cast<int32_t>(pack.objects.size()), static_cast<int32_t>(pack.items.size())};
  auto it = std::find_if(shapes_.begin(), shapes_.end(), [&](const PackShape& s) { return s.sellId == sellId; });
  if (it != shapes_.end() && it->objects == shape.objects && it->items == shape.items) return;
  if (it != shapes_.end())
    *it = shape;
  else
    shapes_.push_back(shape);
  if (bundle_ || directory_.empty()) return;
  ReferenceCountedPointer<FileOutputStreamIPhone> file(
      new FileOutputStreamIPhone(String::fromUtf8(directory_ + "/dlcslots.bin")));
  if (!file->isOpen()) return;
  {
    ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(file.get()));
    out->writeInt(static_cast<int32_t>(shapes_.size()));
    for (const PackShape& s : shapes_) {
      out->writeInt(s.sellId);
      out->writeInt(s.objects);
      out->writeInt(s.items);
    }
  }
  if (!file->close() || file->hasError()) ZLOG_WARN("content packs: the slot sizes could not be written");
}

bool DLCHandler::saveInstalledList() {
  if (bundle_ || directory_.empty()) return false;
  // The runtime's file output stream writes a temporary file, checks every write and the
  // close, syncs, and renames it over the registry only when all of that succeeded.
  ReferenceCountedPointer<FileOutputStreamIPhone> file(
      new FileOutputStreamIPhone(String::fromUtf8(directory_ + "/dlcdata.bin")));
  if (!file->isOpen()) return false;
  {
    ReferenceCountedPointer<DataOutputStream> out(new DataOutputStream(file.get()));
    out->writeInt(static_cast<int32_t>(registry_.size()));
    for (int32_t id : registry_) out->writeInt(id);
  }
  bool closed = file->close();
  return closed && !file->hasError();
}

// ---- install ----------------------------------------------------------------------------

bool DLCHandler::install(String* archivePath, int32_t sellId) {
  ReferenceCountedPointer<String> held(archivePath);
  if (bundle_) {
    // The bundle's packs come unpacked; nothing is installed here, and saying so.
    ZLOG_WARN("content pack %d: the bundle handler does not install", sellId);
    return true;
  }
  if (directory_.empty() || !archivePath || sellId < 0) return true;
  bool failed = !installUnchecked(archivePath->toUtf8(), sellId);
  if (failed) ZLOG_WARN("content pack %d: install failed", sellId);
  return failed;
}

void DLCHandler::recoverInterruptedInstalls() {
  std::error_code ec;
  std::vector<fs::path> staging, old;
  for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(".staging-", 0) == 0) staging.push_back(it->path());
    if (name.rfind(".old-", 0) == 0) old.push_back(it->path());
  }
  for (const fs::path& p : staging) {
    ZLOG_INFO("content packs: removing the unfinished install %s", p.filename().c_str());
    dlcRemoveTree(p);
  }
  // ".old-<id>-<n>": the folder of pack <id> before a reinstall swapped the new one in.
  for (const fs::path& p : old) {
    const std::string id = p.filename().string().substr(5, p.filename().string().find('-', 5) - 5);
    const bool named = !id.empty() && id.size() < 10 && id.find_first_not_of("0123456789") == std::string::npos;
    std::error_code statusError;
    const fs::path folder = fs::path(directory_) / id;
    if (named && !fs::exists(fs::symlink_status(folder, statusError))) {
      std::error_code renameError;
      fs::rename(p, folder, renameError);
      if (!renameError) {
        ZLOG_WARN("content pack %s: an interrupted reinstall left it aside; put back", id.c_str());
        continue;
      }
    }
    dlcRemoveTree(p);
  }
}

void DLCHandler::adoptUnlistedPacks() {
  std::error_code ec;
  std::vector<int32_t> unlisted;
  for (fs::directory_iterator it(directory_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code statusError;
    if (name.empty() || name.size() > 9 || name.find_first_not_of("0123456789") != std::string::npos ||
        !fs::is_directory(fs::symlink_status(it->path(), statusError)))
      continue;
    const int32_t sellId = static_cast<int32_t>(std::stol(name));
    if (std::find(registry_.begin(), registry_.end(), sellId) == registry_.end()) unlisted.push_back(sellId);
  }
  std::sort(unlisted.begin(), unlisted.end());
  bool adopted = false;
  for (int32_t sellId : unlisted) {
    // The swap moved a whole, parsed folder into place: one whose pack data reads is that.
    ReferenceCountedPointer<DLCPack> pack(loadPack(getPackCount(), sellId));
    if (pack) {
      registry_.push_back(sellId);
      adopted = true;
      ZLOG_WARN("content pack %d: an interrupted install left it unlisted; listed again", sellId);
    } else {
      ZLOG_WARN("content pack %d: an unlisted folder that does not load; removed", sellId);
      dlcRemoveTree(fs::path(packFolder(sellId)));
    }
  }
  if (adopted && !saveInstalledList()) ZLOG_WARN("content packs: the registry could not be written");
}

bool DLCHandler::installUnchecked(const std::string& archive, int32_t sellId) {
  // An install before the start-up must not write the registry from an empty list.
  if (!registryLoaded_) loadInstalledList();
  std::error_code ec;
  fs::path dir(directory_);
  host::createPrivateDirectories(dir.string());
  if (!fs::is_directory(dir, ec)) return false;
  fs::path folder = dir / std::to_string(sellId);
  fs::file_status existing = fs::symlink_status(folder, ec);
  if (fs::is_symlink(existing) || (fs::exists(existing) && !fs::is_directory(existing))) {
    ZLOG_WARN("content pack %d: the pack folder is a link or a file; not replaced", sellId);
    return false;
  }

  unzFile zip = unzOpen64(archive.c_str());
  if (!zip) return false;
  fs::path staging;
  if (!dlcFreshFolder(dir, ".staging-" + std::to_string(sellId) + "-", staging)) {
    unzClose(zip);
    return false;
  }
  bool ok = true;
  bool sawPackData = false;
  uint64_t written = 0;
  uint64_t entries = 0;
  std::vector<unsigned char> buffer(kDlcCopyBufferSize);
  int step = unzGoToFirstFile(zip);
  while (ok && step == UNZ_OK) {
    unz_file_info64 info{};
    ok = unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) == UNZ_OK &&
         ++entries <= kDlcMaxEntries;
    std::string name(info.size_filename, '\0');
    if (ok)
      ok = unzGetCurrentFileInfo64(zip, &info, name.data(), static_cast<uLong>(name.size() + 1), nullptr, 0,
                                   nullptr, 0) == UNZ_OK;
    // Names are whole (a NUL inside one is refused by the path check below).
    if (ok) {
      switch (dlcClassifyEntry(name, info)) {
        case DlcEntryKind::Skipped:
          break;
        case DlcEntryKind::Refused:
          ZLOG_WARN("content pack %d: entry \"%s\" refused", sellId, name.c_str());
          ok = false;
          break;
        case DlcEntryKind::Directory:
          ok = host::createPrivateDirectories((staging / name.substr(0, name.size() - 1)).string());
          break;
        case DlcEntryKind::File: {
          fs::path target = staging / name;
          ok = host::createPrivateDirectories(target.parent_path().string()) &&
               dlcCopyEntry(zip, info, target, buffer, written);
          if (!ok) ZLOG_WARN("content pack %d: entry \"%s\" not written whole", sellId, name.c_str());
          if (name == "packdata.bin") sawPackData = true;
          break;
        }
      }
    }
    if (ok) step = unzGoToNextFile(zip);
  }
  if (ok && step != UNZ_END_OF_LIST_OF_FILE) ok = false;  // a damaged directory
  unzClose(zip);
  if (ok && !sawPackData) {
    ZLOG_WARN("content pack %d: the archive has no packdata.bin", sellId);
    ok = false;
  }

  // Parse before anything changes; names are joined to the final folder.
  ReferenceCountedPointer<DLCPack> pack;
  // A listed pack that did not load goes back into its own slot.
  int32_t position = slotOfSellId(sellId);
  if (position < 0) position = getPackCount();
  if (ok) {
    auto bytes = host::readWholeFile((staging / "packdata.bin").string());
    if (bytes)
      pack = parsePackData(reinterpret_cast<const unsigned char*>(bytes->data()),
                           static_cast<int32_t>(bytes->size()), position, nextStringPack(), folder.string());
    if (!pack) {
      ZLOG_WARN("invalid DLC pack!");
      ok = false;
    }
  }
  if (!ok) {
    dlcRemoveTree(staging);
    return false;
  }

  // Swap the folder into place, keeping the old one until the registry is written.
  fs::path old;
  bool hadFolder = fs::is_directory(fs::symlink_status(folder, ec));
  if (hadFolder) {
    if (!dlcFreshFolder(dir, ".old-" + std::to_string(sellId) + "-", old)) {
      dlcRemoveTree(staging);
      return false;
    }
    fs::remove(old, ec);
    fs::rename(folder, old, ec);
    if (ec) {
      dlcRemoveTree(staging);
      return false;
    }
  }
  fs::rename(staging, folder, ec);
  bool swapped = !ec;
  std::vector<int32_t> previous = registry_;
  bool listed = false;
  for (int32_t id : registry_) listed = listed || id == sellId;
  if (!listed) registry_.push_back(sellId);
  std::string registryPath = directory_ + "/dlcdata.bin";
  bool saved = swapped && (dlcRegistryHolds(registryPath, registry_) || saveInstalledList());
  if (!saved) {
    registry_ = previous;
    if (swapped) fs::rename(folder, staging, ec);
    if (hadFolder) fs::rename(old, folder, ec);
    dlcRemoveTree(staging);
    ZLOG_WARN("content pack %d: the pack folder or the registry could not be written", sellId);
    return false;
  }
  if (hadFolder) dlcRemoveTree(old);

  applyPack(pack.get(), position, folder.string());
  notePackShape(*pack, sellId);
  if (position < getPackCount()) {
    packs_[static_cast<size_t>(position)] = pack;
  } else {
    packs_.push_back(pack);
    sellIds_.push_back(sellId);
  }
  registerPackContent();
  reloadTexts();
  return true;
}

}  // namespace midp
