/*
 * Writes a shell script that replaces the program's file after the program has ended, and starts
 * it detached. StartSwapScript opens the lock and the log, puts the text from SwapScriptText in
 * the folder and hands the descriptors to the shell. TUpdateLock keeps a second update out while
 * the first downloads; the script then takes the same lock through its own descriptor. A failure
 * before the start comes back as a text, one after it goes to the log.
 */
#include "client/update/UpdateSwap.h"

#include "client/settings/HandedPassword.h"
#include "client/update/UpdateFiles.h"

#include "platform/DetachedProcess.h"
#include "platform/Latin1.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace client {
namespace {

// A word for the shell, quoted so that nothing in it is read by the shell.
QString Quoted(const QString& Word)
{
    // Within single quotes only the quote itself is special: it closes the word, adds an escaped
    // quote and opens it again, so "it's" becomes 'it'\''s'. An empty word becomes '' and stays an
    // argument.
    QString quoted = Word;
    quoted.replace("'", "'\\''");
    return "'" + quoted + "'";
}

// The script's log comes on descriptor 8 and the folder's lock file on 9, opened by the program,
// which refuses links: the shell's own redirections would follow them. The new program inherits
// the pipe of the password on descriptor 7.
constexpr int kPasswordDescriptor = 7;
// The order of steps matters. The lock comes first, so a script that cannot get it touches no
// file. The old program is moved to @OLD@ before the new one takes its name, and is moved back if
// that second move fails. give_up deletes the download and the script. The program is started in
// the background, so the shell can go on to clean up.
const char* const kScript = R"script(#!/bin/sh
# Puts the downloaded program in the place of the running one once that has ended, starts it
# with the same command line and deletes itself. Written by the program for one update.
log() { printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$*" >&8; }
if ! flock -w @WAIT_SECONDS@ 9; then
  log 'update: another update holds the lock; this one does nothing'
  exit 0
fi
give_up() {
  log "update: $1; the program is left as it was"
  rm -f -- @DOWNLOAD@ @SELF@
  exit 1
}
polls=@POLLS@
while kill -0 @PID@ 2>/dev/null; do
  polls=$((polls - 1))
  [ "$polls" -gt 0 ] || give_up 'the program did not end within @WAIT_MS@ ms'
  sleep 0.05
done
rm -f -- @OLD@
mv -f -- @PROGRAM@ @OLD@ || give_up 'the program file cannot be renamed'
if ! mv -f -- @DOWNLOAD@ @PROGRAM@; then
  mv -f -- @OLD@ @PROGRAM@
  give_up 'the new program cannot be put in place'
fi
# The new program must not keep the log and the lock for its whole run.
cd @FOLDER@ && @COMMAND@ </dev/null >/dev/null 2>&1 8>&- 9>&- &
# The program made the log for this update: an empty one says nothing.
[ -s @LOG@ ] || rm -f -- @LOG@
rm -f -- @SELF@
)script";

std::string Text(const char* Utf8) { return platform::ToLatin1(QString::fromUtf8(Utf8)); }

// A descriptor closed when it goes.
class Descriptor {
public:
    // Takes over Fd. A negative one, from a failed open, is allowed and is not closed.
    explicit Descriptor(int Fd) : fd_(Fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) close(fd_);
    }
    // A copy would close the same number twice, and by then it could belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Fd() const { return fd_; }

private:
    int fd_;
};

// Replaces every "@NAME@" of the template by its value in one pass, so that a value (a path
// holding "@") is never expanded again.
QString Expand(const QString& Template, const QMap<QString, QString>& Values)
{
    QString text;
    qsizetype at = 0;
    while (at < Template.size()) {
        const qsizetype open = Template.indexOf('@', at);
        const qsizetype close = open < 0 ? -1 : Template.indexOf('@', open + 1);
        const auto value = close < 0 ? Values.end() : Values.find(Template.mid(open + 1, close - open - 1));
        // An "@" that opens no known name is copied as text, and the search goes on right after
        // it. In "a@b@PID@" the name "b" is unknown, so "a@" is copied, and "@PID@" is still
        // found.
        if (value == Values.end()) {
            const qsizetype to = open < 0 ? Template.size() : open + 1;
            text += Template.mid(at, to - at);
            at = to;
            continue;
        }
        text += Template.mid(at, open - at) + *value;
        at = close + 1;
    }
    return text;
}

} // namespace

