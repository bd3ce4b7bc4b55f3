#pragma once
// Named pasteboards: a process-wide registry of pasteboards by name, each with an optional
// text. A lookup never creates one.
#include <optional>
#include <string>

namespace host::uikit {

struct PasteboardLookup {
  bool exists = false;
  std::optional<std::string> text;  // unset when the pasteboard holds no text
};

// The pasteboard named name, looked up without creating it.
PasteboardLookup pasteboardWithName(const std::string& name);
// Creates the pasteboard when missing and sets (or, with nullopt, clears) its text.
void setPasteboardText(const std::string& name, std::optional<std::string> text);
void removePasteboard(const std::string& name);
void removeAllPasteboards();

}  // namespace host::uikit
