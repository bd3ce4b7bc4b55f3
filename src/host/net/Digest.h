#pragma once
// Message digests (OpenSSL's libcrypto): raw bytes and lower-case hexadecimal text.
#include <string>
#include <string_view>

namespace host::net {

std::string sha256(std::string_view bytes);  // 32 bytes
std::string md5(std::string_view bytes);     // 16 bytes
std::string hexLower(std::string_view bytes);
std::string hexUpper(std::string_view bytes);
inline std::string sha256Hex(std::string_view bytes) { return hexLower(sha256(bytes)); }
inline std::string md5Hex(std::string_view bytes) { return hexLower(md5(bytes)); }

}  // namespace host::net
