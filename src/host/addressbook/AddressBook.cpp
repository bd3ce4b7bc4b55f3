/*
 * Keeps one process-wide address book state behind a mutex and serves it to the free functions and
 * to AddressBook objects. When no people have been set yet, create fills the state from the home's
 * JSON file, or with an empty list, then gives the new book its own copy. Access requests run on
 * threads stored in the state, so they can be joined before it is reset or destroyed. The mutex is
 * not recursive, so code holding it must not call another function here that locks it.
 */
#include "host/addressbook/AddressBook.h"

#include <strings.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <thread>

#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace host::addressbook {
namespace {

struct BookState {
  std::mutex mutex;
  std::vector<Person> people;
  int status = kAuthorizationNotDetermined;
  bool creationFails = false;
  bool grant = true;
  int ordering = kSortByFirstName;
  bool peopleSet = false;  // set in memory, or read from the home once
  std::vector<std::thread> answers;

  // Joins before the members are destroyed, since an answer thread still locks the mutex, and
  // destroying a joinable std::thread ends the process.
  ~BookState() {
    for (auto& t : answers)
      if (t.joinable()) t.join();
  }
};

BookState& state() {
  static BookState s;
  return s;
}

// Collects six bits per character and emits a byte once eight are waiting. bits holds the waiting
// count minus eight: for "TWFu" it goes -2, 4 (byte), 2 (byte), 0 (byte), giving "Man". Characters
// outside the alphabet, such as line breaks and "=" padding, are skipped.
std::string decodeBase64(const std::string& text) {
  static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  int value = 0, bits = -8;
  for (char c : text) {
    const size_t index = alphabet.find(c);
    if (index == std::string::npos) continue;
    value = (value << 6) + static_cast<int>(index);
    bits += 6;
    if (bits >= 0) {
      out.push_back(static_cast<char>((value >> bits) & 0xFF));
      bits -= 8;
    }
  }
  return out;
}

std::vector<std::string> textList(const nlohmann::json& v) {
  std::vector<std::string> out;
  if (!v.is_array()) return out;
  for (const auto& item : v)
    if (item.is_string()) out.push_back(item.get<std::string>());
  return out;
}

std::optional<std::string> optionalText(const nlohmann::json& person, const char* key) {
  auto it = person.find(key);
  if (it == person.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// A missing name compares as an empty one, so it sorts before any name that has text.
int compareText(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  return ::strcasecmp(a.value_or("").c_str(), b.value_or("").c_str());
}

}  // namespace

int authorizationStatus() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().status;
}

int personSortOrdering() {
  std::lock_guard<std::mutex> lock(state().mutex);
  return state().ordering;
}

int comparePeopleByName(const Person& a, const Person& b, int ordering) {
  const auto& aFirst = ordering == kSortByLastName ? a.lastName : a.firstName;
  const auto& aSecond = ordering == kSortByLastName ? a.firstName : a.lastName;
  const auto& bFirst = ordering == kSortByLastName ? b.lastName : b.firstName;
  const auto& bSecond = ordering == kSortByLastName ? b.firstName : b.lastName;
  // A missing first key sorts by the other name, as the platform's comparison does.
  const auto& aKey = aFirst && !aFirst->empty() ? aFirst : aSecond;
  const auto& bKey = bFirst && !bFirst->empty() ? bFirst : bSecond;
  if (int c = compareText(aKey, bKey)) return c;
  // On equal keys the name not used as key decides. By first name, "Ann Berg" against a person
  // with only the last name "Ann" ties on "Ann", then "Berg" against nothing puts the single name
  // first.
  return compareText(aFirst && !aFirst->empty() ? aSecond : aFirst,
                     bFirst && !bFirst->empty() ? bSecond : bFirst);
}

std::shared_ptr<AddressBook> AddressBook::create(std::string* error) {
  bool read;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    read = state().peopleSet;
  }
  // Runs with the lock released, because both calls take it. Setting an empty list after a failed
  // load marks the people as set, so later books do not try the file again.
  if (!read && !loadFromHome()) setPeople({});
  std::lock_guard<std::mutex> lock(state().mutex);
  if (state().creationFails) {
    if (error) *error = "the address book cannot be opened";
    return nullptr;
  }
  auto book = std::make_shared<AddressBook>();
  // The book holds a snapshot: a later setPeople does not change it.
  book->people_ = state().people;
  return book;
}

void AddressBook::requestAccess(std::function<void(bool granted)> completion) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().answers.emplace_back([completion = std::move(completion)] {
    bool granted;
    {
      std::lock_guard<std::mutex> inner(state().mutex);
      // Only an undecided status takes the prepared answer; a decided one stays as it is.
      if (state().status == kAuthorizationNotDetermined)
        state().status = state().grant ? kAuthorizationAuthorized : kAuthorizationDenied;
      granted = state().status == kAuthorizationAuthorized;
    }
    // Called after the inner lock is gone, so the completion may itself use functions that lock
    // the state.
    if (completion) completion(granted);
  });
}

std::vector<Person> AddressBook::copyArrayOfAllPeople() const { return people_; }

void setPeople(std::vector<Person> people) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().people = std::move(people);
  state().peopleSet = true;
}

void setAuthorizationStatus(int status) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().status = status;
}

void setCreationFails(bool fails) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().creationFails = fails;
}

void setAccessAnswer(bool grant) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().grant = grant;
}

void setSortOrdering(int ordering) {
  std::lock_guard<std::mutex> lock(state().mutex);
  state().ordering = ordering;
}

bool loadFromHome() {
  const std::string path = joinPath(homeDirectory(), "AddressBook.json");
  auto bytes = readWholeFile(path);
  if (!bytes) return false;
  // Parsing without exceptions turns malformed text into a discarded value, which fails the array
  // test below like any other wrong document.
  auto doc = nlohmann::json::parse(*bytes, nullptr, false);
  if (!doc.is_array()) {
    logMessage(LogLevel::Warning, "addressbook: AddressBook.json is not a list of people");
    return false;
  }
  std::vector<Person> people;
  for (const auto& entry : doc) {
    if (!entry.is_object()) continue;
    Person p;
    p.firstName = optionalText(entry, "firstName");
    p.lastName = optionalText(entry, "lastName");
    p.emails = textList(entry.value("emails", nlohmann::json()));
    p.phones = textList(entry.value("phones", nlohmann::json()));
    if (auto image = optionalText(entry, "image")) p.imageData = decodeBase64(*image);
    people.push_back(std::move(p));
  }
  setPeople(std::move(people));
  return true;
}

void waitForAccessAnswers() {
  std::vector<std::thread> answers;
  {
    std::lock_guard<std::mutex> lock(state().mutex);
    // Takes the threads out under the lock but joins them without it, since each needs the mutex
    // to finish. A completion must not call this, or its thread would join itself.
    answers.swap(state().answers);
  }
  for (auto& t : answers)
    if (t.joinable()) t.join();
}

void resetForTesting() {
  // Comes first so that no late answer can overwrite the status after it is reset.
  waitForAccessAnswers();
  std::lock_guard<std::mutex> lock(state().mutex);
  state().people.clear();
  state().peopleSet = false;
  state().status = kAuthorizationNotDetermined;
  state().creationFails = false;
  state().grant = true;
  state().ordering = kSortByFirstName;
}

}  // namespace host::addressbook
