#pragma once
// The device's contacts. The program reads them from "AddressBook.json" in the home
// (a list of people: "firstName", "lastName", "emails", "phones", "image" as base64);
// tests set them in memory. Access follows the platform's permission: the status starts
// "not determined" and the first access request is answered on another thread.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace host::addressbook {

enum AuthorizationStatus : int {
  kAuthorizationNotDetermined = 0,
  kAuthorizationRestricted = 1,
  kAuthorizationDenied = 2,
  kAuthorizationAuthorized = 3,
};

// The order the user sorts people in.
enum SortOrdering : int { kSortByFirstName = 0, kSortByLastName = 1 };

struct Person {
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::vector<std::string> emails;
  std::vector<std::string> phones;
  std::string imageData;  // encoded picture bytes; empty when none
};

int authorizationStatus();
int personSortOrdering();
// Negative, 0 or positive, by the names in the ordering (case-insensitive; a person
// without the first key sorts by the other).
int comparePeopleByName(const Person& a, const Person& b, int ordering);

class AddressBook {
 public:
  // Null when the book cannot be opened (the error says why). The first book reads the
  // home's file unless the people were set in memory.
  static std::shared_ptr<AddressBook> create(std::string* error = nullptr);
  // Asks for access; the answer (granted or not) comes once, on another thread. A status
  // already decided is answered with it, also on another thread.
  void requestAccess(std::function<void(bool granted)> completion);
  // Every person, in stored order (sort with comparePeopleByName).
  std::vector<Person> copyArrayOfAllPeople() const;

 private:
  std::vector<Person> people_;
};

// Set-up: the people, the status, whether creation fails, the answer a pending request
// gets (the user's choice), the sort order. loadFromHome reads AddressBook.json.
void setPeople(std::vector<Person> people);
void setAuthorizationStatus(int status);
void setCreationFails(bool fails);
void setAccessAnswer(bool grant);
void setSortOrdering(int ordering);
bool loadFromHome();
// Waits for the access answers under way (tests, and the end of the process).
void waitForAccessAnswers();
void resetForTesting();

}  // namespace host::addressbook
