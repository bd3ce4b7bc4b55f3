// The web view: what a page is read into, navigation decisions by type and scheme, the
// script table, pages fetched from the local test server, and a picture of a page beside
// a text view.
#include <gtest/gtest.h>

#include "ScreenGolden.h"
#include "host/graphics2d/Image.h"
#include "host/net/UrlConnection.h"
#include "host/uikit/ScreenLayer.h"
#include "host/uikit/TextView.h"
#include "host/uikit/WebView.h"
#include "support/FakeServer.h"
#include "support/TestSupport.h"

using namespace host::uikit;

namespace {

class WebViewTest : public testsupport::VirtualLoopTest {};

// Records the delegate calls and refuses what it is told to.
struct Navigation : WebViewDelegate {
  std::vector<std::string> events;
  std::set<std::string> refuse;
  // The request is logged before the answer is given, so refused addresses show up in events too.
  // The refuse set matches the whole address exactly as the view passes it.
  bool shouldStartLoadWithRequest(WebView&, const std::string& url, WebViewNavigationType type) override {
    events.push_back(std::string(type == WebViewNavigationType::LinkClicked ? "link " : "other ") + url);
    return !refuse.count(url);
  }
  void webViewDidStartLoad(WebView&) override { events.push_back("start"); }
  void webViewDidFinishLoad(WebView&) override { events.push_back("finish"); }
  void didFailLoadWithError(WebView&, const std::string& error) override {
    events.push_back("fail " + error);
  }
};

// One page exercises the reader: untidy spaces in the title and text, style and script to be
// dropped, both list kinds, links of four schemes, printf-like characters and two images, one with
// alternative text.
const char* kPage = R"HTML(<html><head><title> News
 today </title><style>p { color: red }</style><script>document.write("run")</script></head>
<body><h1>Headline</h1><p>Some <b>bold</b> and <i>slanted</i>   words,<br>then a line.</p>
<ul><li>first</li><li><a href="/next.html">next page</a></li></ul>
<ol><li>one</li><li>two</li></ol><p><a href="javascript:alert(1)">script</a> <a href="file:///etc/passwd">file</a>
<a href="qz1234://debug/views">app</a> %s%n</p><img src="pic.png"><img src="none.png" alt="missing"></body></html>)HTML";

TEST_F(WebViewTest, APageIsReadIntoBlocksAndScriptsAreNeverRun) {
  std::string title, text;
  // The eight blocks are the heading, the first paragraph, four list items, the paragraph of links
  // and the missing image's text. The <br> only breaks a line within its block.
  EXPECT_EQ(host::uikit::parseWebPageForTesting(kPage, title, text), 8u);
  EXPECT_EQ(title, "News today");
  EXPECT_EQ(
      text,
      "Headline\nSome bold and slanted words,\nthen a line.\n\u2022 first\n\u2022 next page\n1. one\n2. two\n"
      "script file app %s%n\n[missing]\n");
  // "run" occurs only in the script and "color" only in the style sheet, so finding either would
  // mean that their contents leaked into the text.
  EXPECT_EQ(text.find("run"), std::string::npos);
  EXPECT_EQ(text.find("color"), std::string::npos);
  // Damaged and hostile input reads as something or nothing.
  for (const std::string& bad : {std::string(), std::string("<"), std::string("<p><b><i><a href>"),
                                 std::string(5000, '<') + "div>", std::string("\xff\xfe<p>\x01x</p>")})
    host::uikit::parseWebPageForTesting(bad, title, text);
  // Five thousand levels that are never closed: the call only has to return, which a parser
  // recursing once per level without a limit might not do.
  std::string deep;
  for (int i = 0; i < 5000; ++i) deep += "<div>";
  host::uikit::parseWebPageForTesting(deep + "deep", title, text);
}

