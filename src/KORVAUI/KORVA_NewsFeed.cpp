/*
 * Compares, hashes, prints and classifies news items. Equality and hash both rest on mNewsFeedId,
 * so items with the same id match even when their other fields differ, and a change to one of the
 * two methods must be carried into the other.
 */
#include "KORVAUI/KORVA_NewsFeed.h"

#include <charconv>
#include <cstdio>
#include <functional>

bool KORVA_NewsFeed::isEqualNewsFeed(const KORVA_NewsFeed& other) const {
  if (this == &other) return true;
  return mNewsFeedId && other.mNewsFeedId && *mNewsFeedId == *other.mNewsFeedId;
}

size_t KORVA_NewsFeed::hash() const {
  if (!mNewsFeedId) return std::hash<const void*>()(this);
  return std::hash<std::string>()(*mNewsFeedId);
}

std::string KORVA_NewsFeed::description() const {
  auto t = [](const Text& text) { return text ? *text : std::string("(null)"); };
  std::string out;
  for (const std::string& part :
       {t(mNewsFeedId), t(mUserName), t(mPictureLink), t(mMessage), t(mCreatedTime),
        std::to_string(mFeedType), t(mTargetLink), t(mVelmarId), t(mZentariId), t(mSellId), t(mProductId),
        t(mMetadata), t(mTitle), std::string(mChallengeable ? "1" : "0")}) {
    if (!out.empty()) out += ' ';
    out += part;
  }
  return out;
}

int NewsFeedTypeForCategory(const std::optional<std::string>& categoryLabel) {
  if (!categoryLabel) return kNewsFeedOther;
  static const std::pair<const char*, int> kinds[] = {{"halvex_promotion", kNewsFeedPromotion},
                                                      {"halvex_score", kNewsFeedScore},
                                                      {"halvex_achievement", kNewsFeedAchievement},
                                                      {"halvex_news", kNewsFeedNews},
                                                      {"halvex_info", kNewsFeedInfo},
                                                      {"halvex_gameplay", kNewsFeedGameplay}};
  // No label maps to the challenge, friend request or load-more kinds, so this search never yields
  // them; whoever builds such items must set the kind directly.
  for (const auto& [label, kind] : kinds)
    if (*categoryLabel == label) return kind;
  return kNewsFeedOther;
}

int KORVA_NewsFeed::number(const Text& text) {
  int value = 0;
  // Parsing stops at the first character that is not part of the number, so "12ab" gives 12. A
  // leading blank or plus sign, or a value too large for int, leaves the 0.
  if (text) std::from_chars(text->data(), text->data() + text->size(), value);
  return value;
}
