// Reading the object and item definition records of the game data and of content packs.
#include "game/world/ObjectDef.h"

#include <string>

#include "game/world/ZibWorld.h"
#include "runtime/DataInputStream.h"

using midp::array;
using midp::String;

namespace {

// Use points and offered actions, shared by both object record forms. False on a
// negative count or the end of the data.
bool readObjectTail(midp::DataInputStream* in, ObjectDef& d) {
  int32_t n = in->readByte();
  if (n < 0 || in->isEOF()) return false;
  array<int8_t> ux(n), uy(n);
  for (int32_t i = 0; i < n; ++i) {
    ux[i] = in->readByte();
    uy[i] = in->readByte();
  }
  int32_t m = in->readByte();
  if (m < 0 || in->isEOF()) return false;
  array<int16_t> actions(m);
  for (int32_t i = 0; i < m; ++i) actions[i] = in->readShort();
  if (in->isEOF()) return false;
  d.useX = ux;
  d.useY = uy;
  d.actions = actions;
  return true;
}

// The fields both object record forms share, from the flag word to the depth.
void readObjectMiddle(midp::DataInputStream* in, ObjectDef& d) {
  d.flags = in->readInt();
  d.satisfies = in->readShort();
  d.buyPrice = in->readShort();
  d.sellValue = in->readShort();
  d.width = static_cast<uint8_t>(in->readByte());
  d.depth = static_cast<uint8_t>(in->readByte());
}

// The fields both item record forms share, after the two ids. False past the end.
bool readItemTail(midp::DataInputStream* in, ItemDef& d) {
  d.categories = in->readInt();
  d.buyPrice = in->readShort();
  d.sellPrice = in->readShort();
  d.maxCount = in->readByte();
  return !in->isEOF();
}

}  // namespace

String* readByteString(midp::DataInputStream* in) {
  int32_t n = in->readByte();
  if (n < 0 || in->isEOF()) return nullptr;
  array<signed char> bytes(n);
  if (n > 0) in->readFully(bytes);
  if (in->isEOF()) return nullptr;
  return n > 0 ? new String(bytes) : new String("");
}

bool isSafePackPath(const char* name, size_t length) {
  if (!name || length == 0) return false;
  if (length >= 2 && name[1] == ':') return false;  // a drive prefix
  size_t start = 0;
  for (size_t i = 0; i <= length; ++i) {
    if (i < length && (name[i] == 0 || name[i] == '\\')) return false;
    if (i == length || name[i] == '/') {
      size_t n = i - start;
      if (n == 0) return false;  // absolute, doubled or trailing separator
      if (name[start] == '.' && (n == 1 || (n == 2 && name[start + 1] == '.'))) return false;
      start = i + 1;
    }
  }
  return true;
}

bool isSafePackPath(const String* name) {
  if (!name || name->length() == 0) return false;
  std::string utf8;
  for (int32_t i = 0; i < name->length(); ++i)
    if (name->charAt(i) == 0) return false;  // lost by the conversion otherwise
  utf8 = name->toUtf8();
  return isSafePackPath(utf8.data(), utf8.size());
}

bool ObjectDef::read(midp::DataInputStream* in, int32_t recordIndex) {
  ObjectDef d;
  d.pack = -1;
  d.index = static_cast<int16_t>(recordIndex);
  d.kind = static_cast<uint8_t>(in->readByte());
  d.category = static_cast<uint8_t>(in->readByte());
  d.nameId = ZibWorld::readMappedId(in);
  d.secondId = ZibWorld::readMappedId(in);
  readObjectMiddle(in, d);
  d.modelId = static_cast<int16_t>(ZibWorld::readMappedId(in));
  if (in->isEOF() || !readObjectTail(in, d)) return false;
  *this = d;
  return true;
}

bool ObjectDef::readFromPack(midp::DataInputStream* in, int32_t packIndex, int32_t recordIndex,
                             int32_t stringPack, String* folder) {
  ObjectDef d;
  d.pack = static_cast<int16_t>(packIndex);
  d.index = static_cast<int16_t>(recordIndex);
  d.kind = static_cast<uint8_t>(in->readByte());
  d.category = static_cast<uint8_t>(in->readByte());
  d.nameId = in->readShort() | (stringPack << 11);
  d.secondId = in->readShort() + 12;
  readObjectMiddle(in, d);
  midp::ReferenceCountedPointer<String> name(readByteString(in));
  if (!name) return false;
  d.modelId = -1;
  if (name->length() > 0) {
    // The name comes from a downloaded pack: it must stay inside the pack's folder.
    if (!isSafePackPath(name.get())) return false;
    std::string path = folder ? folder->toUtf8() + "/" + name->toUtf8() : name->toUtf8();
    midp::ReferenceCountedPointer<String> file(String::fromUtf8(path));
    d.modelFile = file;
  }
  if (!readObjectTail(in, d)) return false;
  *this = d;
  return true;
}

bool ItemDef::read(midp::DataInputStream* in, int32_t recordIndex) {
  ItemDef d;
  d.pack = -1;
  d.index = static_cast<int16_t>(recordIndex);
  d.nameId = ZibWorld::readMappedId(in);
  d.iconId = ZibWorld::readMappedId(in);
  if (!readItemTail(in, d)) return false;
  *this = d;
  return true;
}

bool ItemDef::readFromPack(midp::DataInputStream* in, int32_t packIndex, int32_t recordIndex, int32_t stringPack,
                           String* /*folder*/) {
  ItemDef d;
  d.pack = static_cast<int16_t>(packIndex);
  d.index = static_cast<int16_t>(recordIndex);
  d.nameId = in->readShort() | (stringPack << 11);
  d.iconId = in->readShort() + 12;
  if (!readItemTail(in, d)) return false;
  *this = d;
  return true;
}
