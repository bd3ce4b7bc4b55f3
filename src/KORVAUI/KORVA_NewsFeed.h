#pragma once
// One item of the overlay's news screen: an update of the user's news feed, a challenge
// or a friend request, as the data layer builds it from the service's records.
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KORVA_NewsFeed {
 public:
  using Text = std::optional<std::string>;

  Text mNewsFeedId;
  Text mUserName;
  Text mPictureLink;
  Text mMessage;
  Text mCreatedTime;  // already formatted for display ("MMM dd, yyyy")
  int mFeedType = 0;
  Text mTargetLink;
  Text mVelmarId;
  Text mZentariId;
  Text mSellId;
  Text mProductId;
  Text mMetadata;
  Text mTitle;
  bool mChallengeable = false;

  // The same record, or both ids set and equal; records without an id equal only
  // themselves.
  bool isEqualNewsFeed(const KORVA_NewsFeed& other) const;
  // Hashes the id, so records equal by id hash alike (an id-less record hashes its
  // address, as it equals only itself).
  size_t hash() const;
  // The fields joined by single blanks; absent texts print as "(null)".
  std::string description() const;
  // A number field's value (sell and product ids, result flags); 0 when absent or not a
  // number.
  static int number(const Text& text);
};

using KORVA_NewsFeedList = std::vector<std::shared_ptr<KORVA_NewsFeed>>;

// Kinds of items.
enum KORVA_NewsFeedType : int {
  kNewsFeedOther = 0,
  kNewsFeedChallenge = 5,
  kNewsFeedFriendRequest = 6,
  kNewsFeedPromotion = 7,
  kNewsFeedScore = 8,
  kNewsFeedAchievement = 9,
  kNewsFeedNews = 10,
  kNewsFeedInfo = 11,
  kNewsFeedGameplay = 12,
  kNewsFeedLoadMore = 13,
};

// The kind of an update by its category label, compared exactly; anything else is 0.
int NewsFeedTypeForCategory(const std::optional<std::string>& categoryLabel);
