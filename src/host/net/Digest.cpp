/*
 * Hashes byte strings in one step through OpenSSL's EVP layer and writes bytes as hexadecimal text
 * in either letter case.
 */
#include "host/net/Digest.h"

#include <openssl/evp.h>

namespace host::net {
namespace {
std::string digestWith(const EVP_MD* md, std::string_view bytes) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int len = 0;
  // A failed digest gives an empty string, which hexLower then turns into empty text.
  if (EVP_Digest(bytes.data(), bytes.size(), out, &len, md, nullptr) != 1) return {};
  return std::string(reinterpret_cast<char*>(out), len);
}
std::string hexWith(std::string_view bytes, const char* digits) {
  std::string s;
  s.reserve(bytes.size() * 2);
  // Unsigned, so c >> 4 stays within 0 to 15: 0xAF gives digits[10], then digits[15].
  for (unsigned char c : bytes) {
    s += digits[c >> 4];
    s += digits[c & 15];
  }
  return s;
}
}  // namespace

std::string sha256(std::string_view bytes) { return digestWith(EVP_sha256(), bytes); }
std::string md5(std::string_view bytes) { return digestWith(EVP_md5(), bytes); }
std::string hexLower(std::string_view bytes) { return hexWith(bytes, "0123456789abcdef"); }
std::string hexUpper(std::string_view bytes) { return hexWith(bytes, "0123456789ABCDEF"); }

}  // namespace host::net
