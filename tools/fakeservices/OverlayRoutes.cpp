/*
 * Answers the overlay's identity calls, mostly with replies fixed at registration, and draws the
 * avatar pictures in memory. XML answers pass through XmlData and then Json; only visibility and
 * getDocument look at the request. An avatar starts as a colour hashed from its name, becomes rows
 * of raw pixels, is packed by zlib and is framed in PNG chunks, so the same name gives the same
 * picture.
 */
#include "fakeservices/OverlayRoutes.h"

#include <zlib.h>

#include <nlohmann/json.hpp>

namespace fakeservices {
namespace {

using json = nlohmann::json;

testsupport::FakeServer::Reply Json(const json& body) {
  testsupport::FakeServer::Reply reply;
  reply.contentType = "application/json";
  reply.body = body.dump();
  return reply;
}

// The identity service wraps its XML documents in a JSON "data" text.
json XmlData(const std::string& document) {
  return {{"resultCode", "0"}, {"data", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + document}};
}

// Walks the pairs between the ampersands and returns the first whose start is the name and "=".
// The value comes back as sent, without decoding: "/x?a=1&docType=tos" gives "tos" for docType.
std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  const std::string query = target.substr(q + 1);
  size_t at = 0;
  while (at < query.size()) {
    const size_t end = query.find('&', at);
    const std::string pair = query.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (pair.rfind(name + "=", 0) == 0) return pair.substr(name.size() + 1);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return std::string();
}

}  // namespace

// The account id is part of the pending-friends and visibility paths, so it must be the id the
// client signed in with; the other paths are the same for everybody.
void addOverlayRoutes(testsupport::FakeServer& server, const std::string& accountId) {
  const std::string user = "/friends/user/" + accountId;
  server.reply("/friends/retrieveInvitation",
               Json(XmlData("<invitations><invitation><inviter><userId>2002</userId></inviter>"
                            "<comment>hi</comment></invitation></invitations>")));
  server.reply(user + "/pendingfriends",
               Json(XmlData("<friends><users><user><userId>3003</userId></user></users></friends>")));
  // Privacy: read as the visibility document, changed by a POST.
  server.route(user + "/visibility", [](const testsupport::FakeServer::Request& request) {
    // A change is acknowledged but not kept: the next read still answers FRIENDS.
    if (request.method == "POST") return Json({{"resultCode", "0"}});
    return Json(XmlData("<visibility><result>FRIENDS</result></visibility>"));
  });
  server.reply("/user/api/core/getEmailOptinStatus",
               Json({{"resultCode", "0"}, {"showEmail", "EVERYONE"}, {"discoverableEmail", "EVERYONE"}}));
  server.reply("/user/api/core/changeEmailOptinStatus", Json({{"resultCode", "0"}}));
  server.reply("/user/api/core/getFacebookOptinStatus",
               Json({{"resultCode", "0"}, {"facebookOptin", "EVERYONE"}}));
  server.reply("/user/api/core/changeFacebookOptinStatus", Json({{"resultCode", "0"}}));
  // Documents by name: the terms, the privacy policy and a licence, also under the names the
  // profile screen asks by ("tos", "privacy"), answered as the service's own document; any
  // other is unknown.
  server.route("/user/api/core/getDocument", [](const testsupport::FakeServer::Request& request) {
    // The short names are mapped first, so "tos" is answered with version "webterms/3". A request
    // without docType looks up "" and gets the unknown-document code.
    std::string name = QueryValue(request.target, "docType");
    if (name == "tos") name = "webterms";
    if (name == "privacy") name = "webprivacy";
    for (const char* known : {"webterms", "webprivacy", "license"})
      if (name == known)
        return Json(
            {{"resultCode", "0"}, {"version", name + "/3"}, {"content", "<p>The " + name + " text.</p>"}});
    return Json({{"resultCode", "-20005"}, {"errorCode", "-20005"}});
  });
  server.reply("/friends/blockUser", Json({{"resultCode", "0"}}));
  server.reply("/friends/rejectInvitation", Json({{"resultCode", "0"}}));
  addOverlayAvatarRoutes(server, {"ann", "bob", "cy", "ivy", "kim"});
}

namespace {

// Most significant byte first, as PNG wants its numbers: 40 is written as 00 00 00 28.
void appendBigEndian(std::string& out, uint32_t value) {
  for (int shift : {24, 16, 8, 0}) out.push_back(char((value >> shift) & 0xFF));
}

// The length counts the data alone, while the checksum covers type and data together. The type
// must have four characters. With empty data, as for IEND, the length is 0 and the checksum is
// that of the four letters.
void appendChunk(std::string& out, const char* type, const std::string& data) {
  appendBigEndian(out, uint32_t(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  appendBigEndian(out, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

}  // namespace

uint32_t overlayAvatarColour(const std::string& name) {
  // A steady, saturated colour per name.
  static const uint32_t palette[] = {0x3B7DD8, 0xD8573B, 0x3BAA5C, 0x8E4FC7, 0xC79A2A, 0x2AA6B8};
  // The unsigned arithmetic wraps by definition, and reading the name as unsigned char gives the
  // same hash where char is signed. An empty name keeps the start value, whose remainder by 6 is
  // 1, so it gets 0xD8573B.
  uint32_t hash = 2166136261u;
  for (unsigned char c : name) hash = (hash ^ c) * 16777619u;
  return palette[hash % (sizeof palette / sizeof palette[0])];
}

// Every row is one filter byte and 40 pixels of three bytes, 121 bytes in all, so the raw picture
// has 4840 bytes. The header's width and height must agree with that.
std::string overlayAvatarPng(const std::string& name) {
  constexpr int kSide = 40;
  const uint32_t colour = overlayAvatarColour(name);
  std::string raw;
  for (int y = 0; y < kSide; ++y) {
    raw.push_back(0);  // no filter
    // Rows 16 to 23 form the band, leaving 16 rows of the name's colour above and below it.
    const bool band = y >= 16 && y < 24;
    for (int x = 0; x < kSide; ++x) {
      const uint32_t c = band ? 0xF4F4F4 : colour;
      raw.push_back(char(c >> 16));
      raw.push_back(char((c >> 8) & 0xFF));
      raw.push_back(char(c & 0xFF));
    }
  }
  // compressBound gives room for the worst case; compress then sets size to the bytes really
  // written, and the text is cut to that.
  uLongf size = compressBound(uLong(raw.size()));
  std::string packed(size, '\0');
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
           uLong(raw.size()));
  packed.resize(size);
  std::string header;
  appendBigEndian(header, kSide);
  appendBigEndian(header, kSide);
  // The explicit length keeps the zero bytes, at which a plain C string would end after two. With
  // the two sides this makes the 13 bytes an IHDR chunk must have.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB
  std::string png("\x89PNG\r\n\x1a\n", 8);
  appendChunk(png, "IHDR", header);
  appendChunk(png, "IDAT", packed);
  appendChunk(png, "IEND", {});
  return png;
}

// Each picture is drawn once, here, and then served as a fixed reply.
void addOverlayAvatarRoutes(testsupport::FakeServer& server, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    testsupport::FakeServer::Reply reply;
    reply.contentType = "image/png";
    reply.body = overlayAvatarPng(name);
    server.reply("/avatars/" + name + ".png", reply);
  }
}

}  // namespace fakeservices
