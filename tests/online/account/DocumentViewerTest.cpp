// The document viewer: clicked web links (http and https, in any case) go to the system's
// opener and never load in the panel; other schemes, and every load that is not a click,
// load in the panel. A new viewer takes the earlier one's panel off screen.
#include <gtest/gtest.h>

#include "host/uikit/SystemOpener.h"
#include "online/account/HTMLDocumentViewController.h"

namespace {

using host::uikit::WebViewNavigationType;

TEST(DocumentViewer, ClickedWebLinksOpenOutsideAndOtherSchemesLoadInThePanel) {
  struct Case {
    const char* address;
    WebViewNavigationType type;
    bool opensOutside;
  };
  const Case cases[] = {
      {"http://tos/", WebViewNavigationType::LinkClicked, true},
      {"HTTPS://example.com/terms", WebViewNavigationType::LinkClicked, true},
      {"HtTp://privacy/", WebViewNavigationType::LinkClicked, true},
      {"mailto:help@example.com", WebViewNavigationType::LinkClicked, false},
      {"qzhalvex://friends/myfriends", WebViewNavigationType::LinkClicked, false},
      {"httpx://not-web/", WebViewNavigationType::LinkClicked, false},
      // Not a click: the page's own load is never refused, whatever its scheme.
      {"http://eula/", WebViewNavigationType::Other, false},
  };
  auto viewer = HTMLDocumentViewController::fromNib();
  ASSERT_TRUE(viewer->m_wbvWebView);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    host::uikit::resetSystemOpenedURLs();
    const size_t recordedBefore = viewer->m_wbvWebView->recordedAddresses().size();
    if (c.type == WebViewNavigationType::LinkClicked)
      viewer->m_wbvWebView->followLink(c.address);
    else
      viewer->m_wbvWebView->loadRequest(c.address);
    const bool loadedInPanel = viewer->m_wbvWebView->recordedAddresses().size() > recordedBefore;
    EXPECT_EQ(loadedInPanel, !c.opensOutside);
    EXPECT_EQ(host::uikit::systemOpenedURLs(),
              c.opensOutside ? std::vector<std::string>{c.address} : std::vector<std::string>{});
  }
  host::uikit::resetSystemOpenedURLs();
}

TEST(DocumentViewer, ANewViewerTakesTheEarlierPanelAwayAndDoneClosesIt) {
  auto overlay = std::make_shared<host::uikit::View>(host::uikit::Rect{0, 0, 320, 480});
  std::shared_ptr<HTMLDocumentViewController> slot;
  HTMLDocumentViewController::replacing(slot);
  overlay->addSubview(slot->view());
  std::weak_ptr<HTMLDocumentViewController> first = slot;
  const auto firstPanel = slot->view();

  HTMLDocumentViewController::replacing(slot);
  overlay->addSubview(slot->view());
  EXPECT_TRUE(first.expired());
  EXPECT_EQ(firstPanel->superview(), nullptr);
  EXPECT_EQ(overlay->subviews().size(), 1u);
  EXPECT_EQ(overlay->subviews().front(), slot->view());

  EXPECT_TRUE(slot->m_isVisible);
  slot->actionOk();
  EXPECT_FALSE(slot->m_isVisible);
  EXPECT_TRUE(overlay->subviews().empty());
}

}  // namespace
