/*
 * Turns HTML into a vertical run of blocks and shows them in a scroll view. A load, whether from a
 * string or over the network, ends in showPage, which has WebPageBuilder walk the libxml2 tree
 * into blocks and then measures, places and announces them. Layout, drawing and tap testing share
 * the block list and must use the same margin and wrap width. loadTurn_ ties the asynchronous
 * steps together: starting or stopping a load raises it, and a callback carrying an older number
 * returns without touching the view. The base address has to be set before showPage runs, because
 * links are resolved while the tree is walked.
 */
#include "host/uikit/WebView.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/foundation/Log.h"
#include "host/foundation/RunLoop.h"
#include "host/graphics2d/Canvas.h"
#include "host/net/UrlConnection.h"

namespace host::uikit {
namespace {

// Left, right, top and bottom margin. layoutBlocks, rectOfLink, didTap and draw each apply it, so
// a change to how one of them uses it must be made in the others.
constexpr double kPageMargin = 8;
constexpr uint32_t kLinkColour = 0xFF0645AD;
// Deeper trees than this are read flat: damaged pages must not run the stack out.
constexpr int kMaxDepth = 200;

// The cast matters: std::tolower is undefined for negative values, and bytes of UTF-8 text are
// negative where char is signed.
std::string wvLower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The scheme of an address in lower case, or "" when it has none.
std::string wvScheme(const std::string& url) {
  // The scan stops at the first character a scheme cannot hold, and only a colon at that spot
  // makes a scheme. "images/a.png" stops at the slash and has none; "HTTP:" gives "http".
  size_t i = 0;
  while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' ||
                            url[i] == '-' || url[i] == '.'))
    ++i;
  if (i == 0 || i >= url.size() || url[i] != ':' || !std::isalpha(static_cast<unsigned char>(url[0])))
    return {};
  return wvLower(url.substr(0, i));
}

// The address as a delegate is shown it: an http(s) address with a host and no path
// gets the root path ("http://eula" is "http://eula/").
std::string wvCanonical(const std::string& url) {
  const std::string scheme = wvScheme(url);
  if ((scheme != "http" && scheme != "https") || url.compare(scheme.size(), 3, "://") != 0) return url;
  const size_t host = scheme.size() + 3;
  // A query or fragment may follow the host directly, so the slash goes in before it: a host
  // followed by "?x=1" becomes the host followed by "/?x=1". An address with nothing between "//"
  // and the next delimiter is returned as it came.
  const size_t end = url.find_first_of("/?#", host);
  if (end == host || (end != std::string::npos && url[end] == '/')) return url;
  std::string out = url;
  out.insert(end == std::string::npos ? out.size() : end, "/");
  return out;
}

// xmlGetProp hands over a copy that has to be released with xmlFree. A missing attribute and an
// empty one both come back as "".
std::string wvAttribute(xmlNode* node, const char* name) {
  xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
  if (!value) return {};
  std::string out(reinterpret_cast<const char*>(value));
  xmlFree(value);
  return out;
}

// A length of a style sheet in points ("45px", "12pt", "14"), or 0 when it is none.
double wvLength(const std::string& token) {
  // std::stod throws on text that is no number and on values out of range; both count as no
  // length. Otherwise it leaves in used the position where the unit begins.
  size_t used = 0;
  double v = 0;
  try {
    v = std::stod(token, &used);
  } catch (...) {
    return 0;
  }
  std::string unit = wvLower(token.substr(used));
  unit = unit.substr(0, unit.find('/'));  // "12pt/1.2": the line height after the slash is not read
  if (unit != "px" && unit != "pt" && !unit.empty()) return 0;
  // Sizes are held between 6 and 96, so "200px" reads as 96 and "2px" as 6. Zero, negative and
  // non-finite values answer 0, which callers take as "keep the former size".
  return std::isfinite(v) && v > 0 ? std::clamp(v, 6.0, 96.0) : 0;
}

// "#rgb" or "#rrggbb" as an opaque colour; 0 for anything else.
uint32_t wvColour(std::string v) {
  // The short form doubles each digit: "#1af" becomes "#11aaff" and ends as 0xFF11AAFF. Since a
  // result has full alpha, 0 is free to mean "no colour".
  if (v.size() == 4 && v[0] == '#') v = std::string{'#', v[1], v[1], v[2], v[2], v[3], v[3]};
  if (v.size() != 7 || v[0] != '#' || !std::all_of(v.begin() + 1, v.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
      }))
    return 0;
  // Cannot throw: exactly six hexadecimal digits have been checked by now.
  return 0xFF000000u | static_cast<uint32_t>(std::stoul(v.substr(1), nullptr, 16));
}

