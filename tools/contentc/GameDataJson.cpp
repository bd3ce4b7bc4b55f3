// The JSON sources of the simulation sections. A ref field is either a number (stored
// in the symbol table as it is) or a text key listed under "texts" in any source file.
// 16.16 fields are written as decimals, clock times as "HH:MM".
#include "GameDataJson.h"

#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

namespace contentc {

// The position in this list matters twice. loadGameDataSources() pairs entry i with reader i, and
// text ids are handed out file by file, so moving a file renumbers texts. The closing nullptr ends
// the loading loop.
const char* const kGameDataSourceFiles[] = {
    "skills.json",  "careers.json", "dreams.json",        "goals.json",   "needs.json",
    "buffs.json",   "traits.json",  "relationships.json", "persons.json", "topics.json",
    "actions.json", "events.json",  "quests.json",        nullptr};

// Gives the key the next free index and packs it with the pack number into an id. With pack 1, the
// first text, at index 1190, gets 2048 | 1190 = 3238. Both checks come before the table changes,
// so a failed call leaves it as it was.
bool TextTable::add(const std::string& key, const std::string& text, std::string& error,
                    std::map<std::string, std::string> translations) {
  if (idByKey.count(key)) {
    error = "text key " + key + " is listed twice";
    return false;
  }
  // The index follows from the size of entries, so entries may only grow; removing one would hand
  // a later key an id already in use.
  const int index = firstIndex + static_cast<int>(entries.size());
  // An index of 2048 would run into the pack bits: (1 << 11) | 2048 is 2048 again, the id of index
  // 0.
  if (index < 0 || index >= kIndexLimit) {
    error = "more than " + std::to_string(kIndexLimit - firstIndex) + " texts from index " +
            std::to_string(firstIndex) + " in pack " + std::to_string(pack);
    return false;
  }
  const int id = (pack << 11) | index;
  entries.push_back({key, text, id, std::move(translations)});
  idByKey[key] = id;
  return true;
}

bool TextTable::addSource(const std::string& key, const nlohmann::ordered_json& value, std::string& error) {
  if (value.is_string()) return add(key, value.get<std::string>(), error);
  if (!value.is_object() || !value.contains("en") || !value.at("en").is_string()) {
    error = "text " + key + " must be a string or name its English text under \"en\"";
    return false;
  }
  std::map<std::string, std::string> translations;
  for (const auto& [lang, text] : value.items()) {
    if (!text.is_string()) {
      error = "text " + key + " (" + lang + ") must be a string";
      return false;
    }
    // English is kept out of the map because it becomes the entry's own text below.
    if (lang != "en") translations[lang] = text.get<std::string>();
  }
  return add(key, value.at("en").get<std::string>(), error, std::move(translations));
}

namespace {

using json = nlohmann::ordered_json;

// Carries a message without the file name; loadGameDataSources() catches it and puts the path in
// front.
struct SourceError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Checked access to the fields of a parsed row, used by every reader below. An absent key gives
// the caller's default or an empty list, and throws where there is neither. A key that is present
// must have the right type; a JSON null does not count as absent.
class Fields {
 public:
  explicit Fields(const TextTable& texts) : texts_(texts) {}

