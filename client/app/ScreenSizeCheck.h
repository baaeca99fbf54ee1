#pragma once
// The program needs a screen of at least 800 x 600 pixels.

#include <QSize>

namespace client {

inline constexpr int MinimalScreenWidth = 800;
inline constexpr int MinimalScreenHeight = 600;
inline constexpr const char* ScreenTooSmallText = "Minimal r\xE9solution d'ecran est 800 x 600.";

// The primary screen's size; empty when there is no screen.
QSize PrimaryScreenSize();

// True when the screen is large enough; otherwise shows the box and gives false.
bool CheckScreenSize(QSize screen);

} // namespace client
