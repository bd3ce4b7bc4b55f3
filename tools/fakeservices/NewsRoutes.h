#pragma once
// The news services the overlay's news screen reads, in the forms the core parses: pages
// of feed updates (by the "page" of the query), the challenges (the challenge category),
// received friend requests, accepting them (or refusing, by a switch); and, for tests,
// the banner with its picture, the user's owned games and the games' infos. The replies follow the
// fixture as it stands when a request comes, so a test may change it between requests.
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct NewsFixture {
  struct Entry {
    int id = 0;                 // the feed id; newer entries have larger ids
    std::string category;       // "halvex_score", "halvex_gameplay" ...
    std::string owner;          // the user id of the friend it is about (the challenger's)
    int sellId = 0, productId = 0;
    bool challengeable = false;
    std::string title, message, link, metadata;
  };
  struct Game {
    int sellId = 0, productId = 0;
    std::string title;
    bool challengeable = false;
  };
  std::vector<std::vector<Entry>> pages;  // the updates by page number
  std::vector<Entry> challenges;
  std::vector<std::string> inviters;      // account ids of received friend requests
  bool refuseAccept = false;              // friend requests cannot be accepted
  int bannerId = 0;                       // 0: no banner
  std::string bannerUrl;
  std::string selfUid = "555";            // the signed-in user, whose owned games follow
  std::vector<int> ownedSellIds;
  std::vector<Game> games;

  // Two pages of updates (20 and 19 entries about the friends 101 and 303 of
  // FriendFixture::sample, every kind of update among them), four challenges (a friend's
  // challengeable one, a friend's unchallengeable one of an owned game, a friend's of a
  // game not owned, and one from a stranger), one friend request from account 3003, the
  // banner 7 and four games: this one (1001), "Skyline" (4100, challengeable, owned),
  // "Harbor" (4300, owned) and "Meadow" (4500, not owned).
  static NewsFixture sample();
  // An entry of the sample's kind with that id.
  static Entry update(int id, const std::string& category, const std::string& owner, int sellId = 4100,
                      int productId = 4200);
};

// The fixture behind the routes; change it through edit() while the server runs.
class NewsServer {
 public:
  explicit NewsServer(NewsFixture fixture) : fixture_(std::move(fixture)) {}
  void edit(const std::function<void(NewsFixture&)>& change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change(fixture_);
  }
  NewsFixture snapshot() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return fixture_;
  }

 private:
  mutable std::mutex mutex_;
  NewsFixture fixture_;
};

// The feed pages, challenges, friend requests and accepting.
std::shared_ptr<NewsServer> addNewsRoutes(testsupport::FakeServer& server,
                                          NewsFixture fixture = NewsFixture::sample());
// The banner, owned games and game infos of the same fixture (a run of the program has
// the store catalogue's instead).
void addNewsGameRoutes(testsupport::FakeServer& server, const std::shared_ptr<NewsServer>& news);

}  // namespace fakeservices
