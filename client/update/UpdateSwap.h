#pragma once
// The swap of a downloaded program for the running one. The program cannot replace its own file
// while it runs, so a shell script does it after the program has ended: it waits (for a bounded
// time) for the program's process to end, renames the program file to its name + ".OLD", puts
// the download in its place, starts it with the program's command line and deletes itself.
//
// Every step of an update (download, script, swap) runs holding the folder's lock file, so that
// a second update started while one waits does nothing.

#include <QString>
#include <QStringList>

#include <string>

namespace client {

// The folder's update lock (an flock on "update.lock" in the folder), held while the object lives.
// A link planted under the lock's name is refused, not followed.
class TUpdateLock {
public:
    explicit TUpdateLock(const QString& Folder);
    ~TUpdateLock();
    TUpdateLock(const TUpdateLock&) = delete;
    TUpdateLock& operator=(const TUpdateLock&) = delete;

    bool Held() const { return fd_ >= 0; }
    // Not held because another update (a program or a waiting script) holds it; else the lock
    // file could not be made.
    bool Busy() const { return busy_; }
    // Why it is not held, as the user reads it (a system text).
    const std::string& Problem() const { return problem_; }

private:
    int fd_ = -1;
    bool busy_ = false;
    std::string problem_;
};

inline constexpr const char* kDownloadName = "tmp.exe";
inline constexpr const char* kSwapScriptName = "rename.sh";
inline constexpr const char* kUpdateLockName = "update.lock";
// The script's log: why it gave up.
inline constexpr const char* kUpdateLogName = "update.log";

struct TSwapPlan {
    // The running program's file; the download lies beside it.
    QString ProgramPath;
    // The command line after the program path, passed on to the new program.
    QStringList Arguments;
    qint64 ProcessId = 0;
    // How long the script waits for the lock and then for the program to end.
    int WaitMs = 60000;
    // The password the program was started with: the new program gets it through a pipe
    // (client/HandedPassword.h), never in the script or on its command line. Empty: none.
    std::string Password;
};

// The script for the plan; every path and argument quoted for the shell.
QString SwapScriptText(const TSwapPlan& Plan);

// Writes the script into the program's folder (replacing a leftover as a whole, never in place)
// and starts it detached, handing it its log and the lock file; empty when it runs, else why not
// (a system text), with the script removed again. The lock file, the log and the script are
// refused when a link stands under their names. Call it holding the folder's lock and release
// the lock afterwards: the script takes it over.
std::string StartSwapScript(const TSwapPlan& Plan);

} // namespace client
