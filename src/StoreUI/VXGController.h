#pragma once
// The more-games gallery's entry points used at the online layer's start.
#include <nlohmann/json.hpp>
#include <optional>

// Loads the gallery's archived page ("cachedPage" in Caches); an unreadable one is dropped.
void VXGLoadCachedPage();
const std::optional<nlohmann::json>& VXGCachedPage();
void VXGDropCachedPage();
