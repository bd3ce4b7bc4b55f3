#pragma once
// A web view for the screens' pages: HTML given as a string or fetched from an http(s)
// address through host/net on the main run loop, parsed by libxml2's HTML parser (no
// network access of its own, no scripts run) and laid out as paragraphs, headings, line
// breaks, emphasis, lists, links (underlined) and images from a lookup the caller gives.
// Of style sheets only the page's own font size and text colour are read (a rule for
// body or html in a <style> element).
// A delegate is asked before each navigation with its type; links are followed only for
// the schemes the caller allows ("http", "https" and "about" unless told otherwise).
// The few script calls the screens make are answered from a table, never run.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/graphics2d/TextLayout.h"
#include "host/uikit/ScrollView.h"

namespace host::net {
class UrlConnection;
}

namespace host::uikit {

enum class WebViewNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

class WebView;

class WebViewDelegate {
 public:
  virtual ~WebViewDelegate() = default;
  virtual bool shouldStartLoadWithRequest(WebView&, const std::string& /*url*/, WebViewNavigationType) {
    return true;
  }
  virtual void webViewDidStartLoad(WebView&) {}
  virtual void webViewDidFinishLoad(WebView&) {}
  virtual void didFailLoadWithError(WebView&, const std::string& /*error*/) {}
};

class WebView : public ScrollView {
 public:
  explicit WebView(Rect frame = {});
  ~WebView() override;

  // Held weakly.
  void setDelegate(std::weak_ptr<WebViewDelegate> delegate) { webDelegate_ = std::move(delegate); }
  // Schemes (lower case) whose addresses are followed; others are refused after asking.
  std::set<std::string> allowedSchemes{"http", "https", "about"};
  // Off: an address the delegate lets load (a load or a followed link, of any scheme) is
  // only recorded, never fetched; the page shown stays (documents held in memory).
  bool loadsAddresses = true;
  // The page's text is drawn at this scale: a page written for a wide window (a 45px body
  // font) shown scaled down to the view, as the platform fits a page to its view.
  double pageScale = 1;
  // The addresses recorded while `loadsAddresses` is off, oldest first.
  const std::vector<std::string>& recordedAddresses() const { return recorded_; }
  // The scroll view of the page: the web view scrolls its page itself, so a caller that
  // turns off scrolling or bouncing of the "inner" scroll view turns off the web view's.
  ScrollView& scrollView() { return *this; }
  // Where <img src> pictures come from (the caller's picture cache or resources).
  void setImageLookup(std::function<std::shared_ptr<cg::Image>(const std::string& src)> lookup) {
    imageLookup_ = std::move(lookup);
  }

  // Shows the page on the next pass of the run loop; relative links resolve against the
  // base address.
  void loadHTMLString(std::string html, std::string baseURL = {});
  // Asks the delegate (type Other), then fetches the address when its scheme is allowed.
  void loadRequest(const std::string& url);
  // What a tap on a link does: asks the delegate (LinkClicked) and follows it if allowed.
  void followLink(const std::string& href);
  void stopLoading();
  bool isLoading() const { return loading_; }
  const std::string& currentURL() const { return url_; }

  // The answers of the script table: the page's outer HTML, its title, its text, the
  // "src" of its img elements joined by "," for a script that lists document.images; ""
  // for anything else (nothing is ever run). Every script asked is recorded. A test's
  // answerer, when set, is asked first and wins when it answers.
  std::string stringByEvaluatingJavaScriptFromString(const std::string& script) const;
  const std::vector<std::string>& evaluatedScripts() const { return scripts_; }
  static void setScriptAnswererForTesting(std::function<std::optional<std::string>(const std::string&)> answerer);
  // The img elements' addresses, resolved, in page order.
  const std::vector<std::string>& imageSources() const { return imageSources_; }
  const std::string& title() const { return title_; }
  // The page's text as laid out, one block a line (for tests and accessibility).
  std::string pageText() const;
  // The links of the page in order (resolved addresses).
  std::vector<std::string> links() const;
  // The content rectangle of the n-th link's paragraph (for taps by tests and scripts).
  Rect rectOfLink(size_t n) const;

  struct Block;
  // The page's blocks as laid out.
  const std::vector<Block>& blocks() const { return blocks_; }

  void layoutSubviews() override;
  void draw(cg::Canvas& canvas) override;
  // Pages longer than this many bytes are cut.
  static constexpr size_t kMaxPageBytes = 4u << 20;

  // A laid-out paragraph, heading, list item or picture of the page.
  struct Block {
    std::vector<cg::TextSpan> spans;
    std::vector<std::string> hrefs;  // per span, "" where no link
    cg::TextStyle style;
    uint32_t ink = 0xFF222222;  // the paragraph's text colour
    double indent = 0, marginTop = 0;
    std::shared_ptr<cg::Image> image;
    double top = 0, height = 0;
  };

 protected:
  void didTap(Point p) override;

 private:
  void showPage(const std::string& html);
  void layoutBlocks();
  void navigate(const std::string& url, WebViewNavigationType type);
  std::string resolve(const std::string& href) const;
  void fail(const std::string& error);
  std::shared_ptr<WebViewDelegate> webDelegate() const { return webDelegate_.lock(); }
  friend struct WebPageBuilder;

  std::weak_ptr<WebViewDelegate> webDelegate_;
  std::function<std::shared_ptr<cg::Image>(const std::string&)> imageLookup_;
  std::string html_, title_, url_, base_;
  std::vector<std::string> imageSources_, recorded_;
  mutable std::vector<std::string> scripts_;
  std::vector<Block> blocks_;
  bool loading_ = false;
  std::shared_ptr<net::UrlConnection> connection_;
  uint64_t loadTurn_ = 0;
};

// Parses HTML into the page's text blocks; what the fuzz harness drives. Answers the
// number of blocks and writes the title and the plain text.
size_t parseWebPageForTesting(const std::string& html, std::string& title, std::string& text);

}  // namespace host::uikit