  // Both bounds are inclusive and apply to values from the source only. A default is returned
  // unchecked, so it must fit the narrower type that the caller casts to.
  int64_t integer(const json& row, const char* key, int64_t lo, int64_t hi,
                  std::optional<int64_t> def = {}) const {
    if (!row.contains(key)) {
      if (def) return *def;
      throw SourceError(std::string("missing field \"") + key + "\"");
    }
    const json& v = row.at(key);
    if (!v.is_number_integer()) throw SourceError(std::string("field \"") + key + "\" must be an integer");
    int64_t x = v.get<int64_t>();
    if (x < lo || x > hi)
      throw SourceError(std::string("field \"") + key + "\" out of range: " + std::to_string(x));
    return x;
  }
  int8_t i8(const json& row, const char* key, std::optional<int64_t> def = {}) const {
    return static_cast<int8_t>(integer(row, key, -128, 127, def));
  }
  int16_t i16(const json& row, const char* key, std::optional<int64_t> def = {}) const {
    return static_cast<int16_t>(integer(row, key, -32768, 32767, def));
  }
  int32_t i32(const json& row, const char* key, std::optional<int64_t> def = {}) const {
    if (row.contains(key) && row.at(key).is_string()) {  // hex flag words
      std::string s = row.at(key).get<std::string>();
      try {
        // Base 0 lets the prefix decide: "0x10" and "16" both give 16, while a leading 0 means
        // octal, so "010" gives 8.
        return static_cast<int32_t>(std::stoll(s, nullptr, 0));
      } catch (const std::exception&) {
        throw SourceError(std::string("field \"") + key + "\" is not a number: " + s);
      }
    }
    // The upper bound is that of an unsigned word, so that a flag word with its top bit set can
    // also be a plain number: 2147483648 is stored as INT32_MIN, which has the same bits.
    return static_cast<int32_t>(integer(row, key, INT32_MIN, UINT32_MAX, def));
  }
  // Scales by 65536 and rounds to the nearest unit: 1.5 becomes 98304, and 0.1, which scales to
  // 6553.6, becomes 6554. The range check is on the scaled value, so a source number must lie from
  // -32768 to just under 32768.
  int32_t fixedValue(const json& v, const char* key) const {
    if (!v.is_number()) throw SourceError(std::string("field \"") + key + "\" must be a number");
    double d = v.get<double>() * 65536.0;
    if (d < INT32_MIN || d > INT32_MAX) throw SourceError(std::string("field \"") + key + "\" out of range");
    return static_cast<int32_t>(std::lround(d));
  }
  int32_t fixed(const json& row, const char* key) const {
    if (!row.contains(key)) throw SourceError(std::string("missing field \"") + key + "\"");
    return fixedValue(row.at(key), key);
  }
  // Returns the ref's value, not its place in the symbol table; GameDataWriter::ref() finds that
  // place on writing. A text key must already be in the table, whichever file lists it.
  int16_t refValue(const json& v, const char* key) const {
    if (v.is_number_integer()) {
      int64_t x = v.get<int64_t>();
      if (x < -32768 || x > 32767) throw SourceError(std::string("ref \"") + key + "\" out of range");
      return static_cast<int16_t>(x);
    }
    if (v.is_string()) {
      auto it = texts_.idByKey.find(v.get<std::string>());
      if (it == texts_.idByKey.end()) throw SourceError("unknown text key " + v.get<std::string>());
      return static_cast<int16_t>(it->second);
    }
    throw SourceError(std::string("ref \"") + key + "\" must be a text key or a number");
  }
  int16_t ref(const json& row, const char* key, std::optional<int64_t> def = {}) const {
    if (!row.contains(key)) {
      if (def) return static_cast<int16_t>(*def);
      throw SourceError(std::string("missing field \"") + key + "\"");
    }
    return refValue(row.at(key), key);
  }
  // Gives minutes since midnight: "07:30" becomes 450 and the latest time, "23:59", becomes 1439.
  // "24:00" is refused, so midnight has to be "00:00".
  int16_t clock(const json& row, const char* key) const {
    if (!row.contains(key)) throw SourceError(std::string("missing field \"") + key + "\"");
    const json& v = row.at(key);
    if (!v.is_string()) throw SourceError(std::string("field \"") + key + "\" must be \"HH:MM\"");
    std::string s = v.get<std::string>();
    int h = 0, m = 0;
    if (std::sscanf(s.c_str(), "%d:%d", &h, &m) != 2 || h < 0 || h > 23 || m < 0 || m > 59)
      throw SourceError(std::string("field \"") + key + "\" must be \"HH:MM\": " + s);
    return static_cast<int16_t>(h * 60 + m);
  }
  const json& list(const json& row, const char* key) const {
    // Static because the function returns a reference, which must stay valid after the call.
    static const json empty = json::array();
    if (!row.contains(key)) return empty;
    if (!row.at(key).is_array()) throw SourceError(std::string("field \"") + key + "\" must be a list");
    return row.at(key);
  }
  // Checks that each value fits a signed byte before narrowing it. A missing key gives an empty
  // vector, so a caller that needs a certain length must check the size itself.
  template <class T>
  std::vector<T> byteList(const json& row, const char* key) const {
    std::vector<T> out;
    for (const json& v : list(row, key)) {
      if (!v.is_number_integer() || v.get<int>() < -128 || v.get<int>() > 127)
        throw SourceError(std::string("list \"") + key + "\" holds a value outside -128..127");
      out.push_back(static_cast<T>(v.get<int>()));
    }
    return out;
  }

