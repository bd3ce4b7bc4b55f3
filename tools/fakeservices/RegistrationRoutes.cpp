#include "fakeservices/RegistrationRoutes.h"

#include <cctype>
#include <nlohmann/json.hpp>

#include "fakeservices/QueryValue.h"

namespace fakeservices {
namespace {

using json = nlohmann::json;
using Request = testsupport::FakeServer::Request;
using Reply = testsupport::FakeServer::Reply;

Reply JsonReply(const json& body) {
  Reply reply;
  reply.body = body.dump();
  return reply;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A query value as sent: "%XX" escapes and "+" for a blank.
std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> registrationSuggestionsFor(const RegistrationRoutesOptions& options, const std::string& name) {
  auto it = options.suggestions.find(name);
  if (it != options.suggestions.end()) return it->second;
  return {name + "2013", name + "_zb"};
}

void addRegistrationRoutes(testsupport::FakeServer& server, const RegistrationRoutesOptions& options) {
  server.route(kUsernameAvailablePath, [options](const Request& request) {
    const std::string name = PercentDecoded(QueryValue(request.target, "userName"));
    if (!options.failingName.empty() && name == options.failingName)
      return JsonReply({{"resultCode", kUsernameCheckFailed}, {"errorCode", std::to_string(kUsernameCheckFailed)}});
    bool taken = false;
    for (const std::string& used : options.takenNames) taken = taken || Lower(used) == Lower(name);
    if (!taken) return JsonReply({{"resultCode", "0"}, {"available", true}, {"suggestedUsernames", json::array()}});
    return JsonReply(
        {{"resultCode", "0"}, {"available", false}, {"suggestedUsernames", registrationSuggestionsFor(options, name)}});
  });
}

}  // namespace fakeservices
