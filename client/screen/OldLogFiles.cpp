#include "client/screen/OldLogFiles.h"

#include <QDir>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace client {
namespace {

constexpr int kDays = 20;
constexpr int kNumbers = 100;

// Removes Name inside the open folder when it is a regular file; a link is looked at, not through.
bool RemoveRegularFile(int Folder, const QByteArray& Name)
{
    struct stat info {};
    if (fstatat(Folder, Name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode)) return false;
    return unlinkat(Folder, Name.constData(), 0) == 0;
}

} // namespace

QString LogFolder()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("RemoteBuyer/log");
}

int DeleteOldLogFiles(const QString& Folder, const QDateTime& Now)
{
    // Opened once without following a link, so every name below is looked up in this very folder.
    const int folder = open(QFile::encodeName(Folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0) return 0;
    int deleted = 0;
    for (int d = 0; d <= kDays; ++d) {
        const QByteArray day = Now.addDays(-d).toString("yyyyMMdd").toLatin1();
        deleted += RemoveRegularFile(folder, day + ".txt");
        for (int n = 1; n <= kNumbers; ++n)
            deleted += RemoveRegularFile(folder, day + "_" + QByteArray::number(n) + ".txt");
    }
    close(folder);
    return deleted;
}

} // namespace client