 private:
  const TextTable& texts_;
};

// Unlike Fields::list(), this treats an absent key as an error, so a misspelt list name cannot
// pass for a section without rows. A list that is present but empty is accepted.
const json& rowsOf(const json& doc, const char* key) {
  if (!doc.contains(key) || !doc.at(key).is_array())
    throw SourceError(std::string("missing list \"") + key + "\"");
  return doc.at(key);
}

void readSkills(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "skills")) {
    Skill s;
    s.name = f.ref(r, "name");
    const json& gains = f.list(r, "rankGains");
    const json& names = f.list(r, "rankNames");
    // Both sizes are checked before the loops, which index the lists and the fixed arrays of Skill
    // without looking again.
    if (gains.size() != 5) throw SourceError("a skill has exactly five rank gains");
    if (names.size() != 6) throw SourceError("a skill has exactly six rank names");
    for (size_t i = 0; i < 5; ++i) s.rankGains[i] = f.fixedValue(gains[i], "rankGains");
    for (size_t i = 0; i < 6; ++i) s.rankNames[i] = f.refValue(names[i], "rankNames");
    d.skills.push_back(s);
  }
}

// Packs the weekdays and two yes/no fields into one word: bit 0 is "drives", bit 1 "mealDiscount",
// and weekday n is bit n + 2. Days 0 to 4 give 4 + 8 + 16 + 32 + 64 = 124, and 125 with "drives".
// A day listed twice changes nothing, since the bits are ORed in.
int16_t workDayMask(const json& r, const Fields& f) {
  int mask = 0;
  for (const json& v : f.list(r, "days")) {
    if (!v.is_number_integer() || v.get<int>() < 0 || v.get<int>() > 6)
      throw SourceError("\"days\" holds weekdays 0 to 6");
    mask |= 4 << v.get<int>();
  }
  if (r.value("drives", false)) mask |= 1;
  if (r.value("mealDiscount", false)) mask |= 2;
  return static_cast<int16_t>(mask);
}

void readCareers(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "careers")) {
    Career c;
    c.name = f.ref(r, "name");
    c.picture = f.ref(r, "picture");
    c.workplace = f.ref(r, "workplace");
    c.boss = f.i8(r, "boss");
    c.workText1 = f.ref(r, "workText1");
    c.workText2 = f.ref(r, "workText2");
    c.bossText = f.ref(r, "bossText");
    for (const json& lv : f.list(r, "levels")) {
      CareerLevel l;
      l.title = f.ref(lv, "title");
      l.salary = f.i16(lv, "salary");
      l.workDays = workDayMask(lv, f);
      l.start = f.clock(lv, "start");
      l.end = f.clock(lv, "end");
      std::vector<int8_t> req = f.byteList<int8_t>(lv, "requirements");
      // An empty or absent list keeps the defaults of CareerLevel (-1, 0, -1, 0). Otherwise all
      // four values must be there, because the copy fills a fixed array.
      if (!req.empty() && req.size() != 4)
        throw SourceError("\"requirements\" is (kind A, minimum A, kind B, minimum B)");
      if (req.size() == 4) std::copy(req.begin(), req.end(), l.requirements.begin());
      c.levels.push_back(l);
    }
    d.careers.push_back(c);
  }
}

// Serves two source files, with the flag choosing the list to read. The reader table has no room
// for a fourth argument, so loadGameDataSources() wraps each case in a lambda.
void readDreamsGoals(const json& doc, const Fields& f, GameData& d, bool dreams) {
  if (dreams) {
    for (const json& r : rowsOf(doc, "dreams"))
      d.dreams.push_back({f.ref(r, "name"), f.ref(r, "description"), f.i16(r, "goalMask")});
  } else {
    for (const json& r : rowsOf(doc, "goals")) d.goals.push_back({f.ref(r, "name"), f.i16(r, "flags")});
  }
}

// No field has a default here, so a need that lacks one stops the load. The three fields read with
// fixed() are scaled to 16.16; lowFlag is a plain integer.
void readNeeds(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "needs")) {
    Need n;
    n.name = f.ref(r, "name");
    n.initial = f.fixed(r, "initial");
    n.baseChange = f.fixed(r, "baseChange");
    n.lowFlag = f.i16(r, "lowFlag");
    n.threshold = f.fixed(r, "threshold");
    n.highText = f.ref(r, "highText");
    n.mediumText = f.ref(r, "mediumText");
    n.lowText = f.ref(r, "lowText");
    d.needs.push_back(n);
  }
}