TEST_F(WebViewTest, NavigationsAreAskedByTypeAndFollowedOnlyForAllowedSchemes) {
  auto web = std::make_shared<WebView>(Rect{0, 0, 320, 480});
  auto nav = std::make_shared<Navigation>();
  web->setDelegate(nav);
  auto image = host::cg::Image::create(40, 20);
  // A null result means there is no picture, as for none.png.
  web->setImageLookup([&](const std::string& src) { return src == "pic.png" ? image : nullptr; });
  web->loadHTMLString(kPage, "http://127.0.0.1:9/dir/page.html");
  // Loading a string only starts here; the start and finish notices come when the loop runs. The
  // delegate is not asked for permission, as the events below show.
  EXPECT_TRUE(web->isLoading());
  loop().runPending();
  EXPECT_EQ(nav->events, (std::vector<std::string>{"start", "finish"}));
  EXPECT_EQ(web->title(), "News today");
  // The leading slash resolves against the host's root, so /dir/ is dropped from the base address.
  // Links that carry their own scheme are kept as written.
  EXPECT_EQ(web->links(), (std::vector<std::string>{"http://127.0.0.1:9/next.html", "javascript:alert(1)",
                                                    "file:///etc/passwd", "qz1234://debug/views"}));
  // Known scripts are answered from the loaded page: its source exactly as given, or its title,
  // with or without a closing semicolon in the script. The assignment to window.location yields an
  // empty string.
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.documentElement.outerHTML"), kPage);
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("document.title;"), "News today");
  EXPECT_EQ(web->stringByEvaluatingJavaScriptFromString("window.location='http://elsewhere'"), "");

  // Each link asked as a link; scripts, files and unknown schemes are refused after asking.
  // Taps swept along each link's paragraph collect what every link there does.
  nav->refuse = {"http://127.0.0.1:9/next.html"};
  // Taps every 3 points along the middle of the link's rectangle. Events are cleared before each
  // tap, and a result equal to the previous tap's is skipped, so a link many taps wide is
  // collected once. A tap that hits nothing resets that comparison.
  auto sweep = [&](size_t link) {
    const Rect r = web->rectOfLink(link);
    std::vector<std::string> collected, last;
    for (double x = r.x + 1; x < r.x + r.width; x += 3) {
      nav->events.clear();
      web->touchBegan({x, r.y + r.height / 2});
      web->touchEnded({x, r.y + r.height / 2}, true);
      if (!nav->events.empty() && nav->events != last)
        collected.insert(collected.end(), nav->events.begin(), nav->events.end());
      last = nav->events;
    }
    return collected;
  };
  EXPECT_EQ(sweep(0), std::vector<std::string>{"link http://127.0.0.1:9/next.html"});
  // Links 1 to 3 share a paragraph, so sweeping from link 1 meets all three. Each is asked about
  // first, and only after the delegate agrees does the view report the scheme as unsupported.
  EXPECT_EQ(sweep(1), (std::vector<std::string>{"link javascript:alert(1)", "fail unsupported URL",
                                                "link file:///etc/passwd", "fail unsupported URL",
                                                "link qz1234://debug/views", "fail unsupported URL"}));
  // The caller's own scheme, once allowed, is asked and left to the caller.
  web->allowedSchemes.insert("qz1234");
  nav->events.clear();
  web->followLink("qz1234://debug/views");
  EXPECT_EQ(nav->events, (std::vector<std::string>{"link qz1234://debug/views", "fail unsupported URL"}));
  nav->events.clear();
  web->loadRequest("about:blank");
  loop().runPending();
  // A request made by the program is asked about as "other", unlike a followed link, and the
  // question comes before the start notice.
  EXPECT_EQ(nav->events, (std::vector<std::string>{"other about:blank", "start", "finish"}));
  EXPECT_EQ(web->pageText(), "");
}

