#pragma once
// Unicode facts the text checks and limits need: characters of UTF-8 text, the
// alphanumeric class (letters, marks and digits of every script) and lengths counted in
// UTF-16 units, as the platform's strings count them.
#include <cstddef>
#include <string>
#include <vector>

namespace host {

// The code points of UTF-8 text; a malformed sequence gives U+FFFD.
std::vector<char32_t> codePoints(const std::string& utf8);
// Letters, marks and numbers of any script (general categories L*, M*, N*).
bool isAlphanumeric(char32_t c);
bool isDecimalDigit(char32_t c);
// The number of UTF-16 units the text takes (a character beyond the BMP counts 2).
size_t utf16Length(const std::string& utf8);

}  // namespace host