// Shared by the conditions and rate changes of a buff, which have the same shape. The need number
// is only checked to fit a signed byte, and the amount is 16.16.
std::vector<NeedAmount> needAmounts(const json& r, const char* key, const Fields& f) {
  std::vector<NeedAmount> out;
  for (const json& e : f.list(r, key)) out.push_back({f.i8(e, "need"), f.fixed(e, "amount")});
  return out;
}

void readBuffs(const json& doc, const Fields& f, GameData& d) {
  // This list belongs to the document itself, beside "buffs", and not to a single buff.
  d.keptUpGoals = f.byteList<int8_t>(doc, "keptUpGoals");
  for (const json& r : rowsOf(doc, "buffs")) {
    Buff b;
    b.name = f.ref(r, "name");
    b.duration = f.i32(r, "duration", 0);
    b.followUp = f.i8(r, "followUp", -1);
    b.keptUpSlot = f.i8(r, "keptUpSlot", -1);
    b.flags = f.i8(r, "flags", 0);
    b.conditions = needAmounts(r, "conditions", f);
    for (const json& e : f.list(r, "moodEffects"))
      b.moodEffects.push_back({f.ref(e, "component"), f.i8(e, "amount")});
    b.rateChanges = needAmounts(r, "rateChanges", f);
    d.buffs.push_back(b);
  }
}

void readTraits(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "traits")) d.traits.push_back({f.ref(r, "name"), f.i8(r, "opposite", -1)});
}

void readRelationships(const json& doc, const Fields& f, GameData& d) {
  // Read with integer() because the range reaches 255, which i8() would refuse.
  d.progressLength = static_cast<int>(f.integer(doc, "progressLength", 0, 255));
  for (const json& r : rowsOf(doc, "states")) {
    RelState s;
    s.name = f.ref(r, "name");
    s.flags = f.i8(r, "flags", 0);
    s.changeEffect = f.ref(r, "changeEffect");
    s.textB = f.ref(r, "textB");
    // The threshold is 16 bits wide, while the target and progress index must each fit a signed
    // byte.
    for (const json& t : f.list(r, "transitions"))
      s.transitions.push_back({f.i8(t, "target"), f.i8(t, "progress"), f.i16(t, "threshold")});
    d.relStates.push_back(s);
  }
}

void readPersons(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "persons")) {
    Person p;
    p.name = f.ref(r, "name");
    p.secondText = f.ref(r, "secondText");
    p.voice = f.i8(r, "voice", 0);
    std::vector<int8_t> app = f.byteList<int8_t>(r, "appearance");
    // A missing list arrives empty and fails here too, so "appearance" is required in effect. The
    // check also keeps the copy inside the array of eleven.
    if (app.size() != 11) throw SourceError("\"appearance\" holds eleven values");
    std::copy(app.begin(), app.end(), p.appearance.begin());
    p.house = f.ref(r, "house");
    p.flags = f.i8(r, "flags", 0);
    p.romance = f.i8(r, "romance", 0);
    // Without a "career" the person gets -1, because 0 would be the index of a row.
    p.career = f.i8(r, "career", -1);
    p.level = f.i8(r, "level", 0);
    p.traits = f.byteList<int8_t>(r, "traits");
    p.quests = f.byteList<int8_t>(r, "quests");
    d.persons.push_back(p);
  }
}

// Goes through list() and not rowsOf(), so an absent "topics" gives no topics instead of an error.
// The entries are bare refs, each a number or a text key, and not rows with fields.
void readTopics(const json& doc, const Fields& f, GameData& d) {
  for (const json& v : f.list(doc, "topics")) d.topics.push_back(f.refValue(v, "topics"));
}

void readActions(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "actions")) {
    Action a;
    a.name = f.ref(r, "name");
    a.menuGroup = f.ref(r, "group", 2048);
    a.flags = f.i32(r, "flags", 0);
    // Only ever adds the bit: "genericTalk": false does not clear it when "flags" already holds
    // 0x4000000.
    if (r.value("genericTalk", false)) a.flags |= kGenericTalkFlag;
    a.animation = f.ref(r, "animation", 0);
    // Every field of an outcome may be left out. favouriteTopic, trait, topic and reaction then
    // become -1, and the rest become 0.
    for (const json& o : f.list(r, "outcomes")) {
      Outcome out;
      out.favouriteTopic = f.i8(o, "favouriteTopic", -1);
      out.trait = f.i8(o, "trait", -1);
      out.stateMask = f.i32(o, "stateMask", 0);
      out.conditions = f.i32(o, "conditions", 0);
      out.progressA = f.i8(o, "progressA", 0);
      out.progressB = f.i8(o, "progressB", 0);
      out.topic = f.i8(o, "topic", -1);
      out.topicAmount = f.i8(o, "topicAmount", 0);
      out.reaction = f.i16(o, "reaction", -1);
      a.outcomes.push_back(out);
    }
    // The source calls this list "steps", the model talk. Without it the list stays empty, as the
    // model expects of generic-talk rows.
    a.talk = f.byteList<int8_t>(r, "steps");
    d.actions.push_back(a);
  }
}

