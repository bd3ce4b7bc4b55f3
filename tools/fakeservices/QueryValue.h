#pragma once
// The value of a name in a request target's query ("" when the name is not there), a form
// value decoded as sent ("%XX" escapes and "+" for a blank), and a request's form value.
#include <string>

namespace fakeservices {

// The text with every from replaced by to.
inline std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

inline std::string QueryValue(const std::string& target, const std::string& name) {
  const size_t q = target.find('?');
  if (q == std::string::npos) return std::string();
  const std::string query = "&" + target.substr(q + 1);
  const size_t at = query.find("&" + name + "=");
  if (at == std::string::npos) return std::string();
  const size_t start = at + name.size() + 2;
  return query.substr(start, query.find('&', start) - start);
}

inline int QueryHexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A malformed escape stays as it stands.
inline std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && QueryHexDigit(text[i + 1]) >= 0 && QueryHexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(QueryHexDigit(text[i + 1]) * 16 + QueryHexDigit(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

// A form value of a request, from its target's query or else its form-encoded body,
// decoded ("" when the name is in neither).
inline std::string FormValue(const std::string& target, const std::string& body, const std::string& name) {
  std::string value = QueryValue(target, name);
  if (value.empty()) value = QueryValue("?" + body, name);
  return PercentDecoded(value);
}

}  // namespace fakeservices
