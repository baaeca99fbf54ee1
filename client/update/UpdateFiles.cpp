/*
 * Opens and replaces files by system calls where QFile would follow a link. OpenUpdateFile hands
 * out a checked descriptor that its caller must close; ReplaceUpdateFile writes a temporary file
 * and renames it into place. Both report failure through Problem, a text ready for the user, which
 * they leave untouched on success.
 */
#include "client/update/UpdateFiles.h"

#include "platform/Latin1.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace client {
namespace {

std::string FileProblem(const QString& Path, const char* Utf8Why)
{
    return platform::ToLatin1(QString::fromUtf8("le fichier %1 du dossier du programme %2")
                                  .arg(QFileInfo(Path).fileName(), QString::fromUtf8(Utf8Why)));
}

std::string OpenProblem(const QString& Path, int Error)
{
    // With O_NOFOLLOW, open reports a link in the last part of the path as ELOOP.
    if (Error == ELOOP) return FileProblem(Path, "est un lien symbolique");
    return FileProblem(Path, "ne peut pas être ouvert") + " (" + std::strerror(Error) + ")";
}

} // namespace

int OpenUpdateFile(const QString& Path, int Flags, std::string& Problem)
{
    const int fd = open(QFile::encodeName(Path).constData(), Flags | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0) {
        Problem = OpenProblem(Path, errno);
        return -1;
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the file tested is the very one that is returned.
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(fd);
        Problem = FileProblem(Path, "n'est pas un fichier ordinaire");
        return -1;
    }
    // Non-blocking only so that opening a planted pipe cannot hang the program.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

bool ReplaceUpdateFile(const QString& Path, const QByteArray& Content, std::string& Problem)
{
    const QByteArray path = QFile::encodeName(Path);
    struct stat status {};
    // A path that does not exist yet passes: there is nothing to refuse.
    if (lstat(path.constData(), &status) == 0 && !S_ISREG(status.st_mode)) {
        Problem =
            FileProblem(Path, S_ISLNK(status.st_mode) ? "est un lien symbolique" : "n'est pas un fichier ordinaire");
        return false;
    }
    // A fresh name, created exclusively (mode 0600), so nothing planted can stand in for it.
    QTemporaryFile fresh(Path + ".XXXXXX");
    // The flush has to come before the rename, or a reader could find the new name with part of
    // the content missing.
    if (!fresh.open() || fresh.write(Content) != Content.size() || !fresh.flush()) {
        Problem = FileProblem(Path, "ne peut pas être écrit");
        return false;
    }
    // rename replaces whatever has the name by then, a link included, and never follows it.
    if (rename(QFile::encodeName(fresh.fileName()).constData(), path.constData()) != 0) {
        Problem = FileProblem(Path, "ne peut pas être écrit") + " (" + std::strerror(errno) + ")";
        return false;
    }
    // Until here each failure lets the destructor delete the temporary file. After the rename its
    // old name no longer belongs to this object.
    fresh.setAutoRemove(false);
    return true;
}

} // namespace client
