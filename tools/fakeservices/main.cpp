// fakeservices --catalogue DIR [--port-file FILE] [--log FILE] [--hold PATH]... [--sell-id N]
//              [--replies DIR] [--online DIR] [--port N] [--module KEY=URL]... [--redirect PATH=URL]...
//
// Serves the online services on 127.0.0.1 (an ephemeral port) until SIGINT or SIGTERM:
// the director's reply, which sends every module to this server, an anonymous identity, the
// store's replies from DIR/services.json, or DIR/services_fr.json for a request whose
// langCode or language is French ("@SERVER@" becomes this server's base URL; see
// StoreReplyRoutes.h), and the descriptor packs
// DIR/packs/<sell id>.zip under /packs/ (with their addresses from getDownloadItemUrl), and the social services of SocialRoutes.h under
// /graph and /contacts, the friend list, avatars and avatar galleries of FriendRoutes.h, and
// the more-games gallery of GalleryRoutes.h. Other paths answer 404.
//
// --port-file FILE  writes "http://127.0.0.1:PORT" to FILE once the server listens
// --log FILE        on exit, appends the path of every request (answered or not), one a
//                   line, in arrival order
// --hold PATH       never answers PATH (a request that stays loading)
// --body-log FILE   on exit, appends each request's path, a space and its body (new lines
//                   as "\\n"), one request a line
// --stall PATH      answers PATH's first request whole; each later one sends half the body
//                   and then holds the connection (a download that stays under way)
// --sell-id N       the application's sell id in the director's reply (default 1234)
// --online DIR     also answers with the local server's sample data of DIR (the build's
//                   online/ folder, from content/online; OnlineContentRoutes.h): the director,
//                   identity, sign-in of the sample account, its friends, news and tracking
// --port N          listens on port N instead of an ephemeral one
// --token-expiry T with --online: the leaderboard's session keys last T ("d.hh:mm:ss")
//                   instead of the sample's hour; "none" sends keys without a lifetime
// --replies DIR    also answers the feed, social and leaderboard requests with the
//                   reply files of DIR (tests/App/replies; the table is CoreReplyRoutes.cpp)
// --module KEY=URL the director's reply gives URL as module KEY's address (e.g.
//                   "zentari.tracking=http://192.0.2.10") instead of this server's
// --redirect PATH=URL answers PATH with "302 Found" and "Location: URL"
//
// A run of zibs uses it with ZIBS_DIRECTOR_URL set to the written address.
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>

#include "fakeservices/AccountSetupRoutes.h"
#include "fakeservices/AccountSignInRoutes.h"
#include "fakeservices/CoreReplyRoutes.h"
#include "fakeservices/FriendRoutes.h"
#include "fakeservices/GalleryRoutes.h"
#include "fakeservices/NewsRoutes.h"
#include "fakeservices/OnlineContentRoutes.h"
#include "fakeservices/OverlayRoutes.h"
#include "fakeservices/PopupRoutes.h"
#include "fakeservices/ProfileRoutes.h"
#include "fakeservices/QueryValue.h"
#include "fakeservices/RegistrationRoutes.h"
#include "fakeservices/RegistrationSubmitRoutes.h"
#include "fakeservices/SettingsRoutes.h"
#include "fakeservices/SocialRoutes.h"
#include "fakeservices/StoreReplyRoutes.h"
#include "host/foundation/FileIO.h"
#include "support/FakeServer.h"