std::string wvTrim(const std::string& s) {
  const size_t a = s.find_first_not_of(" \t\r\n\f");
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(" \t\r\n\f") - a + 1);
}

// Reads the rules for body or html of a style sheet: their font size and colour.
void wvReadStyleSheet(const std::string& sheet, double& size, uint32_t& ink) {
  // Comments out first, in one pass (a long sheet of them must not take quadratic time).
  std::string css;
  // Copies the stretches between comments. A comment that is never closed swallows the rest of the
  // sheet.
  for (size_t at = 0; at < sheet.size();) {
    const size_t c = sheet.find("/*", at);
    css.append(sheet, at, c == std::string::npos ? std::string::npos : c - at);
    if (c == std::string::npos) break;
    const size_t end = sheet.find("*/", c + 2);
    at = end == std::string::npos ? sheet.size() : end + 2;
  }
  // Cuts the sheet at braces without tracking nesting. at moves past a brace on each turn, so the
  // loop ends on damaged input too; a rule with no closing brace runs to the end of the sheet.
  size_t at = 0;
  while (at < css.size()) {
    const size_t open = css.find('{', at);
    if (open == std::string::npos) break;
    const size_t close = css.find('}', open);
    const std::string selectors = wvLower(css.substr(at, open - at));
    const std::string body =
        css.substr(open + 1, (close == std::string::npos ? css.size() : close) - open - 1);
    at = close == std::string::npos ? css.size() : close + 1;
    bool page = false;
    // One selector of the list has to be exactly "body" or "html" after trimming. "h1, body"
    // counts, while "body.dark" and "div body" do not. s ends one past the length, which stops the
    // loop even when the list ends in a comma.
    for (size_t s = 0; s <= selectors.size();) {
      const size_t comma = std::min(selectors.find(',', s), selectors.size());
      const std::string one = wvTrim(selectors.substr(s, comma - s));
      page = page || one == "body" || one == "html";
      s = comma + 1;
    }
    if (!page) continue;
    for (size_t d = 0; d < body.size();) {
      const size_t semi = std::min(body.find(';', d), body.size());
      const std::string decl = body.substr(d, semi - d);
      d = semi + 1;
      const size_t colon = decl.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = wvLower(wvTrim(decl.substr(0, colon)));
      const std::string value = wvTrim(decl.substr(colon + 1));
      if (name == "color") {
        // A value that cannot be read leaves the earlier one in place; among readable ones the
        // last in the sheet wins.
        if (const uint32_t c = wvColour(wvLower(value))) ink = c;
      } else if (name == "font-size") {
        if (const double v = wvLength(value)) size = v;
      } else if (name == "font") {
        // The shorthand's size is its first token that is a length ("45px", "12pt/1.2").
        for (size_t t = 0; t < value.size();) {
          const size_t space = std::min(value.find(' ', t), value.size());
          const std::string token = value.substr(t, space - t);
          t = space + 1;
          // In "bold 45px Arial" the word "bold" is passed over for not starting with a digit,
          // "45px" sets 45, and the loop stops before the font name.
          if (!token.empty() && std::isdigit(static_cast<unsigned char>(token[0])))
            if (const double v = wvLength(token)) {
              size = v;
              break;
            }
        }
      }
    }
  }
}

}  // namespace

// Walks the parsed document into blocks of spans.
struct WebPageBuilder {
  // blocks and title are references into the caller's storage and are filled during the walk, so
  // that storage must outlive the builder. lookup may be empty; pictures then fall back to their
  // alt text.
  WebPageBuilder(std::vector<WebView::Block>& b, std::string& t,
                 std::function<std::string(const std::string&)> r,
                 std::function<std::shared_ptr<cg::Image>(const std::string&)> l)
      : blocks(b), title(t), resolve(std::move(r)), lookup(std::move(l)) {}
  std::vector<WebView::Block>& blocks;
  std::string& title;
  std::function<std::string(const std::string&)> resolve;
  std::function<std::shared_ptr<cg::Image>(const std::string&)> lookup;
  WebView::Block current;
  // Nesting depths, not flags: in a strong element inside a b element, closing the inner one must
  // leave the text bold.
  int bold = 0, italic = 0;
  // The enclosing anchors, innermost last. An anchor without an href pushes "", which keeps pushes
  // and pops paired and its text unlinked.
  std::vector<std::string> links;
  std::vector<std::string> imageSources;
  struct List {
    bool ordered;
    int next;
  };
  // The open lists, innermost last. Their count sets the indent, and each keeps its own item
  // number, so a nested ordered list starts at 1 and the outer one goes on counting afterwards.
  std::vector<List> lists;
  // True while current may take spans. Text arriving when it is false opens a plain paragraph.
  bool open = false;
  // The page's text size and colour, from its style sheet.
  double baseSize = 15;
  uint32_t ink = 0xFF222222;