TEST_F(WebViewTest, ThePageStyleSetsTextSizeAndColourAndLinksAreAskedInCanonicalForm) {
  // A style sheet with the text size and colour expected from it. Where nothing in the sheet can
  // be used, the view's defaults of 15 and 0xFF222222 are expected.
  struct Case {
    const char* css;
    double size;
    uint32_t ink;
  };
  // Points count like pixels, so 12pt gives 12, and #abc doubles each digit to AABBCC. 1e999 is
  // too large for a double and leaves the earlier 20 standing, while 100000px is finite and is
  // capped at 96.
  const Case cases[] = {
      {R"(body{font: 45px "Arial", sans-serif;color: #666666;})", 45, 0xFF666666},
      {"html, p { font-size: 12pt; color: #abc }", 12, 0xFFAABBCC},
      {"body { font: italic 20px/1.5 serif } body { font-size: 1e999px }", 20, 0xFF222222},
      {"p { color: #ff0000; font-size: 30px }", 15, 0xFF222222},             // not the page's rule
      {"/* body { color: #ff0000 } */ body { }", 15, 0xFF222222},            // commented out
      {"body { font: bold; color: red; font-size: -4px }", 15, 0xFF222222},  // nothing usable
      {"body { font-size: 100000px; color: #12345 }", 96, 0xFF222222},       // capped; not a colour
      {"body { font-size: 20px", 20, 0xFF222222},                            // cut off
  };
  for (const Case& c : cases) {
    auto web = std::make_shared<WebView>(Rect{0, 0, 320, 100});
    web->loadHTMLString(
        std::string("<html><head><style>") + c.css +
        "</style></head><body>I agree to the <a href=\"http://eula\">licence</a><h1>Big</h1></body>"
        "</html>");
    loop().runPending();
    ASSERT_EQ(web->blocks().size(), 2u) << c.css;
    EXPECT_EQ(web->blocks()[0].style.size, c.size) << c.css;
    EXPECT_EQ(web->blocks()[0].ink, c.ink) << c.css;
    // A first-level heading is 26 when the body is 15 and grows with it: a body of 45 gives 26 *
    // 45 / 15 = 78.
    EXPECT_EQ(web->blocks()[1].style.size, 26 * c.size / 15) << "headings keep their scale: " << c.css;
    EXPECT_EQ(web->pageText(), "I agree to the licence\nBig\n");
  }
  // The delegate sees an address with a host and no path with its root path added.
  auto web = std::make_shared<WebView>(Rect{0, 0, 320, 100});
  auto nav = std::make_shared<Navigation>();
  web->setDelegate(nav);
  // The refused addresses are in the form the delegate should see. Each followLink then ends at
  // its question, and no start or fail notices mix into the list. If an address arrived in another
  // form, it would not be refused.
  nav->refuse = {"http://eula/", "https://a.example/?q=1", "http://eula/x", "HTTP://Eula/", "mailto:a@b"};
  for (const char* href :
       {"http://eula", "https://a.example?q=1", "http://eula/x", "HTTP://Eula", "mailto:a@b"})
    web->followLink(href);
  // The added slash goes before the query, the letter case is kept, and an address with a path or
  // without a host is unchanged.
  EXPECT_EQ(nav->events,
            (std::vector<std::string>{"link http://eula/", "link https://a.example/?q=1",
                                      "link http://eula/x", "link HTTP://Eula/", "link mailto:a@b"}));
}

