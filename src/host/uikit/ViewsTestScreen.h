#pragma once
// A screen for trying the platform views inside a running program (debug builds open it
// from an incoming URL): a navigation controller over a grouped table whose rows push a
// text view, a page of controls and a long list, presented over the key window's root
// controller and laid out for the interface orientation. "Done" takes it down.
namespace host::uikit {

// Answers false (with a log line) when there is no key window with a root controller or
// a presentation is already up.
bool presentViewsTestScreen();

}  // namespace host::uikit
