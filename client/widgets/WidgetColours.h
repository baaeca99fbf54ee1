#pragma once
// The colours of the screens' panels: a filled background and a text colour, in the palette.

#include <QColor>
#include <QWidget>

namespace client {

inline const QColor kNavy(0, 0, 128);
inline const QColor kRed(255, 0, 0);
inline const QColor kLime(0, 255, 0);
inline const QColor kYellow(255, 255, 0);

// The widget fills its background with Colour.
inline void SetBackground(QWidget* Widget, const QColor& Colour)
{
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::Window, Colour);
    Widget->setPalette(palette);
    Widget->setAutoFillBackground(true);
}

inline void SetTextColour(QWidget* Widget, const QColor& Colour)
{
    QPalette palette = Widget->palette();
    palette.setColor(QPalette::WindowText, Colour);
    Widget->setPalette(palette);
}

inline QColor Background(const QWidget* Widget) { return Widget->palette().color(QPalette::Window); }
inline QColor TextColour(const QWidget* Widget) { return Widget->palette().color(QPalette::WindowText); }

} // namespace client