TEST_F(WebViewTest, PagesComeFromTheLocalServerAndUnconfiguredHostsAreNotContacted) {
  // Declared before the view, so the server is still there when the view is destroyed.
  testsupport::FakeServer server;
  auto html = [](int status, std::string body) {
    testsupport::FakeServer::Reply r;
    r.status = status;
    r.contentType = "text/html";
    r.body = std::move(body);
    return r;
  };
  server.reply("/page.html", html(200, "<p>Served <a href='other.html'>on</a></p>"));
  server.reply("/gone.html", html(404, "<p>no</p>"));
  auto web = std::make_shared<WebView>(Rect{0, 0, 320, 480});
  auto nav = std::make_shared<Navigation>();
  web->setDelegate(nav);
  web->loadRequest(server.baseUrl() + "/page.html");
  // The reply comes over a real connection, so the loop runs until loading ends, with ten seconds
  // as the limit.
  ASSERT_TRUE(loop().runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(10)));
  EXPECT_EQ(web->pageText(), "Served on\n");
  // A relative link takes the folder of the page it was served from.
  EXPECT_EQ(web->links(), std::vector<std::string>{server.baseUrl() + "/other.html"});
  EXPECT_EQ(nav->events.back(), "finish");
  web->loadRequest(server.baseUrl() + "/gone.html");
  ASSERT_TRUE(loop().runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(10)));
  // An error status counts as a failed load even though the server sent a readable body.
  EXPECT_EQ(nav->events.back(), "fail HTTP status 404");

  // Clears the record of the local server's traffic, so the two checks below see only what the
  // request for the unconfigured host causes.
  host::net::resetNetworkActivity();
  web->loadRequest("http://news.example.com/");
  loop().runUntil([&] { return !web->isLoading(); }, std::chrono::seconds(5));
  // rfind with position 0 tests for a prefix, so the wording of the error is left open.
  EXPECT_EQ(nav->events.back().rfind("fail", 0), 0u);
  EXPECT_TRUE(host::net::networkActivity().lookups.empty());
  EXPECT_TRUE(host::net::networkActivity().connects.empty());

  // A view freed while its page loads hears nothing (ASan checks the rest).
  web->loadRequest(server.baseUrl() + "/page.html");
  // The loop has not run since the request, so the load is still under way when the view goes. The
  // 200 ms that follow give a late reply time to arrive.
  web.reset();
  loop().runFor(std::chrono::milliseconds(200));
}

host::gl::FrameImage layerPicture(const ScreenLayer& layer) { return screentest::pictureOverWhite(layer); }

TEST_F(WebViewTest, APageAndATextViewMatchTheirGoldenPictures) {
  auto image = host::cg::Image::create(60, 30);
  // A checkerboard of 10-pixel squares: (0, 0) gives 0 and is white, (10, 0) gives 1 and is
  // coloured, (10, 10) gives 2 and is white again.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 60; ++x) image->row(y)[x] = (x / 10 + y / 10) % 2 ? 0xFF8E24AAu : 0xFFFFFFFFu;
  // The rows were written directly, so the image has to be told that its pixels changed.
  image->markDirty();
  // The layout stays 320 x 480 points at both scales and only the pixel size grows, to 640 x 960
  // at scale 2. Each scale has its own golden picture.
  for (int scale : {1, 2}) {
    auto board = std::make_shared<View>(Rect{0, 0, 320, 480});
    board->setBackgroundColor(0xFFDDDDDD);
    auto web = std::make_shared<WebView>(Rect{0, 0, 320, 330});
    web->setImageLookup([&](const std::string& src) { return src == "pic.png" ? image : nullptr; });
    web->loadHTMLString(kPage, "http://127.0.0.1:9/");
    // The page is read while the loop runs, so this has to come before the layer is drawn.
    loop().runPending();
    board->addSubview(web);
    auto text = std::make_shared<TextView>(
        Rect{10, 340, 300, 130},
        "A text view holds many lines. It wraps its words to its width and scrolls when the text runs "
        "longer than the view, as this one does: the first line has scrolled away above, and the "
        "last lines wait below the view's bottom edge until someone drags them up.");
    text->setFont(15, false);
    text->setBorder(1, 0xFF999999);
    text->setContentOffset({0, 20});
    board->addSubview(text);
    ScreenLayer layer({0, 0, 320, 480}, 320 * scale, 480 * scale);
    layer.setRoot(board);
    ASSERT_TRUE(layer.update());
    EXPECT_TRUE(screentest::matchesGolden("webpage@" + std::to_string(scale) + "x", layerPicture(layer)));
    // 130 is the view's own height, so this confirms that the text really overflows and the
    // picture shows a scrolled view.
    EXPECT_GT(text->contentSize().height, 130);
  }
}

}  // namespace