  // fontSize is stated for a page whose text size is 15 and scales with the real one: a heading of
  // 26 on a page of size 30 becomes 52. The indent is fixed here, so lists must be pushed before
  // their items start.
  void startBlock(double fontSize, bool boldBlock, double marginTop) {
    endBlock();
    current = {};
    current.style.size = fontSize * baseSize / 15;
    current.ink = ink;
    current.style.bold = boldBlock;
    current.marginTop = marginTop;
    current.indent = 20.0 * lists.size();
    open = true;
  }
  // Does nothing when no block is open, so callers can end a block without checking. A span and
  // its href are removed together, because the two vectors are read by the same index. A line
  // break is not a space and stops the trimming.
  void endBlock() {
    if (!open) return;
    open = false;
    // Trailing spaces go; an empty paragraph takes no room.
    while (!current.spans.empty()) {
      std::string& t = current.spans.back().text;
      while (!t.empty() && t.back() == ' ') t.pop_back();
      if (!t.empty()) break;
      current.spans.pop_back();
      current.hrefs.pop_back();
    }
    if (!current.spans.empty() || current.image) blocks.push_back(std::move(current));
    current = {};
  }
  void text(const std::string& raw) {
    if (!open) startBlock(15, false, 8);
    std::string t;
    // White space collapses across spans as well: if the last span ends in a space, the next one
    // drops its leading spaces, so "a " followed by " b" is stored as "a " and "b".
    bool space = !current.spans.empty() && !current.spans.back().text.empty() &&
                 current.spans.back().text.back() == ' ';
    if (current.spans.empty()) space = true;  // no space at a block's start
    for (char c : raw) {
      if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
        if (!space) t += ' ';
        space = true;
      } else {
        t += c;
        space = false;
      }
    }
    if (t.empty()) return;
    cg::TextSpan span;
    span.text = std::move(t);
    span.bold = bold > 0;
    span.italic = italic > 0;
    const std::string href = links.empty() ? std::string() : links.back();
    if (!href.empty()) {
      span.underline = true;
      span.argb = kLinkColour;
    }
    current.spans.push_back(std::move(span));
    current.hrefs.push_back(href);
  }
  void lineBreak() {
    if (!open) startBlock(15, false, 8);
    current.spans.push_back({"\n"});
    // The break is a span of its own and needs an entry here to keep hrefs in step with spans.
    current.hrefs.push_back({});
  }

  // Siblings are taken by the loop and only nesting recurses, so a long flat page costs no stack.
  void walk(xmlNode* node, int depth) {
    for (xmlNode* n = node; n; n = n->next) {
      if (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) {
        if (n->content) text(reinterpret_cast<const char*>(n->content));
        continue;
      }
      if (n->type != XML_ELEMENT_NODE || !n->name) continue;
      const std::string name = wvLower(reinterpret_cast<const char*>(n->name));
      if (name == "style") {
        if (xmlChar* css = xmlNodeGetContent(n)) {
          // startBlock reads the size and colour when a block begins, so a style element affects
          // the blocks after it, not those already built.
          wvReadStyleSheet(reinterpret_cast<const char*>(css), baseSize, ink);
          xmlFree(css);
        }
        continue;
      }
      // What a page runs is never shown.
      if (name == "script" || name == "noscript" || name == "iframe" || name == "object" || name == "embed" ||
          name == "template" || name == "svg")
        continue;
      if (name == "title") {
        xmlChar* t = xmlNodeGetContent(n);
        if (t) {
          // A later title element replaces an earlier one. Runs of white space become one space,
          // with none at either end.
          title.clear();
          std::string raw(reinterpret_cast<const char*>(t));
          xmlFree(t);
          bool space = true;
          for (char c : raw) {
            const bool ws = c == ' ' || c == '\n' || c == '\t' || c == '\r';
            if (ws && !space) title += ' ';
            if (!ws) title += c;
            space = ws;
          }
          while (!title.empty() && title.back() == ' ') title.pop_back();
        }
        continue;
      }
      if (name == "head") {
        if (depth < kMaxDepth) walk(n->children, depth + 1);
        continue;
      }
      const bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
      const bool block = heading || name == "p" || name == "div" || name == "li" || name == "blockquote" ||
                         name == "pre" || name == "tr" || name == "dt" || name == "dd" || name == "section" ||
                         name == "article" || name == "header" || name == "footer" || name == "center";
      if (name == "br") {
        lineBreak();
        continue;
      }
      if (name == "hr") {
        // A rule only separates paragraphs here; no line is drawn for it.
        endBlock();
        continue;
      }
      if (name == "img") {
        const std::string src = wvAttribute(n, "src");
        // The address is noted whether or not a picture is found. The list gets the resolved form,
        // while the lookup is asked with src as the page wrote it.
        if (!src.empty()) imageSources.push_back(resolve(src));
        std::shared_ptr<cg::Image> image = lookup && !src.empty() ? lookup(src) : nullptr;
        if (image) {
          // A picture is a block of its own and splits the paragraph around it; text that follows
          // opens a new plain one.
          startBlock(15, false, 8);
          current.image = image;
          endBlock();
        } else {
          const std::string alt = wvAttribute(n, "alt");
          if (!alt.empty()) text("[" + alt + "]");
        }
        continue;
      }
      const bool list = name == "ul" || name == "ol";
      if (list) {
        // Ends the text before the list while the old indent still applies; the items inside then
        // start 20 further in.
        endBlock();
        lists.push_back({name == "ol", 1});
      }
      if (block) {
        const double sizes[6] = {26, 22, 19, 17, 15, 13};
        if (heading)
          startBlock(sizes[name[1] - '1'], true, 14);
        else
          startBlock(15, false, name == "li" ? 3 : 8);
        // The marker is the item's first span and has no link. It ends in a space, so white space
        // at the start of the item's text is dropped. An item outside a list gets no marker.
        if (name == "li" && !lists.empty()) {
          List& l = lists.back();
          current.spans.push_back({l.ordered ? std::to_string(l.next++) + ". " : "\u2022 "});
          current.hrefs.push_back({});
        }
      }
      const bool strong = name == "b" || name == "strong" || name == "th";
      const bool em = name == "i" || name == "em" || name == "cite";
      const bool link = name == "a";
      if (strong) ++bold;
      if (em) ++italic;
      if (link) {
        const std::string href = wvAttribute(n, "href");
        links.push_back(href.empty() ? std::string() : resolve(href));
      }
      // The counters and stacks raised above hold for this subtree and are undone below in the
      // same pass, so nothing may leave the loop between the two. At kMaxDepth the children are
      // not entered.
      if (depth < kMaxDepth) walk(n->children, depth + 1);
      if (strong) --bold;
      if (em) --italic;
      if (link) links.pop_back();
      if (block) endBlock();
      if (list) {
        endBlock();
        lists.pop_back();
      }
    }
  }
};

