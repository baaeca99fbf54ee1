#pragma once
// The browser module's one entry: OpenWebWindow behind a plain C name, for OpenWebPage to find.
// The module takes the program's own settings and message boxes from the program, which exports
// its symbols for it.

namespace client {

using TOpenWebWindowEntry = bool (*)(const char* Title, const char* Url, bool AddressBoxEnabled);
inline constexpr const char* kOpenWebWindowEntry = "rb_open_web_window";

} // namespace client
