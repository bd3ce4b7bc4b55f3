// Arbitrary bytes as the gallery's and the advertising tracker's outside data. The first
// byte picks what the rest is: 0 the gallery's UTF-16 text file, 1 a loaded page and the
// page script's image list (split at the first NUL), 2 a tapped link's address, 3 the
// "cachedPage" file, 4 the "adtrackingevents" file, 5 the stored cross-promotion tags.
// What a reader accepted must write and read back the same.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "App/CoreData.h"
#include "StoreUI/AdTracking.h"
#include "StoreUI/VXGController.h"
#include "StoreUI/VXGPage.h"
#include "StoreUI/WexoTargetedCrossPromotion.h"
#include "host/foundation/Directories.h"
#include "host/foundation/UserDefaults.h"

namespace {

// The static initialiser runs on the first call only, so all inputs of a process share one
// temporary home, and files left by one input are still there for the next. The pattern is a
// writable array because mkdtemp fills in the XXXXXX in place.
void galleryFuzzHome() {
  static const bool made = [] {
    char pattern[] = "/tmp/zibs-fuzz-gallery-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (!dir) std::abort();
    const std::filesystem::path root(dir);
    std::filesystem::create_directories(root / "bundle");
    std::filesystem::create_directories(root / "home/Documents");
    std::filesystem::create_directories(root / "home/Caches");
    host::setDirectoryRoots({(root / "bundle").string(), (root / "home").string()});
    return true;
  }();
  (void)made;
}

// Accepts exactly 32 characters from 0-9 and A-F; lowercase hex is refused. The cast to unsigned
// char matters because isdigit is undefined for negative values.
bool upperHex32(const std::string& name) {
  if (name.size() != 32) return false;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c)) && (c < 'A' || c > 'F')) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  galleryFuzzHome();
  // The first byte is the selector, so an input of one byte gives the chosen reader an empty
  // string.
  const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 6) {
    case 0: {
      const auto table = VXGTextTable(bytes, "fr");
      if (table && !table->is_object()) std::abort();
      break;
    }
    case 1: {
      const size_t nul = bytes.find('\0');
      const std::string html = bytes.substr(0, nul);
      // Only the first NUL splits: "ab\0cd" gives html "ab" and sources "cd", and later NULs stay
      // in sources. Without a NUL the whole input is the page.
      const std::string sources = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
      const VXGRewrittenPage page = VXGRewritePage(html, sources);
      // The flag must agree both ways with a case-sensitive search for the text in the page as it
      // was before rewriting.
      if (page.serverError != (html.find("HTTP ERROR") != std::string::npos)) std::abort();
      // An image's name must follow from its address alone, so computing it again has to give the
      // same 32 digits.
      for (const auto& image : page.images)
        if (!upperHex32(image.name) || image.name != VXGImageName(image.address)) std::abort();
      break;
    }
    case 2: {
      const std::string query = VXGUrlQuery(bytes);
      const VXGLink link = VXGParseLinkQuery(query);
      // Without a single "=" no part can set anything.
      if (query.find('=') == std::string::npos &&
          (!link.productId.empty() || !link.category.empty() || link.featured || link.sidebar != 0))
        std::abort();
      (void)VXGUrlFragment(bytes);
      (void)VXGMayOpenExternally(bytes);
      break;
    }
    case 3: {
      SaveBytesForKey("cachedPage", bytes, false, true);
      VXGLoadCachedPage();
      if (const auto page = VXGCachedPage()) {
        const std::string kept = *page;
        VXGSetCachedPage(kept);
        VXGSaveCachedPage(true);
        VXGLoadCachedPage();
        // An empty optional never equals a string, so a page lost on the way aborts just like a
        // changed one.
        if (VXGCachedPage() != kept) std::abort();
      }
      ResetVXGForTesting();
      break;
    }
    case 4: {
      SaveBytesForKey("adtrackingevents", bytes, true, false);
      // Destroying the instance first keeps events held from an earlier input out of this check.
      AdTracking::destroyInstance();
      AdTracking& tracker = AdTracking::sharedInstance();
      if (tracker.events().size() > AdTracking::kMaxEvents) std::abort();
      std::vector<nlohmann::json> before;
      // The events are kept as encoded JSON because the tracker that holds them is destroyed
      // before the comparison.
      for (const auto& e : tracker.events()) before.push_back(e.encode());
      tracker.saveAdEvents();
      AdTracking::destroyInstance();
      std::vector<nlohmann::json> after;
      for (const auto& e : AdTracking::sharedInstance().events()) after.push_back(e.encode());
      if (before != after) std::abort();
      AdTracking::destroyInstance();
      break;
    }
    case 5: {
      // The defaults are cleared and filled before getComponent(), so the component is created
      // with this input's value in place.
      host::UserDefaults::resetStandard();
      host::UserDefaults::standard().setObject(WexoTargetedCrossPromotion::kDefaultsKey, bytes);
      WexoTargetedCrossPromotion::releaseComponent();
      WexoTargetedCrossPromotion& tags = WexoTargetedCrossPromotion::getComponent();
      const std::string flag = tags.getTargetingFlag();
      // Stored tags that are not a JSON object must give an empty targeting flag.
      if (!tags.getTargetingTags().is_object() && !flag.empty()) std::abort();
      tags.updateTag(2, "Y");
      // The written tag is only checked when the tags are an object; for other kinds the update
      // merely has to return.
      if (tags.getTargetingTags().is_object() && tags.tagValue(2) != "Y") std::abort();
      WexoTargetedCrossPromotion::releaseComponent();
      break;
    }
  }
  return 0;
}
