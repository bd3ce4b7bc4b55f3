/*
 * Builds a small HTML gallery page and registers it together with its pictures and a guest login.
 * The server's base address is taken once and written into the page's picture addresses and game
 * links, and the same strings go into the returned fixture, so a caller can compare what it finds
 * in the page with exact values. The replies are fixed once registered.
 */
#include "fakeservices/GalleryRoutes.h"

namespace fakeservices {
namespace {
// A 4 x 4 orange picture.
const char kGalleryPng[] =
    "\x89\x50\x4E\x47\x0D\x0A\x1A\x0A\x00\x00\x00\x0D\x49\x48\x44\x52\x00\x00\x00\x04\x00\x00\x00\x04\x08\x02"
    "\x00\x00\x00\x26\x93\x09\x29\x00\x00\x00\x10\x49\x44\x41\x54\x78\x9C\x63\x78\x56\x21\x07\x47\x0C\xC4\x71"
    "\x00\x76\x52\x17\xC1\x52\x6B\x1C\xEE\x00\x00\x00\x00\x49\x45\x4E\x44\xAE\x42\x60\x82";
}  // namespace

GalleryFixture addGalleryRoutes(testsupport::FakeServer& server) {
  const std::string base = server.baseUrl();
  const std::string img = base + "/gallery/img/";
  GalleryFixture f;
  f.featuredLink = base + "/games/open?p=101&ft=true&cat=new";
  f.sidebarLink = base + "/games/open?p=102&sb=2";
  // Holds irregular parameters on purpose for a parser: "broken" has no "=", and "x=1=2" has two.
  f.plainLink = base + "/games/open?p=103&cat=hot&broken&x=1=2";
  f.scriptLink = "javascript:alert(1)";
  // In the page an img address's "&" is written "&amp;", as the page script gives it back
  // decoded.
  f.page = "<html><head><title>More Games</title>\n"
           "<style>.hero { background-image:url('" + img + "hero.png'); }\n"
           ".strip { background-image:url(" + img + "strip.png); }</style></head>\n"
           "<body><h1>More Games</h1>\n"
           "<p><img src=\"" + img + "game1.png?size=2&amp;v=1\" alt=\"Zibs Island\"> <a href=\"" + f.featuredLink +
           "\">Zibs Island</a></p>\n"
           "<p><img src=\"" + img + "missing.png\" alt=\"Zibs Farm\"> <a href=\"" + f.sidebarLink +
           "\">Zibs Farm</a></p>\n"
           "<p><img src=\"" + img + "empty.png\" alt=\"Zibs Party\"> <a href=\"" + f.plainLink +
           "\">Zibs Party</a></p>\n"
           "<p><a href=\"" + f.scriptLink + "\">Script</a> <a href=\"back()\">Back</a></p>\n"
           "</body></html>\n";
  // Only pictures with real content are listed, so missing.png and empty.png stay out. The
  // game1.png address has a plain "&" here, the decoded form of the page's "&amp;".
  f.wholeImages = {img + "hero.png", img + "strip.png", img + "game1.png?size=2&v=1"};

  testsupport::FakeServer::Reply page;
  page.contentType = "text/html";
  page.body = f.page;
  server.reply("/frimbo-iphone-gameframe/moregames.jsp", page);
  testsupport::FakeServer::Reply png;
  png.contentType = "image/png";
  // The picture contains zero bytes, so its length has to be given; assigning it as a C string
  // would stop at the first one. The "- 1" drops the terminator that the literal adds.
  png.body.assign(kGalleryPng, sizeof kGalleryPng - 1);
  // Registered without a query, although the page asks for game1.png with "?size=2&v=1".
  for (const char* name : {"hero.png", "strip.png", "game1.png"}) server.reply(std::string("/gallery/img/") + name, png);
  testsupport::FakeServer::Reply missing;
  missing.status = 404;
  missing.contentType = "text/html";
  missing.body = "<html><body>HTTP 404 Not Found</body></html>";
  server.reply("/gallery/img/missing.png", missing);
  // The status is left at its default and the body stays empty, unlike the missing picture, which
  // has an error status and an HTML body.
  testsupport::FakeServer::Reply empty;
  empty.contentType = "image/png";
  server.reply("/gallery/img/empty.png", empty);
  testsupport::FakeServer::Reply login;
  login.body = R"({"status":"ok"})";
  server.reply("/frimbo-rest/auth/login", login);
  return f;
}

}  // namespace fakeservices
