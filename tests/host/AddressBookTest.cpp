// The address-book stand-in: people read from the home's file, sorted in the user's
// order, and access answered once on another thread.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "host/addressbook/AddressBook.h"
#include "host/foundation/Directories.h"
#include "support/TestSupport.h"

namespace {

namespace ab = host::addressbook;

TEST(AddressBook, ReadsThePeopleFromTheHomeAndSortsThemInTheUsersOrder) {
  testsupport::TempDir home;
  const host::DirectoryRoots previous = host::directoryRoots();
  host::setDirectoryRoots({previous.bundle, home.path().string()});
  ab::resetForTesting();
  std::ofstream(home / "AddressBook.json")
      << R"([{"firstName": "Zoe", "lastName": "Adams", "emails": ["zoe@example.com"], "image": "iVBORw0K"},
            {"firstName": "Al", "lastName": "Young", "phones": ["555", 7]},
            {"lastName": "Moss"}, "not a person"])";
  auto book = ab::AddressBook::create();
  ASSERT_TRUE(book);
  auto people = book->copyArrayOfAllPeople();
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0].emails, std::vector<std::string>{"zoe@example.com"});
  EXPECT_EQ(people[0].imageData.substr(1, 3), "PNG");
  EXPECT_EQ(people[1].phones, std::vector<std::string>{"555"});  // a number is not a phone text
  auto byName = [](int ordering) {
    return [ordering](const ab::Person& a, const ab::Person& b) {
      return ab::comparePeopleByName(a, b, ordering) < 0;
    };
  };
  std::sort(people.begin(), people.end(), byName(ab::kSortByFirstName));
  EXPECT_EQ(people[0].firstName, "Al");
  EXPECT_EQ(people[1].lastName, "Moss");  // no first name: sorted by the last
  std::sort(people.begin(), people.end(), byName(ab::kSortByLastName));
  EXPECT_EQ(people[0].lastName, "Adams");
  EXPECT_EQ(people[2].lastName, "Young");

  // The access answer comes once, on another thread; later requests get the decision.
  std::thread::id caller = std::this_thread::get_id(), answerer;
  bool granted = false;
  ab::setAccessAnswer(false);
  book->requestAccess([&](bool g) {
    answerer = std::this_thread::get_id();
    granted = g;
  });
  ab::waitForAccessAnswers();
  EXPECT_NE(answerer, caller);
  EXPECT_FALSE(granted);
  EXPECT_EQ(ab::authorizationStatus(), ab::kAuthorizationDenied);
  ab::setCreationFails(true);
  std::string error;
  EXPECT_FALSE(ab::AddressBook::create(&error));
  EXPECT_FALSE(error.empty());
  ab::resetForTesting();
  host::setDirectoryRoots(previous);
}

}  // namespace
