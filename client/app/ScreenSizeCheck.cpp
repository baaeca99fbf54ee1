/*
 * Reads the primary screen's size and compares it with the minimum, telling the user when it falls
 * short.
 */
#include "client/app/ScreenSizeCheck.h"

#include "platform/MessageBox.h"

#include <QGuiApplication>
#include <QScreen>

namespace client {

QSize PrimaryScreenSize()
{
    const QScreen* screen =
        qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
    // QSize() is -1 x -1, so a missing screen fails the check.
    return screen ? screen->size() : QSize();
}

bool CheckScreenSize(QSize screen)
{
    if (screen.width() >= MinimalScreenWidth && screen.height() >= MinimalScreenHeight) return true;
    platform::ShowMessage(ScreenTooSmallText);
    return false;
}

} // namespace client
