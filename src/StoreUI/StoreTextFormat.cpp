/*
 * Fills the integer conversions of a text from a list of numbers in one pass: a percent sign is
 * parsed ahead with a second index, and the text moves past the conversion only once it is known
 * to be one that can be filled. Only a specification rebuilt here from checked characters reaches
 * snprintf, never the text itself.
 */
#include "StoreUI/StoreTextFormat.h"

#include <cstdio>
#include <cstring>

std::string FormatStoreText(const std::string& format, const std::vector<long long>& args) {
  std::string out;
  size_t next = 0;
  size_t i = 0;
  while (i < format.size()) {
    const char ch = format[i];
    if (ch != '%') {
      out += ch;
      ++i;
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // Read the conversion: flags, width, precision, length, the conversion letter.
    size_t j = i + 1;
    std::string conversion = "%";
    while (j < format.size() && std::strchr("-+ #0", format[j])) conversion += format[j++];
    size_t digits = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 3) conversion += format[j++], ++digits;
    bool sound = !(j < format.size() && format[j] >= '0' && format[j] <= '9');  // widths up to 999
    if (sound && j < format.size() && format[j] == '.') {
      conversion += format[j++];
      digits = 0;
      while (j < format.size() && format[j] >= '0' && format[j] <= '9' && digits < 3) conversion += format[j++], ++digits;
      sound = !(j < format.size() && format[j] >= '0' && format[j] <= '9');
    }
    while (sound && j < format.size() && std::strchr("hlqjzt", format[j])) ++j;
    const char conv = j < format.size() ? format[j] : '\0';
    if (sound && (conv == 'd' || conv == 'i' || conv == 'u') && next < args.size()) {
      // Width and precision stop at 999, so the longest number is a sign and 999 digits, which
      // 1100 bytes hold.
      char buffer[1100];
      if (conv == 'u') {
        std::snprintf(buffer, sizeof buffer, (conversion + "llu").c_str(), static_cast<unsigned long long>(args[next]));
      } else {
        std::snprintf(buffer, sizeof buffer, (conversion + "lld").c_str(), args[next]);
      }
      ++next;
      out += buffer;
      i = j + 1;
      continue;
    }
    // Not ours to fill: the percent sign goes out as written and the rest follows as text.
    out += '%';
    // Only the percent sign is passed, so "%s %d" with {5} gives "%s 5": no argument is spent on
    // the part left as written.
    ++i;
  }
  return out;
}
