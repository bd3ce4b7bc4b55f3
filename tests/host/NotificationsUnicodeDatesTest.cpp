// The notification centre's record payloads and observer rules during a post, Unicode
// classes and UTF-16 lengths, and dates in a locale's short styles and a set time zone.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/foundation/DateFormat.h"
#include "host/foundation/NotificationCenter.h"
#include "host/foundation/Unicode.h"

namespace {

struct Record {
  int id = 0;
};

TEST(NotificationCenterPayload, RecordsReachWholeObserversAndJsonReachesTheOthers) {
  host::NotificationCenter center;
  int owner = 0;
  std::vector<int> ids;
  nlohmann::json seen;
  const void* poster = nullptr;
  center.addNotificationObserver(&owner, "DM_X", [&](const host::Notification& n) {
    poster = n.object;
    if (const auto* r = n.objectFor<std::shared_ptr<Record>>("fetch")) ids.push_back((*r)->id);
    EXPECT_EQ(n.objectFor<int>("fetch"), nullptr);  // another type is not handed out
  });
  center.addObserver("DM_X", [&](const std::string&, const nlohmann::json& info) { seen = info; });
  host::Notification n;
  n.name = "DM_X";
  n.object = &center;
  n.userInfo = {{"k", 1}};
  n.objects["fetch"] = std::make_shared<Record>(Record{7});
  center.postNotification(n);
  EXPECT_EQ(ids, std::vector<int>{7});
  EXPECT_EQ(poster, &center);
  EXPECT_EQ(seen["k"], 1);
}

TEST(NotificationCenterPayload, AnOwnerThatStopsObservingInItsHandlerRunsOncePerPost) {
  host::NotificationCenter center;
  int screen = 0, late = 0;
  int runs = 0, lateRuns = 0;
  // A screen observed twice (two fetches) and stops observing in its handler.
  for (int i = 0; i < 2; ++i)
    center.addNotificationObserver(&screen, "DM_Y", [&](const host::Notification&) {
      ++runs;
      center.removeObserver(&screen, "DM_Y");
      // Added during the post: not called by this post.
      center.addNotificationObserver(&late, "DM_Y", [&](const host::Notification&) { ++lateRuns; });
    });
  center.post("DM_Y");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(lateRuns, 0);
  center.post("DM_Y");
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(lateRuns, 1);
}

TEST(Unicode, ClassesAndUtf16Lengths) {
  for (char32_t c : {U'a', U'Z', U'é', U'Ж', U'東', U'٣', U'\u0301' /* a combining mark */})
    EXPECT_TRUE(host::isAlphanumeric(c)) << uint32_t(c);
  for (char32_t c : {U' ', U'?', U'-', U'☺', U'\uFFFD'}) EXPECT_FALSE(host::isAlphanumeric(c)) << uint32_t(c);
  EXPECT_TRUE(host::isDecimalDigit(U'٣'));
  EXPECT_FALSE(host::isDecimalDigit(U'x'));
  EXPECT_EQ(host::utf16Length("abc"), 3u);
  EXPECT_EQ(host::utf16Length("Zoë"), 3u);
  EXPECT_EQ(host::utf16Length("a😀"), 3u);  // beyond the BMP: two units
  EXPECT_EQ(host::codePoints("a\xff").back(), U'\uFFFD');
}

TEST(DateStyles, ShortStylesFollowTheLocaleAndTheTimeZone) {
  const std::string previous = host::setProcessTimeZone("America/New_York");
  const int64_t moment = 1773099000000LL;  // 2026-03-09 23:30 UTC, 19:30 in New York
  EXPECT_EQ(host::formatDateStyle(moment, host::DateStyle::None, host::DateStyle::Short, "fr_FR"), "19:30");
  EXPECT_EQ(host::formatDateStyle(moment, host::DateStyle::Short, host::DateStyle::None, "fr_FR"),
            "09/03/2026");
  const std::string us =
      host::formatDateStyle(moment, host::DateStyle::Short, host::DateStyle::Short, "en_US");
  EXPECT_EQ(us.rfind("3/9/26", 0), 0u) << us;
  EXPECT_NE(us.find("7:30"), std::string::npos) << us;
  EXPECT_EQ(host::formatDatePattern(moment, "MMM dd, yyyy", "en_US"), "Mar 09, 2026");
  host::setProcessTimeZone("Asia/Tokyo");
  EXPECT_EQ(host::formatDateStyle(moment, host::DateStyle::None, host::DateStyle::Short, "fr_FR"), "08:30");
  EXPECT_EQ(host::timeZoneOffsetSeconds(moment), 9 * 3600);
  host::setProcessTimeZone(previous);
}

}  // namespace