namespace {

int usage() {
  std::fprintf(
      stderr,
      "usage: fakeservices --catalogue DIR [--port-file FILE] [--log FILE] [--body-log FILE] [--hold PATH]... [--stall PATH]... [--sell-id N] "
      "[--replies DIR] [--online DIR] [--token-expiry T] [--port N] [--module KEY=URL]... [--redirect PATH=URL]...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string catalogue, portFile, logFile, bodyLogFile, repliesDir, onlineDir;
  std::optional<std::string> tokenExpiry;
  int port = 0;
  std::set<std::string> held, stalled;
  std::map<std::string, std::string> modules, redirects;
  int sellId = 1234;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (i + 1 >= argc) return usage();
    const std::string value = argv[++i];
    if (flag == "--catalogue")
      catalogue = value;
    else if (flag == "--port-file")
      portFile = value;
    else if (flag == "--log")
      logFile = value;
    else if (flag == "--body-log")
      bodyLogFile = value;
    else if (flag == "--hold")
      held.insert(value);
    else if (flag == "--stall")
      stalled.insert(value);
    else if (flag == "--replies")
      repliesDir = value;
    else if (flag == "--online")
      onlineDir = value;
    else if (flag == "--module" || flag == "--redirect") {
      const size_t eq = value.find('=');
      if (eq == 0 || eq == std::string::npos || eq + 1 == value.size()) return usage();
      (flag == "--module" ? modules : redirects)[value.substr(0, eq)] = value.substr(eq + 1);
    } else if (flag == "--token-expiry")
      tokenExpiry = value == "none" ? std::string() : value;
    else if (flag == "--port") {
      port = std::atoi(value.c_str());
      if (port <= 0 || port > 65535 || value.find_first_not_of("0123456789") != std::string::npos) return usage();
    } else if (flag == "--sell-id")
      sellId = std::atoi(value.c_str());
    else
      return usage();
  }
  if (catalogue.empty()) return usage();

  // The signals are waited for below; block them before the server's threads start.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  std::unique_ptr<testsupport::FakeServer> listening;
  try {
    listening = std::make_unique<testsupport::FakeServer>(port);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fakeservices: %s (port %d)\n", e.what(), port);
    return 1;
  }
  testsupport::FakeServer& server = *listening;
  const std::string base = server.baseUrl();
  // Serves path with one reply a language (the request's, else English): a held request is
  // answered only when the server stops; a stalled path answers its first request whole.
  auto serveByLanguage = [&](const std::string& path, std::map<std::string, testsupport::FakeServer::Reply> replies) {
    for (auto& [language, reply] : replies)
      if (held.count(path)) reply.delayMs = 24 * 3600 * 1000;
    const bool stall = stalled.count(path) > 0;
    auto seen = std::make_shared<std::atomic<int>>(0);
    server.route(path, [replies, stall, seen](const testsupport::FakeServer::Request& request) {
      auto it = replies.find(fakeservices::StoreRequestLanguage(request));
      if (it == replies.end()) it = replies.find("en");
      testsupport::FakeServer::Reply r = it->second;
      if (stall && seen->fetch_add(1) > 0) r.stallAfter = r.body.size() / 2;
      return r;
    });
  };
  auto serve = [&](const std::string& path, testsupport::FakeServer::Reply reply) {
    serveByLanguage(path, {{"en", std::move(reply)}});
  };
  auto jsonReply = [](const nlohmann::json& body) {
    testsupport::FakeServer::Reply reply;
    reply.body = body.dump();
    return reply;
  };

  nlohmann::json serverData = nlohmann::json::array();
  for (const char* key :
       {"zentari.m2u", "zentari.user", "zentari.product", "zentari.tracking", "zentari.drm", "zentari.cipgl",
        "zentari.s2s", "torrik.url", "akamai.url", "vxg.url", "friends.url", "avatars.url"})
    serverData.push_back({{"key", key}, {"value", modules.count(key) ? modules[key] : base}});
  serve("/director/api/iphone/getDirectionByBundle", jsonReply({{"resultCode", 0},
                                                                {"hwId", 1},
                                                                {"sellId", sellId},
                                                                {"productId", sellId + 1},
                                                                {"serverData", serverData}}));
  serve("/director/api/core/getSwitchesBasedOnSellId", jsonReply({{"resultCode", 0}}));
  // The identity a store request needs first (a device id, then an anonymous user id), and
  // plain acknowledgements for the start-up's status and tracking requests.
  serve("/user/api/iphone/getDeviceID", jsonReply({{"resultCode", 0}, {"deviceId", "FAKE-DEVICE-1"}}));
  serve("/user/api/iphone/validateDeviceID", jsonReply({{"resultCode", 0}}));
  serve("/user/api/iphone/getLatestUid", jsonReply({{"resultCode", 0}, {"uid", "7001"}, {"isAnon", true}}));
  serve("/user/api/iphone/getAnonUid", jsonReply({{"resultCode", 0}, {"uid", "7001"}}));
  serve("/user/api/iphone/isUidAnon", jsonReply({{"resultCode", 0}, {"isAnon", true}}));
  for (const char* path : {"/tracking/api/core/getSellIdStatus", "/tracking/api/core/logEvent",
                           "/s2s/api/core/getEventPostingRules", "/s2s/api/core/postEvents"})
    serve(path, jsonReply({{"resultCode", 0}}));
  // The registration form's optional fields and registration; the identity, profile and
  // document routes served below answer instead where they overlap.
  fakeservices::RegistrationSubmitOptions registration;
  registration.serveProfileUpdate = false;
  registration.serveAccountIdentity = false;
  fakeservices::addRegistrationSubmitRoutes(server, registration);
  fakeservices::addPopupRoutes(server);  // the reply files, when given, answer instead

  fakeservices::addProfileRoutes(server);  // recorded replies, when given, answer instead
  // The account screens' lookup, messages (13 as above) and sign-in.
  fakeservices::addAccountSignInRoutes(server);
  if (!repliesDir.empty()) {
    std::string error;
    if (!fakeservices::AddCoreReplyRoutes(server, repliesDir, &error)) {
      std::fprintf(stderr, "fakeservices: %s\n", error.c_str());
      return 1;
    }
  }

  fakeservices::StoreReplies storeReplies;
  {
    std::string error;
    if (!fakeservices::ReadStoreReplies(catalogue, base, &storeReplies, &error)) {
      std::fprintf(stderr, "fakeservices: %s\n", error.c_str());
      return 1;
    }
  }
  // Each store request is answered in its language (English when the catalogue has no
  // reply in it).
  for (const auto& [path, bodies] : storeReplies) {
    std::map<std::string, testsupport::FakeServer::Reply> byLanguage;
    for (const auto& [language, body] : bodies) byLanguage[language] = jsonReply(body);
    serveByLanguage(path, byLanguage);
  }
  std::error_code ec;
  for (const auto& entry :
       std::filesystem::directory_iterator(std::filesystem::path(catalogue) / "packs", ec)) {
    auto bytes = host::readWholeFile(entry.path().string());
    if (!bytes) continue;
    testsupport::FakeServer::Reply reply;
    reply.contentType = "application/zip";
    reply.body = *bytes;
    serve("/packs/" + entry.path().filename().string(), reply);
  }

  // The download address of an item's pack: "sellId" of the query names it.
  const std::filesystem::path packsDir = std::filesystem::path(catalogue) / "packs";
  server.route("/product/api/core/getDownloadItemUrl", [base, packsDir](const testsupport::FakeServer::Request& r) {
    std::string sellId;
    const size_t at = r.target.find("sellId=");
    if (at != std::string::npos) sellId = r.target.substr(at + 7, r.target.find('&', at) - (at + 7));
    testsupport::FakeServer::Reply reply;
    std::error_code error;
    const auto size = std::filesystem::file_size(packsDir / (sellId + ".zip"), error);
    if (sellId.empty() || sellId.find_first_not_of("0123456789") != std::string::npos || error) {
      reply.body = nlohmann::json{{"resultCode", -3333}}.dump();
      return reply;
    }
    reply.body = nlohmann::json{{"resultCode", 0},
                                {"infoData",
                                 {{"fileURL", {base + "/packs/" + sellId + ".zip"}},
                                  {"fileSize", size},
                                  {"fileVersion", "1"},
                                  {"numberOfFile", 1},
                                  {"productName", sellId}}}}
                     .dump();
    return reply;
  });
  // Before the overlay's routes: its document route, which also serves the licence, answers.
  fakeservices::addAccountSetupRoutes(server);
  fakeservices::addSocialRoutes(server);
  fakeservices::addOverlayRoutes(server);
  fakeservices::addFriendRoutes(server);
  fakeservices::addSettingsRoutes(server);
  fakeservices::addNewsRoutes(server);
  fakeservices::addGalleryRoutes(server);
  fakeservices::addRegistrationRoutes(server);
  if (!onlineDir.empty()) {
    std::string error;
    if (!fakeservices::addOnlineContentRoutes(server, onlineDir, sellId, &error, tokenExpiry)) {
      std::fprintf(stderr, "fakeservices: %s\n", error.c_str());
      return 1;
    }
  }

  // Last, so that a redirect answers instead of any route above.
  for (const auto& [path, location] : redirects) {
    testsupport::FakeServer::Reply reply;
    reply.status = 302;
    reply.contentType = "text/plain";
    reply.headers.emplace_back("Location", location);
    server.route(path, [reply](const testsupport::FakeServer::Request&) { return reply; });
  }

  if (!portFile.empty() && !host::writeFileReplacing(portFile, base)) {
    std::fprintf(stderr, "fakeservices: cannot write %s\n", portFile.c_str());
    return 1;
  }
  std::fprintf(stderr, "fakeservices: serving %s\n", base.c_str());
  int received = 0;
  sigwait(&signals, &received);
  server.stop();
  if (!logFile.empty()) {
    std::ofstream log(logFile, std::ios::app);
    for (const auto& request : server.requests()) log << request.path << "\n";
  }
  if (!bodyLogFile.empty()) {
    std::ofstream log(bodyLogFile, std::ios::app);
    for (const auto& request : server.requests())
      log << request.path << " " << fakeservices::ReplaceAll(request.body, "\n", "\\n") << "\n";
  }
  return 0;
}
