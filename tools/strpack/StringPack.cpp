/*
 * Turns JSON string sources into binary string packs and reads such packs back. loadSources parses
 * a folder per language through parseSource, checkLanguagesAgree makes sure that the languages
 * match, mergeTexts adds generated texts to the packs in place, and writeBundle encodes the
 * result. They pass one list of Language values along and report trouble by returning false with a
 * message in error, so a caller has to stop at the first false. The sorted order from loadSources
 * matters, since the agreement check compares packs by position.
 */
#include "strpack/StringPack.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

namespace strpack {

const unsigned char kMagic[13] = {0xAB, 'S', 't', 'r', 'i', 'n', 'g', 's', 0xBB, 0x0D, 0x0A, 0x1A, 0x0A};

namespace {

// High byte first. Just the low 16 bits are kept, so v may not exceed 65535: 65536 would come out
// as 0.
void putU16(std::string& out, size_t v) {
  out.push_back(static_cast<char>((v >> 8) & 0xFF));
  out.push_back(static_cast<char>(v & 0xFF));
}

// The count is in bytes, not characters: a single letter that takes two bytes in UTF-8 gets the
// count 2.
void putString(std::string& out, const std::string& s) {
  putU16(out, s.size());
  out += s;
}

// Checks the remaining length before both the count and the text. On success pos ends behind the
// text: 00 02 4F 4B gives "OK" and moves pos by 4. On false out is unchanged, but pos may already
// be past the count.
bool readString(const std::string& bytes, size_t& pos, std::string& out) {
  if (pos + 2 > bytes.size()) return false;
  size_t n = (static_cast<unsigned char>(bytes[pos]) << 8) | static_cast<unsigned char>(bytes[pos + 1]);
  pos += 2;
  if (pos + n > bytes.size()) return false;
  out = bytes.substr(pos, n);
  pos += n;
  return true;
}

}  // namespace

std::string encode(const std::string& header, const std::vector<std::string>& texts) {
  std::string out(reinterpret_cast<const char*>(kMagic), sizeof kMagic);
  putString(out, header);
  uint32_t count = static_cast<uint32_t>(texts.size());
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((count >> shift) & 0xFF));
  for (const std::string& t : texts) putString(out, t);
  return out;
}

// Texts read before a fault stay in texts when this returns false, and the dump command prints
// them ahead of the error.
bool decode(const std::string& bytes, std::string& header, std::vector<std::string>& texts,
            std::string& error) {
  texts.clear();
  if (bytes.size() < sizeof kMagic ||
      bytes.compare(0, sizeof kMagic, reinterpret_cast<const char*>(kMagic), sizeof kMagic) != 0) {
    error = "not a strings file (magic differs)";
    return false;
  }
  size_t pos = sizeof kMagic;
  if (!readString(bytes, pos, header) || pos + 4 > bytes.size()) {
    error = "strings file ends in its header";
    return false;
  }
  int32_t count = 0;
  for (int i = 0; i < 4; ++i)
    count = static_cast<int32_t>((static_cast<uint32_t>(count) << 8) |
                                 static_cast<unsigned char>(bytes[pos + i]));
  pos += 4;
  // The list grows as texts are read instead of being sized from count, so an overstated count
  // ends in the error below rather than in a huge allocation.
  for (int32_t k = 0; k < count; ++k) {
    std::string t;
    if (!readString(bytes, pos, t)) {
      error = "strings file ends after " + std::to_string(k) + " of " + std::to_string(count) + " texts";
      return false;
    }
    texts.push_back(std::move(t));
  }
  if (pos != bytes.size()) {
    error = "bytes after the last text";
    return false;
  }
  return true;
}

std::vector<std::string> PackSource::ordered() const {
  std::vector<std::string> out;
  if (texts.empty()) return out;
  // The map is sorted, so its last key sets the size: indexes 0 and 3 give four texts, with 1 and
  // 2 empty. The position in the list has to equal the index, because the file stores no ids.
  out.resize(static_cast<size_t>(texts.rbegin()->first) + 1);
  for (const auto& [index, text] : texts) out[static_cast<size_t>(index)] = text;
  return out;
}

