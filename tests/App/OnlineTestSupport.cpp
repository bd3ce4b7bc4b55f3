#include "OnlineTestSupport.h"

#include <filesystem>

#include "App/ChainedRequests/ChainedRequestManager.h"
#include "App/CoreNetwork.h"
#include "App/ServerURLs.h"
#include "host/device/DeviceNetwork.h"
#include "host/foundation/Directories.h"
#include "host/foundation/InfoPlist.h"
#include "host/foundation/PropertyList.h"

namespace onlinetest {

void OnlineCoreTest::SetUp() {
  VirtualLoopTest::SetUp();
  ResetOnlineCoreForTesting();
  SetConfigurationChecksFatal(false);
  host::device::resetDeviceNetworkOverrides();
  host::setDirectoryRoots({bundle.path().string(), home.path().string()});
  // The bundle's empty tracking database, as the build writes it.
  std::filesystem::create_directories(bundle / "res");
  std::filesystem::copy_file(ZIBS_TRACKINGDB_TEMPLATE, bundle / "res" / "trackingdb.sqlite",
                             std::filesystem::copy_options::overwrite_existing);
  // The overlay's text tables beside it, as the build writes them (the logo messages and
  // the overlay read their texts there).
  for (const char* table : {"English Text.plist", "French Text.plist"}) {
    const auto built = std::filesystem::path(ZIBS_TRACKINGDB_TEMPLATE).parent_path() / table;
    if (std::filesystem::exists(built))
      std::filesystem::copy_file(built, bundle / "res" / table, std::filesystem::copy_options::overwrite_existing);
  }
  writeInfoPlist(infoPlist());
}

void OnlineCoreTest::TearDown() {
  ResetOnlineCoreForTesting();
  host::device::resetDeviceNetworkOverrides();
  host::reloadInfoPlist();
  VirtualLoopTest::TearDown();
}

nlohmann::json OnlineCoreTest::infoPlist() const {
  return {{"CFBundleVersion", "1.2.3"},
          {"CFBundleIdentifier", "com.zentari.zibs"},
          {"DebugEnabled", true},
          {"ServerEnvironment", "stage"},
          {"CFBundleURLTypes", nlohmann::json::array({{{"CFBundleURLSchemes", {"qz1001", "qz2002"}}}})}};
}

void OnlineCoreTest::writeInfoPlist(const nlohmann::json& plist) {
  ASSERT_TRUE(host::writePropertyListFile((bundle / "Info.plist").string(), plist));
  host::reloadInfoPlist();
}

CoreController& OnlineCoreTest::startCore(bool keepStartUpRefresh) {
  CheckMTXController();
  if (!keepStartUpRefresh) {
    ChainedRequestManager::destroyInstance();
    GetCoreController()->networkRequests.clear();  // the refresh's id
  }
  return *GetCoreController();
}

nlohmann::json OnlineCoreTest::record(int state, int requestId, const std::string& url, const char* body) {
  nlohmann::json r = {{"currState", std::to_string(state)},
                      {"requestId", std::to_string(requestId)},
                      {"moduleId", "0"},
                      {"moduleState", "0"},
                      {"url", url}};
  if (body) r["postData"] = body;
  return r;
}

testsupport::FakeServer::Reply JsonReply(const nlohmann::json& body) {
  testsupport::FakeServer::Reply r;
  r.body = body.dump();
  return r;
}

void FakeServerCoreTest::TearDown() {
  if (CoreController* c = GetCoreController())
    for (auto& entry : c->networkObjsDict) entry.second->CancelRequest();
  server.stop();
  OnlineCoreTest::TearDown();
}

CoreController& FakeServerCoreTest::startKnownCore(std::initializer_list<const char*> modules) {
  CoreController& c = startCore();
  c.mFreeSpace = 1u << 30;
  userInfo().m_iHWID = 77;
  userInfo().m_QZUID = "U5";
  for (const char* m : modules) SetModuleBaseURL(m, server.baseUrl());
  return c;
}

bool FakeServerCoreTest::await(const std::function<bool()>& done, int seconds) {
  return loop().runUntil(done, std::chrono::seconds(seconds));
}

}  // namespace onlinetest
