#include "client/app/SingleInstanceGuard.h"

#include "platform/MessageBox.h"

#include <QDir>
#include <QStandardPaths>

namespace client {

QString SingleInstanceGuard::DefaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
}

SingleInstanceGuard::SingleInstanceGuard(const QString& folder)
        : lock_(QDir(folder).filePath(QString::fromLatin1(LockName) + ".lock"))
{
    // Stale only when its process is gone: a copy that runs for days keeps its lock.
    lock_.setStaleLockTime(0);
    QDir().mkpath(folder);
}

bool SingleInstanceGuard::Take()
{
    if (lock_.tryLock(0)) return true;
    platform::ShowMessage(AlreadyRunningText, {}, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
}

} // namespace client
