/*
 * Wraps a JSON value and a class name in one object and turns it into bytes or a file, and back.
 * The file functions add only whole-file reading and writing around the byte functions, so both
 * routes share one format and one check.
 */
#include "host/foundation/KeyedArchive.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/foundation/FileIO.h"
#include "host/foundation/Log.h"

namespace host {

std::string archiveData(const std::string& className, const nlohmann::json& value) {
  nlohmann::json doc = {{"$class", className}, {"$root", value}};
  // The replace handler writes U+FFFD for invalid UTF-8, where the default handler would throw;
  // such a string does not read back unchanged.
  return doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Archived> unarchiveData(const std::string& bytes) {
  // With exceptions off, a syntax error gives a discarded value, which the check below turns into
  // nullopt.
  nlohmann::json doc = nlohmann::json::parse(bytes, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("$class") || !doc["$class"].is_string() ||
      !doc.contains("$root")) {
    ZLOG_WARN("keyed archive: data is not an archive (%zu bytes)", bytes.size());
    return std::nullopt;
  }
  return Archived{doc["$class"].get<std::string>(), doc["$root"]};
}


bool archiveToFile(const std::string& path, const std::string& className, const nlohmann::json& value) {
  return writeFileReplacing(path, archiveData(className, value));
}

std::optional<Archived> unarchiveFile(const std::string& path) {
  auto bytes = readWholeFile(path);
  if (!bytes) return std::nullopt;
  return unarchiveData(*bytes);
}

}  // namespace host
