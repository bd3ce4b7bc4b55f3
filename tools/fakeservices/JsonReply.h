#pragma once
// The identity services' common replies: a JSON body, a refusal with its code as number
// and as the text the screens read, and an XML document in a JSON envelope.
#include <nlohmann/json.hpp>
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

inline testsupport::FakeServer::Reply Json(const nlohmann::json& body) {
  testsupport::FakeServer::Reply reply;
  reply.body = body.dump();
  return reply;
}

inline testsupport::FakeServer::Reply Refused(int code) {
  return Json({{"resultCode", code}, {"errorCode", std::to_string(code)}});
}

inline testsupport::FakeServer::Reply IdentityXml(const std::string& document) {
  return Json({{"resultCode", "0"}, {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document}});
}

}  // namespace fakeservices
