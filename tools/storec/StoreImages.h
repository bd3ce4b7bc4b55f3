#pragma once
// The store screens' bundle pictures (bars, category buttons, badges, card panels and
// dividers, progress bar, the buttons behind the configured image names), drawn at the
// sizes the screens lay them out at and labelled so that screenshots read.
#include <string>

namespace storec {
// Writes every picture into OUT_DIR (the bundle's res folder); 0, or 1 with a message.
int writeStoreImages(const std::string& outDir);
}  // namespace storec
