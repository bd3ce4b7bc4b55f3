/*
 * Loads a sample catalogue's store replies into a map by path and language, and tells which
 * language a request wants. ReadStoreReplies handles one language file at a time: it fills in the
 * server address, parses the text, corrects the pack sizes and merges the bodies into the map.
 */
#include "fakeservices/StoreReplyRoutes.h"

#include <cctype>

#include "fakeservices/QueryValue.h"
#include "host/foundation/FileIO.h"

namespace fakeservices {
namespace {

// Accepts "fr", "FR-ca" and "fr_CA" but not "fra". The casts matter because std::tolower is
// undefined for negative char values.
bool isFrenchCode(const std::string& code) {
  if (code.size() < 2 || std::tolower(static_cast<unsigned char>(code[0])) != 'f' ||
      std::tolower(static_cast<unsigned char>(code[1])) != 'r')
    return false;
  return code.size() == 2 || code[2] == '-' || code[2] == '_';
}

// Item 1234 takes the size of packs/1234.zip. An item whose pack cannot be measured keeps the
// catalogue's size, since the error_code overload does not throw.
void sizesFollowPacks(nlohmann::json& services, const std::filesystem::path& packs) {
  if (!services.contains("/product/api/core/getAvailableItems")) return;
  auto& items = services["/product/api/core/getAvailableItems"];
  if (!items.is_object() || !items.contains("productData") || !items["productData"].is_array()) return;
  for (auto& item : items["productData"]) {
    if (!item.is_object() || !item.contains("sellId") || !item["sellId"].is_number_integer()) continue;
    std::error_code sizeError;
    const auto size =
        std::filesystem::file_size(packs / (std::to_string(item["sellId"].get<long long>()) + ".zip"), sizeError);
    if (!sizeError) item["size"] = size;
  }
}

}  // namespace

std::string StoreRequestLanguage(const testsupport::FakeServer::Request& request) {
  // The first non-empty value decides, so langCode=de gives "en" even beside language=fr.
  for (const char* name : {"langCode", "language"}) {
    const std::string code = FormValue(request.target, request.body, name);
    if (!code.empty()) return isFrenchCode(code) ? "fr" : "en";
  }
  return "en";
}

bool ReadStoreReplies(const std::filesystem::path& catalogue, const std::string& base, StoreReplies* replies,
                      std::string* error) {
  replies->clear();
  for (const char* language : {"en", "fr"}) {
    const std::string name = std::string(language) == "en" ? "services.json" : "services_" + std::string(language) + ".json";
    const auto text = host::readWholeFile((catalogue / name).string());
    // A missing French file is skipped, but one that is present and not a JSON object fails the
    // whole read below.
    if (!text && std::string(language) != "en") continue;
    if (!text) {
      if (error) *error = "cannot read " + (catalogue / name).string();
      return false;
    }
    nlohmann::json services = nlohmann::json::parse(ReplaceAll(*text, "@SERVER@", base), nullptr, false);
    if (!services.is_object()) {
      if (error) *error = (catalogue / name).string() + " is not an object";
      return false;
    }
    sizesFollowPacks(services, catalogue / "packs");
    for (const auto& [path, body] : services.items()) (*replies)[path][language] = body;
  }
  return true;
}

}  // namespace fakeservices
