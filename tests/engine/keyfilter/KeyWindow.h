#pragma once
// A real (offscreen) window that takes the keyboard focus and records the key events it
// receives, and key events that reach it the way the window system delivers them.

#include "tests/support/ProcessEvents.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

#include <string>
#include <vector>

// Qt's own entry for a window-system key event, as its test library uses it: delivered at once.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods, const QString& text,
                                    bool autorep, ushort count);

namespace enginetest {

class KeyWindow : public QWidget {
public:
    KeyWindow()
    {
        setFocusPolicy(Qt::StrongFocus);
        resize(200, 100);
        show();
        activateWindow();
        setFocus();
        ProcessEventsUntil([this] { return QGuiApplication::focusWindow() == windowHandle(); });
    }

    // A key down or up as the window system reports it.
    void Key(bool down, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false)
    {
        const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
        qt_handleKeyEvent(windowHandle(), down ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, text,
                          autoRepeat, 1);
    }

    // Every key event the widget received: "+" down, "-" up, "r" for a repeat, then the key.
    std::vector<std::string> seen;

protected:
    void keyPressEvent(QKeyEvent* event) override { Record("+", event); }
    void keyReleaseEvent(QKeyEvent* event) override { Record("-", event); }

private:
    void Record(const std::string& what, const QKeyEvent* event)
    {
        seen.push_back(what + (event->isAutoRepeat() ? "r" : "") + std::to_string(event->key()));
    }
};

} // namespace enginetest
