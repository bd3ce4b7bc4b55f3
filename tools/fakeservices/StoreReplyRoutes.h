#pragma once
// The store's replies of a sample catalogue (storec --catalogue): the bodies by request
// path of DIR/services.json in English and of DIR/services_fr.json in French, each
// request answered in the language it asks for.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "support/FakeServer.h"

namespace fakeservices {

// The language of a store request: "fr" when its "langCode" (the product service) or
// "language" (the message service) value, from the query or the form body, is French
// ("fr", or "fr" with a region), "en" otherwise.
std::string StoreRequestLanguage(const testsupport::FakeServer::Request& request);

// The bodies by path, then by language ("en" always there).
using StoreReplies = std::map<std::string, std::map<std::string, nlohmann::json>>;

// Reads the catalogue's replies with "@SERVER@" replaced by base; a language without its
// file, or without a path, is answered in English. The item sizes follow the packs in
// DIR/packs (a pack replaced by a content pack of another size is announced with its own).
// False with the reason in error when the English replies cannot be read.
bool ReadStoreReplies(const std::filesystem::path& catalogue, const std::string& base, StoreReplies* replies,
                      std::string* error);

}  // namespace fakeservices