void readEvents(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "events")) {
    Event e;
    e.name = f.ref(r, "name");
    e.chanceA = f.i8(r, "chanceA");
    e.chanceB = f.i8(r, "chanceB");
    const json& outs = f.list(r, "outcomes");
    // Event holds a fixed array of four, and the order in the source becomes the index.
    if (outs.size() != 4) throw SourceError("an event has four outcomes");
    for (size_t i = 0; i < 4; ++i) e.outcomes[i] = {f.i8(outs[i], "effect"), f.ref(outs[i], "text")};
    d.events.push_back(e);
  }
}

void readQuests(const json& doc, const Fields& f, GameData& d) {
  for (const json& r : rowsOf(doc, "quests")) {
    Quest q;
    q.flags = f.i8(r, "flags");
    q.name = f.ref(r, "name");
    q.text = f.ref(r, "text");
    q.action = f.i16(r, "action");
    // Left out, this becomes -1 and not the 0 that a fresh Quest holds.
    q.itemTaken = f.ref(r, "itemTaken", -1);
    q.reward = f.i16(r, "reward", 0);
    for (const json& v : f.list(r, "list")) {
      if (!v.is_number_integer()) throw SourceError("\"list\" holds integers");
      q.list.push_back(static_cast<int16_t>(v.get<int>()));
    }
    d.quests.push_back(q);
  }
}

}  // namespace

// Works in two passes, first texts and then rows, and stops at the first error. After a failure,
// data and texts keep whatever was added up to that point, so the caller should use neither.
bool loadGameDataSources(const std::filesystem::path& dir, GameData& data, TextTable& texts,
                         std::string& error) {
  // docs[i] comes from kGameDataSourceFiles[i]; the second pass relies on this to pick the reader
  // and to name the file in a message.
  std::vector<json> docs;
  // First pass: parse every file and give ids to the texts, so that any file may use
  // a key listed in another.
  for (int i = 0; kGameDataSourceFiles[i]; ++i) {
    std::filesystem::path p = dir / kGameDataSourceFiles[i];
    std::ifstream in(p);
    if (!in) {
      error = p.string() + ": cannot be opened";
      return false;
    }
    try {
      docs.push_back(json::parse(in));
    } catch (const std::exception& e) {
      error = p.string() + ": " + e.what();
      return false;
    }
    if (docs.back().contains("texts")) {
      // ordered_json keeps the order of the source, and the ids follow it: a text inserted in the
      // middle shifts the id of each one after it, in this file and in later ones.
      for (auto& [key, text] : docs.back().at("texts").items()) {
        std::string e;
        if (!texts.addSource(key, text, e)) {
          error = p.string() + ": " + e;
          return false;
        }
      }
    }
  }
  Fields f(texts);
  using Reader = void (*)(const json&, const Fields&, GameData&);
  // Needs one entry for each name in kGameDataSourceFiles, in the same order. The loop below runs
  // over the documents, so a shorter table would be read past its end.
  static const Reader readers[] = {
      readSkills,
      readCareers,
      [](const json& j, const Fields& fl, GameData& g) { readDreamsGoals(j, fl, g, true); },
      [](const json& j, const Fields& fl, GameData& g) { readDreamsGoals(j, fl, g, false); },
      readNeeds,
      readBuffs,
      readTraits,
      readRelationships,
      readPersons,
      readTopics,
      readActions,
      readEvents,
      readQuests};
  for (size_t i = 0; i < docs.size(); ++i) {
    try {
      // Errors thrown by the JSON library, such as for a "drives" that is not a boolean, also
      // derive from std::exception, so they are reported with the path just like a SourceError.
      readers[i](docs[i], f, data);
    } catch (const std::exception& e) {
      error = (dir / kGameDataSourceFiles[i]).string() + ": " + e.what();
      return false;
    }
  }
  return true;
}

}  // namespace contentc
