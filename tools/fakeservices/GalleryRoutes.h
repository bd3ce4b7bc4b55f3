#pragma once
// The more-games gallery on the fake server: its page under
// "/frimbo-iphone-gameframe/moregames.jsp" (background images quoted and unquoted, img
// elements, game links with "p", "ft", "cat" and "sb", a "back()" link and a link of
// another scheme), its pictures under "/gallery/img/" ("missing.png" answers 404,
// "empty.png" an empty body) and the guest login "/frimbo-rest/auth/login".
#include <string>
#include <vector>

#include "support/FakeServer.h"

namespace fakeservices {

struct GalleryFixture {
  std::string page;                     // the page's HTML, addresses on the server
  std::vector<std::string> wholeImages;  // the addresses answered with a picture
  std::string featuredLink, sidebarLink, plainLink, scriptLink;
};

// Routes the gallery on the server and answers what it serves.
GalleryFixture addGalleryRoutes(testsupport::FakeServer& server);

}  // namespace fakeservices
