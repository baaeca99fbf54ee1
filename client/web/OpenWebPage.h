#pragma once
// The web lists' way into the browser. The browser and its engine live in a module of their own,
// loaded when the first list opens: the engine sets up a graphics context as soon as it is
// loaded, which would weigh on every run, though most never open a list.

#include <string>

namespace client {

// Loads the browser module once, then opens a web window on Url as OpenWebWindow does. False,
// after a box that says why, when the module cannot be loaded; false too when the window could
// not be made.
bool OpenWebPage(const std::string& Title, const std::string& Url, bool AddressBoxEnabled);

} // namespace client
