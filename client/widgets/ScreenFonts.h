#pragma once
// The one font of the clock screen and its lot display. Its metrics match those the layout was
// drawn for (the set-up script installs it); every size of the screen is a pixel size of it.

#include <QFont>

namespace client {

inline constexpr const char* kScreenFontFamily = "Liberation Sans";

// The screen's font at Pixels, bold unless told otherwise.
inline QFont ScreenFont(int Pixels, bool Bold = true)
{
    QFont font(kScreenFontFamily);
    font.setPixelSize(Pixels);
    font.setBold(Bold);
    return font;
}

} // namespace client