bool checkMarkers(const std::string& text, std::string& error) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') continue;
    if (i + 1 >= text.size()) {
      error = "backslash at the end of the text";
      return false;
    }
    // Stepping over the marker keeps the second backslash of a pair from starting a marker of its
    // own: in \\9 the pair is used up and the 9 is plain text.
    char m = text[++i];
    if (m != '\\' && (m < '0' || m > '2')) {
      error = std::string("marker \\") + m + " names no argument (0 to 2)";
      return false;
    }
  }
  return true;
}

// The throws here and those of the JSON library, for bad syntax, a missing member or a wrong type,
// meet in the one catch, which puts stem before the message. out may be partly filled when this
// returns false.
bool parseSource(const std::string& jsonText, const std::string& stem, PackSource& out, std::string& error) {
  out = PackSource();
  out.stem = stem;
  try {
    nlohmann::json j = nlohmann::json::parse(jsonText);
    out.pack = j.at("pack").get<int>();
    if (out.pack < 0 || out.pack > 0xFFFF) throw std::runtime_error("pack number out of range");
    out.header = j.value("header", std::string());
    if (out.header.size() > 0xFFFF) throw std::runtime_error("header longer than 65535 bytes");
    for (const auto& e : j.at("texts")) {
      int id = e.at("id").get<int>();
      std::string text = e.at("text").get<std::string>();
      int index = id & kMaxIndex;
      // The low 11 bits are the index and the bits above them the pack: 2054 is 1 * 2048 + 6, so
      // it is index 6 of pack 1 and is refused in a file for another pack.
      if (id < 0 || (id >> kIndexBits) != out.pack)
        throw std::runtime_error("id " + std::to_string(id) + " is not in pack " + std::to_string(out.pack));
      if (out.texts.count(index)) throw std::runtime_error("id " + std::to_string(id) + " is listed twice");
      if (text.size() > 0xFFFF)
        throw std::runtime_error("text " + std::to_string(id) + " is longer than 65535 bytes");
      std::string why;
      if (!checkMarkers(text, why)) throw std::runtime_error("text " + std::to_string(id) + ": " + why);
      out.texts[index] = text;
      if (e.contains("key")) out.keys[index] = e.at("key").get<std::string>();
      if (e.contains("translations"))
        for (const auto& [lang, translated] : e.at("translations").items()) {
          const std::string t = translated.get<std::string>();
          if (!checkMarkers(t, why))
            throw std::runtime_error("text " + std::to_string(id) + " (" + lang + "): " + why);
          out.translations[lang][index] = t;
        }
    }
  } catch (const std::exception& ex) {
    error = stem + ": " + ex.what();
    return false;
  }
  return true;
}

bool loadSources(const std::filesystem::path& dir, std::vector<Language>& out, std::string& error) {
  namespace fs = std::filesystem;
  out.clear();
  std::error_code ec;
  // Directory order is unspecified; the sets sort the paths, so equal file names give the same
  // pack order in each language.
  std::set<fs::path> langDirs;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_directory()) langDirs.insert(it->path());
  if (ec) {
    error = "cannot read " + dir.string() + ": " + ec.message();
    return false;
  }
  for (const fs::path& langDir : langDirs) {
    Language lang;
    lang.code = langDir.filename().string();
    std::set<fs::path> files;
    for (fs::directory_iterator it(langDir, ec), end; !ec && it != end; it.increment(ec))
      if (it->path().extension() == ".json") files.insert(it->path());
    for (const fs::path& f : files) {
      std::ifstream in(f, std::ios::binary);
      std::stringstream ss;
      ss << in.rdbuf();
      PackSource pack;
      if (!parseSource(ss.str(), f.stem().string(), pack, error)) {
        error = lang.code + "/" + error;
        return false;
      }
      lang.packs.push_back(std::move(pack));
    }
    out.push_back(std::move(lang));
  }
  if (out.empty()) {
    error = "no language folders in " + dir.string();
    return false;
  }
  return true;
}