namespace {

void wvParse(const std::string& html, WebPageBuilder& builder) {
  if (html.empty()) return;
  // Cutting to kMaxPageBytes also keeps the length within the int that htmlReadMemory takes.
  const int size = static_cast<int>(std::min(html.size(), WebView::kMaxPageBytes));
  // No network, no error output, recover from damage; scripts are never run by the parser.
  htmlDocPtr doc =
      htmlReadMemory(html.data(), size, nullptr, "UTF-8",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
  if (!doc) return;
  builder.walk(xmlDocGetRootElement(doc), 0);
  // Text outside a block element leaves a paragraph open at the end of the walk; without this call
  // it would be lost.
  builder.endBlock();
  xmlFreeDoc(doc);
}

}  // namespace

// Runs the same parser without a view: addresses stay as written and there is no picture lookup,
// so images appear as their alt text. Each block adds its text and a newline.
size_t parseWebPageForTesting(const std::string& html, std::string& title, std::string& text) {
  std::vector<WebView::Block> blocks;
  title.clear();
  WebPageBuilder builder{blocks, title, [](const std::string& h) { return h; }, nullptr};
  wvParse(html, builder);
  text.clear();
  for (const auto& b : blocks) {
    for (const auto& s : b.spans) text += s.text;
    text += '\n';
  }
  return blocks.size();
}

WebView::WebView(Rect frame) : ScrollView(frame) { setBackgroundColor(0xFFFFFFFF); }

WebView::~WebView() {
  if (connection_) connection_->cancel();
}

// loading_ is cleared first so that a delegate asking isLoading() gets the final state. The strong
// reference keeps the view alive if the delegate lets go of its last owner during the call.
void WebView::fail(const std::string& error) {
  loading_ = false;
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (auto d = webDelegate()) d->didFailLoadWithError(*this, error);
}

void WebView::loadHTMLString(std::string html, std::string baseURL) {
  stopLoading();
  // A number of this load's own. If the delegate starts or stops a load in the call below, or
  // anyone does before the run loop comes round, the numbers differ and the posted page is
  // dropped.
  const uint64_t turn = ++loadTurn_;
  loading_ = true;
  base_ = std::move(baseURL);
  url_ = base_.empty() ? "about:blank" : base_;
  std::weak_ptr<View> self = weak_from_this();
  auto page = std::make_shared<std::string>(std::move(html));
  if (auto d = webDelegate()) d->webViewDidStartLoad(*this);
  RunLoop::main().performOnMain([self, turn, page] {
    auto view = std::static_pointer_cast<WebView>(self.lock());
    if (!view || view->loadTurn_ != turn) return;
    view->showPage(*page);
  });
}

// base_ must already belong to this page, since the builder resolves addresses as it meets them.
// The kept html_ is what the outerHTML script call answers.
void WebView::showPage(const std::string& html) {
  html_ = html.size() > kMaxPageBytes ? html.substr(0, kMaxPageBytes) : html;
  // The builder appends to these directly, so the former page has to go first.
  blocks_.clear();
  title_.clear();
  WebPageBuilder builder{blocks_, title_, [this](const std::string& h) { return resolve(h); }, imageLookup_};
  wvParse(html_, builder);
  imageSources_ = std::move(builder.imageSources);
  // Scales the text sizes only, before measuring; margins, indents and pictures keep theirs. It is
  // read once per page, so a later change shows with the next page.
  if (pageScale > 0 && pageScale != 1)
    for (Block& b : blocks_) b.style.size *= pageScale;
  layoutBlocks();
  setContentOffset({0, 0});
  loading_ = false;
  setNeedsDisplay();
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (auto d = webDelegate()) d->webViewDidFinishLoad(*this);
}

// Places blocks in content coordinates. The first one's top margin is dropped: with a first block
// 20 high and a second with marginTop 14, the tops are 8 and 8 + 20 + 14 = 42.
void WebView::layoutBlocks() {
  const double width = std::max(1.0, frame().width - 2 * kPageMargin);
  double y = kPageMargin;
  bool first = true;
  for (Block& b : blocks_) {
    if (!first) y += b.marginTop;
    first = false;
    b.top = y;
    const double w = std::max(1.0, width - b.indent);
    if (b.image) {
      // Pictures shrink to fit but are never enlarged: 600 by 200 in a width of 300 gets scale 0.5
      // and height 100. The inner max avoids dividing by a zero width.
      const double scale = std::min(1.0, w / std::max(1, b.image->width()));
      b.height = b.image->height() * scale;
    } else {
      b.height = cg::measureSpans(b.spans, b.style, w);
    }
    y += b.height;
  }
  setContentSize({frame().width, y + kPageMargin});
}

// Measures again on each layout pass, so a new frame width rewraps the text.
void WebView::layoutSubviews() { layoutBlocks(); }

// Raising the turn is what disarms a page already posted to the run loop and handlers still to be
// called. The delegate is not told.
void WebView::stopLoading() {
  ++loadTurn_;
  if (connection_) connection_->cancel();
  connection_.reset();
  loading_ = false;
}

// An address with its own scheme passes unchanged, as does any address when the base has no
// scheme. From a base whose path is "/a/b.html", "c.html" gives "/a/c.html" on the same host and
// "/c" replaces the whole path; one starting with "//" takes over just the base's scheme.
std::string WebView::resolve(const std::string& href) const {
  if (href.empty() || !wvScheme(href).empty()) return href;
  const std::string scheme = wvScheme(base_);
  if (scheme.empty()) return href;
  if (href.rfind("//", 0) == 0) return scheme + ":" + href;
  const size_t hostStart = base_.find("//");
  const size_t pathStart =
      hostStart == std::string::npos ? std::string::npos : base_.find('/', hostStart + 2);
  const std::string origin = pathStart == std::string::npos ? base_ : base_.substr(0, pathStart);
  if (href[0] == '/') return origin + href;
  if (href[0] == '#' || href[0] == '?') return base_ + href;
  // A base that is only a host has no directory to cut back to, so the slash is added.
  std::string dir = pathStart == std::string::npos ? origin + "/" : base_.substr(0, base_.rfind('/') + 1);
  return dir + href;
}

void WebView::loadRequest(const std::string& url) { navigate(url, WebViewNavigationType::Other); }

void WebView::followLink(const std::string& href) {
  navigate(resolve(href), WebViewNavigationType::LinkClicked);
}

// The one way in for loads, followed links and taps. The delegate is asked first, with the
// canonical address; then come recording, the scheme checks and the fetch. A refusal by the
// delegate ends it silently, whereas a refused scheme reports a failure.
void WebView::navigate(const std::string& address, WebViewNavigationType type) {
  const std::string url = wvCanonical(address);
  std::shared_ptr<View> keep = weak_from_this().lock();
  if (auto d = webDelegate(); d && !d->shouldStartLoadWithRequest(*this, url, type)) return;
  if (!loadsAddresses) {
    recorded_.push_back(url);
    return;
  }
  const std::string scheme = wvScheme(url);
  // Script addresses, local files and unknown schemes are never followed unless allowed.
  if (scheme.empty() || !allowedSchemes.count(scheme)) {
    ZLOG_WARN("WebView: an address of scheme \"%s\" is not followed", scheme.c_str());
    fail("unsupported URL");
    return;
  }
  if (scheme == "about") {
    loadHTMLString({}, {});
    return;
  }
  // Allowing a further scheme is not enough to load it: there is a fetch for http and https alone,
  // so others fail here.
  if (scheme != "http" && scheme != "https") {
    fail("unsupported URL");
    return;
  }
  stopLoading();
  // Read after stopLoading, which raises the number; read earlier, it would never match in the
  // handlers.
  const uint64_t turn = loadTurn_;
  loading_ = true;
  if (auto d = webDelegate()) d->webViewDidStartLoad(*this);
  // The delegate may have stopped this load or begun another from inside the call, in which case
  // that one stands and nothing is fetched here.
  if (loadTurn_ != turn) return;
  std::weak_ptr<View> self = weak_from_this();
  // Shared by the handlers, which outlive this function.
  auto body = std::make_shared<std::string>();
  auto status = std::make_shared<int>(0);
  net::UrlRequest request;
  request.url = url;
  net::UrlConnection::Handlers handlers;
  handlers.onResponse = [status](int code, const std::string&) { *status = code; };
  handlers.onData = [body](const std::string& chunk) {
    // Takes only what still fits under the limit; later chunks are ignored.
    if (body->size() < kMaxPageBytes) body->append(chunk, 0, kMaxPageBytes - body->size());
  };
  handlers.onFinish = [self, turn, body, status, url] {
    auto view = std::static_pointer_cast<WebView>(self.lock());
    if (!view || view->loadTurn_ != turn) return;
    view->connection_.reset();
    // status stays 0 if no response was reported, so that case fails as well.
    if (*status < 200 || *status >= 300) {
      view->fail("HTTP status " + std::to_string(*status));
      return;
    }
    // The addresses change only once a page has arrived, so after a failed fetch the old page
    // still matches its own.
    view->base_ = url;
    view->url_ = url;
    view->showPage(*body);
  };
  handlers.onFail = [self, turn](const net::UrlError& error) {
    auto view = std::static_pointer_cast<WebView>(self.lock());
    if (!view || view->loadTurn_ != turn) return;
    view->connection_.reset();
    view->fail(error.description.empty() ? "the page could not be loaded" : error.description);
  };
  connection_ = net::UrlConnection::start(request, std::move(handlers));
  if (!connection_) fail("the address cannot be opened");
}

namespace {
std::function<std::optional<std::string>(const std::string&)>& wvScriptAnswerer() {
  // One answerer for the whole program, created on first use and shared by the web views.
  static std::function<std::optional<std::string>(const std::string&)> answerer;
  return answerer;
}
}  // namespace

void WebView::setScriptAnswererForTesting(std::function<std::optional<std::string>(const std::string&)> answerer) {
  wvScriptAnswerer() = std::move(answerer);
}

// The script is recorded before anything else, which is why scripts_ is mutable. A test's answerer
// goes first; returning no value passes the script on to the table.
std::string WebView::stringByEvaluatingJavaScriptFromString(const std::string& script) const {
  scripts_.push_back(script);
  if (wvScriptAnswerer())
    if (auto answer = wvScriptAnswerer()(script)) return *answer;
  // Matched by its parts, so differently written loops over the images get the same answer. The
  // entries below need the exact text once outer spaces and trailing semicolons are gone.
  if (script.find("document.images") != std::string::npos && script.find(".src") != std::string::npos) {
    std::string joined;
    for (const std::string& src : imageSources_) joined += (joined.empty() ? "" : ",") + src;
    return joined;
  }
  std::string s = script;
  while (!s.empty() && (s.back() == ';' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(s.begin());
  if (s == "document.documentElement.outerHTML") return html_;
  if (s == "document.title") return title_;
  if (s == "document.body.innerText") return pageText();
  ZLOG_DEBUG("WebView: a script call outside the table answers nothing");
  return {};
}

std::string WebView::pageText() const {
  std::string out;
  for (const Block& b : blocks_) {
    for (const auto& s : b.spans) out += s.text;
    out += '\n';
  }
  return out;
}

// Neighbouring spans with the same address count as one link, as when part of it is bold. Hrefs
// "x", "x", "", "x" give two links; a link carried into another block counts again.
std::vector<std::string> WebView::links() const {
  std::vector<std::string> out;
  for (const Block& b : blocks_)
    for (size_t i = 0; i < b.hrefs.size(); ++i)
      if (!b.hrefs[i].empty() && (i == 0 || b.hrefs[i - 1] != b.hrefs[i])) out.push_back(b.hrefs[i]);
  return out;
}

// Uses the same test as links(), so the numbers agree. n is lowered only at the start of a link,
// since the earlier conditions are checked first. Past the last link the answer is an empty
// rectangle.
Rect WebView::rectOfLink(size_t n) const {
  for (const Block& b : blocks_)
    for (size_t i = 0; i < b.hrefs.size(); ++i)
      if (!b.hrefs[i].empty() && (i == 0 || b.hrefs[i - 1] != b.hrefs[i]) && n-- == 0)
        return {kPageMargin + b.indent, b.top, frame().width - 2 * kPageMargin - b.indent, b.height};
  return {};
}

// p is read in content coordinates, like the block tops. Picture blocks are passed over, as they
// hold no spans. The wrap width must equal the one used in layoutBlocks, or the tap would land on
// the wrong span.
void WebView::didTap(Point p) {
  const double width = std::max(1.0, frame().width - 2 * kPageMargin);
  for (const Block& b : blocks_) {
    if (p.y < b.top || p.y >= b.top + b.height || b.image) continue;
    const int span = cg::spanAt(b.spans, b.style, std::max(1.0, width - b.indent),
                                p.x - kPageMargin - b.indent, p.y - b.top);
    if (span >= 0 && !b.hrefs[span].empty()) {
      const std::string href = b.hrefs[span];  // the page may change under the navigation
      navigate(href, WebViewNavigationType::LinkClicked);
    }
    return;
  }
}

// Blocks wholly above or below the visible stretch are skipped.
void WebView::draw(cg::Canvas& canvas) {
  const double top = contentOffset().y, bottom = top + frame().height;
  const double width = std::max(1.0, frame().width - 2 * kPageMargin);
  for (const Block& b : blocks_) {
    if (b.top + b.height < top || b.top > bottom) continue;
    const double w = std::max(1.0, width - b.indent);
    if (b.image) {
      // Same width limit as in layoutBlocks, so the box keeps the picture's proportions: 600 by
      // 200 in a width of 300 is drawn in 300 by 100.
      canvas.drawImage(*b.image,
                       {kPageMargin + b.indent, b.top, std::min(w, double(b.image->width())), b.height},
                       cg::ImageFit::AspectFit);
      continue;
    }
    cg::drawSpans(canvas.cairo(), b.spans, b.style, kPageMargin + b.indent, b.top, w,
                  cg::colorFromARGB(b.ink));
  }
}

}  // namespace host::uikit
