#pragma once
// The sample store catalogue: replies, descriptor packs, pictures and the payment
// service's state file, from one readable description.
#include <filesystem>
#include <nlohmann/json.hpp>

namespace storec {
// 0 on success; 1 with a line on stderr otherwise.
int writeCatalogue(const nlohmann::json& catalogue, const std::filesystem::path& outDir);
}  // namespace storec