bool checkLanguagesAgree(const std::vector<Language>& languages, std::string& error) {
  if (languages.empty()) return true;
  // Matching the first language is enough, since languages that agree with it also agree with one
  // another.
  const Language& first = languages.front();
  for (const Language& lang : languages) {
    if (lang.packs.size() != first.packs.size()) {
      error = lang.code + " has " + std::to_string(lang.packs.size()) + " pack files, " + first.code +
              " has " + std::to_string(first.packs.size());
      return false;
    }
    for (size_t p = 0; p < lang.packs.size(); ++p) {
      const PackSource& a = first.packs[p];
      const PackSource& b = lang.packs[p];
      if (a.stem != b.stem || a.pack != b.pack) {
        error = lang.code + "/" + b.stem + " does not match " + first.code + "/" + a.stem;
        return false;
      }
      // Ids are compared in both directions, as a single pass would miss an id that exists in the
      // other language alone.
      for (const auto& [index, text] : a.texts) {
        if (!b.texts.count(index)) {
          error = lang.code + "/" + b.stem + " lacks id " + std::to_string((a.pack << kIndexBits) | index);
          return false;
        }
      }
      for (const auto& [index, text] : b.texts) {
        if (!a.texts.count(index)) {
          error = first.code + "/" + a.stem + " lacks id " + std::to_string((b.pack << kIndexBits) | index);
          return false;
        }
      }
    }
  }
  return true;
}

bool mergeTexts(const std::string& json, std::vector<Language>& languages, std::string& error) {
  PackSource merged;
  if (!parseSource(json, "merged texts", merged, error)) return false;
  // Tested ahead of the loop that changes the packs, so this error leaves languages as they were;
  // the later errors can leave the languages before the failing one already merged.
  for (const auto& [code, texts] : merged.translations) {
    bool known = false;
    for (const Language& lang : languages) known = known || lang.code == code;
    if (!known) {
      error = "merged texts: translations into " + code + ", a language without sources";
      return false;
    }
  }
  for (Language& lang : languages) {
    auto own = merged.translations.find(lang.code);
    PackSource* target = nullptr;
    for (PackSource& p : lang.packs)
      if (p.pack == merged.pack) target = &p;
    if (!target) {
      error = lang.code + " has no source for pack " + std::to_string(merged.pack) + " to merge into";
      return false;
    }
    for (const auto& [index, text] : merged.texts) {
      const int id = (merged.pack << kIndexBits) | index;
      auto have = target->texts.find(index);
      if (have == target->texts.end()) {
        // Picks this language's translation where the entry has one and the given text otherwise.
        // Either way the index is added, so languages that agreed before still agree afterwards.
        auto translated = own == merged.translations.end() ? nullptr : &own->second;
        target->texts[index] = translated && translated->count(index) ? translated->at(index) : text;
        if (merged.keys.count(index)) target->keys[index] = merged.keys.at(index);
        continue;
      }
      auto ownKey = target->keys.find(index);
      auto newKey = merged.keys.find(index);
      // Both sides need a key and the keys must be equal; a missing key counts as a clash. With
      // equal keys the text in place stays, so if two merge files bring the same new id and key,
      // the first one wins.
      if (ownKey == target->keys.end() || newKey == merged.keys.end() || ownKey->second != newKey->second) {
        error = lang.code + "/" + target->stem + ": id " + std::to_string(id) + " is already used";
        return false;
      }
    }
  }
  return true;
}

bool writeBundle(const std::vector<Language>& languages, const std::filesystem::path& bundle,
                 std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const Language& lang : languages) {
    fs::path out = bundle / "res" / (lang.code + ".lproj");
    fs::create_directories(out, ec);
    if (!ec) fs::create_directories(bundle / (lang.code + ".lproj"), ec);
    if (ec) {
      error = "cannot create the folders of " + lang.code + ": " + ec.message();
      return false;
    }
    for (const PackSource& pack : lang.packs) {
      fs::path file = out / (pack.stem + ".bin");
      fs::path temp = file;
      temp += ".tmp";
      {
        // Writing to a neighbour such as strings_hdr.bin.tmp and renaming it keeps a failed write
        // from damaging the existing file. The inner block ends the stream's life, so the file is
        // closed before the rename.
        std::ofstream o(temp, std::ios::binary | std::ios::trunc);
        std::string bytes = encode(pack.header, pack.ordered());
        o.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!o) {
          error = "cannot write " + temp.string();
          return false;
        }
      }
      fs::rename(temp, file, ec);
      if (ec) {
        error = "cannot replace " + file.string() + ": " + ec.message();
        return false;
      }
    }
  }
  return true;
}

}  // namespace strpack
