#pragma once
// The store's configuration texts that carry numbers ("RestoreNumItems": "%d of %d").
// The texts come from files outside the program, so they are never handed to printf:
// only integer conversions are filled, in order, and everything else stays as written.
#include <string>
#include <vector>

// Fills %d, %i and %u (with flags, width, precision and length modifiers) from `args` in
// order and turns "%%" into "%". Any other conversion ("%@", "%s", "%n", positional or
// starred ones), and an integer conversion left without an argument, is copied as it
// stands; arguments left over are ignored.
std::string FormatStoreText(const std::string& format, const std::vector<long long>& args);
