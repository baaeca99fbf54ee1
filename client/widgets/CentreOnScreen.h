#pragma once
// Puts a window in the middle of the primary screen's free area, where the dialogs open.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace client {

// Without a screen the window stays where it is.
inline void CentreOnScreen(QWidget& Window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        Window.move(screen->availableGeometry().center() - Window.rect().center());
}

} // namespace client
