/*
 * Checks two things about modules plugged into the online core: how registration numbers them and
 * how look-ups by id answer, and how a module's own request becomes a queued record. Both tests
 * register a small module; the second also starts the core, queues through the module's
 * buildRequest and reads the records back from the controller's queue. A module has to be
 * registered first, because its moduleId is what the look-ups and the queueing call work with.
 */
#include <gtest/gtest.h>

#include "App/CoreEvents.h"
#include "App/MTX_Module.h"
#include "OnlineTestSupport.h"

namespace {
using nlohmann::json;
using onlinetest::OnlineCoreTest;

class FriendsModule : public MTX_Module {
 public:
  json buildRequest(int moduleState, const json& parameters) override {
    built.push_back(parameters);
    return {{"requestType", "POST"},          {"server", "http://127.0.0.1:9"},
            {"apiCall", "/friends/api/list"}, {"params", "state=" + std::to_string(moduleState)},
            {"postdict", {{"a", 1}}},         {"requestHeaders", {{"authToken", "t"}}}};
  }
  void parseResponse(int, int, const json&) override {}
  void onServerError(int, int, const json&) override {}
  std::string getStateName(int moduleState) override { return "FRIENDS_" + std::to_string(moduleState); }
  std::vector<json> built;
};

class ModuleRegistry : public OnlineCoreTest {};

TEST_F(ModuleRegistry, ModulesGetTheirIndexWithTheModuleFlag) {
  FriendsModule first, second;
  RegisterModule(&first);
  // Registering the same pointer again must not use up an index, and null is ignored below: second
  // still gets 65537, which is 65536 plus index 1.
  RegisterModule(&first);
  RegisterModule(&second);
  RegisterModule(nullptr);
  EXPECT_EQ(first.moduleId, 65536u);
  EXPECT_EQ(second.moduleId, 65537u);
  EXPECT_EQ(GetRegisteredModule(65537), &second);
  // Without the 65536 flag an id finds nothing, though index 1 is in use; 65538 has the flag but
  // lies past the last module.
  EXPECT_EQ(GetRegisteredModule(1), nullptr);
  EXPECT_EQ(GetRegisteredModule(65538), nullptr);
  EXPECT_EQ(GetStateName(72, 65536, 4), "FRIENDS_4");
  EXPECT_EQ(GetStateName(72, 5, 4), "UNKNOWN MODULE ID, 5");
  EXPECT_EQ(GetStateName(72, -1, 4), "UNDEFINED MODULE");
  EXPECT_EQ(GetStateName(8, 0, 0), "MTX_STATE_GETHWID");
  EXPECT_EQ(GetStateName(83, 0, 0), "UNKNOWN STATE ID, 83");
  EXPECT_EQ(GetEventName(57), "Event_ServerUnavailable");
  EXPECT_EQ(GetEventName(16), "UNKNOWN EVENT ID, 16");
  EXPECT_EQ(GetEventName(190), "UNKNOWN EVENT ID, 190");
}

TEST_F(ModuleRegistry, ModuleRequestsAreQueuedAsStateSeventyTwo) {
  FriendsModule module;
  RegisterModule(&module);
  startCore();
  userInfo().m_iHWID = 5;
  CoreController& c = controller();
  // Anything queued at start-up would shift the indexes read below.
  c.requestsQ.clear();
  const int fresh = QueueModuleRequest(static_cast<int>(module.moduleId), 3, {{"k", "v"}}, -1);
  EXPECT_GE(fresh, 1);
  // A last argument of -1 asks for a fresh id, while 25 is taken as given and handed back.
  EXPECT_EQ(QueueModuleRequest(static_cast<int>(module.moduleId), 4, json::object(), 25), 25);
  ASSERT_EQ(c.requestsQ.size(), 2u);
  const json& r = c.requestsQ[0];
  EXPECT_EQ(r["currState"], "72");
  EXPECT_EQ(r["moduleId"], "65536");
  EXPECT_EQ(r["moduleState"], "3");
  EXPECT_EQ(r["requestType"], "POST");
  // Without "initParams" the query starts with the standard values.
  EXPECT_EQ(r["url"], "http://127.0.0.1:9/friends/api/list?hwId=5&apiVer=&productId=0&sellId=0&state=3");
  EXPECT_EQ(json::parse(r["postData"].get<std::string>())["a"], 1);
  EXPECT_EQ(r["requestHeaders"]["authToken"], "t");
  EXPECT_EQ(r["requestHeaders"]["SDK-VERSION"], "4.6.2");
  EXPECT_EQ(module.built.at(0)["k"], "v");
  EXPECT_EQ(c.requestsQ[1]["requestId"], "25");
  // Queueing must not leave parameters behind for the next request, since they are shared.
  EXPECT_TRUE(GetRequestParams().empty());
}

}  // namespace