TUpdateLock::TUpdateLock(const QString& Folder)
{
    fd_ = OpenUpdateFile(QDir(Folder).filePath(kUpdateLockName), O_RDWR | O_CREAT, problem_);
    // LOCK_NB makes this return at once. EWOULDBLOCK means that another open of the file holds the
    // lock; other errors leave busy_ as it was, so the caller can report them.
    if (fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        busy_ = errno == EWOULDBLOCK;
        problem_ = Text("le verrou de la mise à jour ne peut pas être pris");
        close(fd_);
        fd_ = -1;
    }
}

TUpdateLock::~TUpdateLock()
{
    // Closing the descriptor releases the lock. The file itself stays, so the next update locks
    // the same one.
    if (fd_ >= 0) close(fd_);
}

QString SwapScriptText(const TSwapPlan& Plan)
{
    const QFileInfo program(Plan.ProgramPath);
    const QDir folder = program.absoluteDir();
    QString command = Quoted(program.absoluteFilePath());
    for (const QString& argument : Plan.Arguments) command += " " + Quoted(argument);
    // With WaitMs 60000 the script gets "60.000" seconds for the lock and 1200 polls for the
    // program's end. The two waits follow each other, so together they can take about twice
    // WaitMs. Below 50 ms the division gives 0, which max raises to one poll.
    return Expand(kScript, {
                               {"LOG", Quoted(folder.filePath(kUpdateLogName))},
                               {"WAIT_SECONDS", QString::number(Plan.WaitMs / 1000.0, 'f', 3)},
                               {"WAIT_MS", QString::number(Plan.WaitMs)},
                               // One poll every 50 ms.
                               {"POLLS", QString::number(std::max(1, Plan.WaitMs / 50))},
                               {"PID", QString::number(Plan.ProcessId)},
                               {"DOWNLOAD", Quoted(folder.filePath(kDownloadName))},
                               {"SELF", Quoted(folder.filePath(kSwapScriptName))},
                               {"PROGRAM", Quoted(program.absoluteFilePath())},
                               {"OLD", Quoted(program.absoluteFilePath() + ".OLD")},
                               {"FOLDER", Quoted(folder.absolutePath())},
                               {"COMMAND", command},
                           });
}

std::string StartSwapScript(const TSwapPlan& Plan)
{
    const QDir folder = QFileInfo(Plan.ProgramPath).absoluteDir();
    std::string problem;
    // Opened here but not locked: a separate open has a lock of its own, so the script's flock
    // waits until the caller's TUpdateLock is gone.
    const Descriptor lock(OpenUpdateFile(folder.filePath(kUpdateLockName), O_RDWR | O_CREAT, problem));
    if (lock.Fd() < 0) return problem;
    const Descriptor log(OpenUpdateFile(folder.filePath(kUpdateLogName), O_WRONLY | O_APPEND | O_CREAT, problem));
    if (log.Fd() < 0) return problem;
    // A script of an earlier update may still be read by its shell: replace the file, never rewrite it.
    const QString path = folder.filePath(kSwapScriptName);
    if (!ReplaceUpdateFile(path, SwapScriptText(Plan).toUtf8(), problem)) return problem;
    platform::DetachedStart start{"/bin/sh", {path}, folder.absolutePath(), {{log.Fd(), 8}, {lock.Fd(), 9}}, {}};
    // Without a password there is no pipe and no variable, and the new program starts without
    // either. Otherwise the environment carries only the descriptor's number, not the password.
    const Descriptor password(Plan.Password.empty() ? -1 : PasswordPipe(Plan.Password));
    if (password.Fd() >= 0) {
        start.Descriptors.emplace_back(password.Fd(), kPasswordDescriptor);
        start.Environment.emplace_back(kPasswordDescriptorVariable, QByteArray::number(kPasswordDescriptor));
    }
    if (platform::StartDetached(start)) return {};
    // A script that never ran cannot delete itself.
    QFile::remove(path);
    return Text("la mise à jour ne peut pas être lancée");
}

} // namespace client
