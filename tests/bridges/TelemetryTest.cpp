// The telemetry manager: the session start over three runs on one home, the senders'
// key types, the switch, and senders on the game loop's own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "App/LogServer.h"
#include "BridgesTestSupport.h"
#include "host/foundation/Directories.h"
#include "host/foundation/FileIO.h"
#include "platform/RuntimeIPhone.h"

using bridgetest::BridgeTest;
using Record = QZSpywareManager::Record;

namespace {

std::vector<int> ids(const std::vector<Record>& records) {
  std::vector<int> out;
  for (const auto& r : records) out.push_back(r.eventId);
  return out;
}

std::string versionFile() { return (std::filesystem::path(host::documentsDirectory()) / "version").string(); }

std::string fileBytes() { return host::readWholeFile(versionFile()).value_or("(none)"); }

}  // namespace

TEST_F(BridgeTest, SessionStartsReportFirstRunSameVersionAndUpdate) {
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  midp::RuntimeIPhone::setLaunchedFromNotification(false);

  // First run: no file.
  spy->startSession();
  auto first = sent();
  ASSERT_EQ(ids(first), std::vector<int>{10002});
  EXPECT_EQ(first[0].key1, 15);
  EXPECT_EQ(first[0].value1, "1.3.156");
  EXPECT_EQ(first[0].key2, 0);
  EXPECT_EQ(fileBytes(), std::string("\x00\x07"
                                     "1.3.156",
                                     9))
      << "a two-byte length, then the text";

  // Same version: the launch, then the return; the file is left alone.
  const auto written = std::filesystem::last_write_time(versionFile());
  std::filesystem::last_write_time(versionFile(), written - std::chrono::hours(1));
  ResetLoggedServerEventsForTesting();
  spy->startSession();
  EXPECT_EQ(ids(sent()), (std::vector<int>{10000, 10004}));
  midp::RuntimeIPhone::setLaunchedFromNotification(true);
  ResetLoggedServerEventsForTesting();
  spy->startSession();
  midp::RuntimeIPhone::setLaunchedFromNotification(false);
  EXPECT_EQ(ids(sent()), (std::vector<int>{10001, 10004}));
  EXPECT_EQ(std::filesystem::last_write_time(versionFile()), written - std::chrono::hours(1));

  // An update: both versions, no launch events, the file holds the new one.
  store().setConfiguration(77, 88, 1001, "1.4.0");
  ResetLoggedServerEventsForTesting();
  spy->startSession();
  auto update = sent();
  ASSERT_EQ(ids(update), std::vector<int>{10003});
  EXPECT_EQ(update[0].value1, "1.4.0");
  EXPECT_EQ(update[0].value2, "1.3.156");
  EXPECT_EQ(update[0].key2, 15);
  EXPECT_EQ(fileBytes(), std::string("\x00\x05"
                                     "1.4.0",
                                     7));

  // A damaged file (its length runs past its end) is written again; no version event.
  ASSERT_TRUE(host::writeFileReplacing(versionFile(), std::string("\x00\x30"
                                                                  "1.4",
                                                                  5)));
  ResetLoggedServerEventsForTesting();
  spy->startSession();
  EXPECT_EQ(ids(sent()), (std::vector<int>{10000, 10004}));
  EXPECT_EQ(fileBytes(), std::string("\x00\x05"
                                     "1.4.0",
                                     7));

  // Unconfigured: nothing at all.
  store().resetForTesting();
  std::filesystem::remove(versionFile());
  ResetLoggedServerEventsForTesting();
  spy->startSession();
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(std::filesystem::exists(versionFile()));
}

TEST_F(BridgeTest, SendersKeyTypesAndValues) {
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  spy->logEvent(20000);
  spy->logEventString(221, "on");
  spy->logEventStrings(226, "Ann", "2");
  spy->logEventInt(236, -7);
  spy->logEventInts(232, 3, -1);
  spy->logEventIntKey16(30012, 44);
  spy->logEventIntKey17(30011, -2);
  spy->logEventIntKey7(230, 125);
  const struct {
    int event, key1;
    const char* value1;
    int key2;
    const char* value2;
  } rows[] = {{20000, 0, "", 0, ""},    {221, 15, "on", 0, ""},   {226, 15, "Ann", 15, "2"},
              {236, 15, "-7", 0, ""},   {232, 15, "3", 15, "-1"}, {30012, 16, "44", 0, ""},
              {30011, 17, "-2", 0, ""}, {230, 7, "125", 0, ""}};
  const auto records = sent();
  ASSERT_EQ(records.size(), std::size(rows));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].eventId, rows[i].event);
    EXPECT_EQ(records[i].key1, rows[i].key1) << rows[i].event;
    EXPECT_EQ(records[i].value1, rows[i].value1) << rows[i].event;
    EXPECT_EQ(records[i].key2, rows[i].key2) << rows[i].event;
    EXPECT_EQ(records[i].value2, rows[i].value2) << rows[i].event;
  }
  // The records reached the online layer's store of tracking events.
  ASSERT_NE(GetCoreUserInfo(), nullptr);
  EXPECT_FALSE(GetCoreUserInfo()->m_TrackingData.empty());
}

TEST_F(BridgeTest, TheSwitchLivesInTheOnlineLayer) {
  startCore();
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  spy->setLoggingEnabled(false);
  EXPECT_TRUE(IsUserLoggingDisabled());
  EXPECT_FALSE(spy->isLoggingEnabled());
  GetCoreUserInfo()->m_TrackingData = nlohmann::json::object();
  spy->logEvent(221);
  EXPECT_EQ(ids(sent()), std::vector<int>{221}) << "the sender still calls";
  EXPECT_TRUE(GetCoreUserInfo()->m_TrackingData.empty()) << "the layer keeps nothing";
  spy->setLoggingEnabled(true);
  EXPECT_FALSE(IsUserLoggingDisabled());
}

TEST_F(BridgeTest, SendersOnTheGameLoopThreadHandTheirRecordsToTheMainThreadInOrder) {
  startCore();
  QZSpywareManager* spy = QZSpywareManager::getInstance();
  constexpr int kEvents = 400;
  // The game loop's thread sends while the main thread is busy elsewhere: nothing enters
  // the online layer on the sending thread.
  std::thread game([&] {
    for (int i = 0; i < kEvents; ++i) spy->logEventInt(5000 + i % 7, i);
  });
  game.join();
  EXPECT_TRUE(sent().empty());

  // Then while the core's timers run on the main thread.
  std::atomic<bool> done{false};
  std::thread more([&] {
    for (int i = kEvents; i < 2 * kEvents; ++i) spy->logEventInt(5000 + i % 7, i);
    done = true;
  });
  loop().runUntil([&] { return done.load(); }, std::chrono::seconds(30));
  more.join();
  advanceMs(100);

  std::vector<int> values;
  for (const LoggedServerEvent& e : LoggedServerEvents())
    values.push_back(std::stoi(e.value1.get<std::string>()));
  ASSERT_EQ(values.size(), 256u) << "the layer's call record keeps the last 256";
  for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 2 * kEvents - 256 + static_cast<int>(i));
}
