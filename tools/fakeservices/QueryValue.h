#pragma once
// The value of a name in a request target's query ("" when the name is not there).
#include <string>

namespace fakeservices {

inline std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  const std::string query = "&" + target.substr(q + 1);
  const size_t at = query.find("&" + name + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 2;
  return query.substr(start, query.find('&', start) - start);
}

}  // namespace fakeservices
