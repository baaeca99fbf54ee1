#pragma once
// The texts shown to the user for the socket errors of the TCP and unicast UDP transports.

#include <string>

namespace zmt {

// The text of a Winsock error number (each begins with a blank and ends with a full stop); empty
// for a number without a text.
std::string SocketErrorMessage(int code);

// Shows the text of the number in a box with an OK button; shows nothing for a number without one.
void ShowSocketError(int code);

} // namespace zmt
