/*
 * Construction does all the work: it finds the tools, picks the account to run them as, writes the
 * password file, then runs initdb and pg_ctl start. A step that fails stores its reason in
 * problem_ and returns, so Ready() stays false and Problem() tells why. Run starts each tool and
 * waits for it, so the constructor blocks until the server takes connections or has failed. The
 * destructor stops a started server before the members, and with them the folder, are destroyed.
 */
#pragma once
// A PostgreSQL server of the test's own, in a temporary folder: a new cluster (initdb) started
// with pg_ctl, reached only through a Unix socket in that folder, with password login for one
// superuser. PostgreSQL refuses to run as root; a root test runs the server as the "postgres"
// user that Debian's packages create.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>

class PostgresServer {
public:
    static constexpr const char* User = "rbtest";
    // Names the socket file in the folder rather than a TCP port, so servers in different folders
    // can share the number.
    static constexpr int Port = 5432;

    explicit PostgresServer(const QString& Password)
    {
        const QString bin = BinFolder();
        if (bin.isEmpty()) {
            problem_ = QStringLiteral("PostgreSQL's initdb and pg_ctl are not installed");
            return;
        }
        if (geteuid() == 0) {
            const passwd* account = getpwnam("postgres");
            if (!account) {
                problem_ = QStringLiteral("running as root and there is no \"postgres\" user to run the server");
                return;
            }
            // Set for a root test only; while it is empty, GiveAway changes nothing and Run keeps
            // the test's own user.
            owner_ = std::make_pair(account->pw_uid, account->pw_gid);
        }
        if (!folder_.isValid() || !WriteFile(PasswordFile(), Password.toUtf8() + '\n')) {
            problem_ = QStringLiteral("the temporary folder cannot be written");
            return;
        }
        // Must come before initdb, which runs as the new owner and has to read the password file
        // and create the data folder here.
        if (!GiveAway(folder_.path()) || !GiveAway(PasswordFile())) return;
        if (!Run(bin + "/initdb", {"-D", DataFolder(), "-U", User, "--pwfile", PasswordFile(), "--auth",
                                   "scram-sha-256", "--no-locale", "-E", "UTF8", "--no-sync"}))
            return;
        // An empty listen_addresses turns TCP off and -k puts the socket in the folder. With fsync
        // off a crash may lose data, which is fine for a cluster that ends with the test.
        const QString options =
            QStringLiteral("-c listen_addresses= -k %1 -p %2 -c fsync=off").arg(folder_.path()).arg(Port);
        started_ =
            Run(bin + "/pg_ctl", {"-D", DataFolder(), "-l", LogFile(), "-w", "-t", "60", "-o", options, "start"});
    }

    ~PostgresServer()
    {
        // Immediate mode skips the shutdown checkpoint, as the data is thrown away anyway.
        if (started_) Run(BinFolder() + "/pg_ctl", {"-D", DataFolder(), "-m", "immediate", "-w", "stop"});
    }
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    bool Ready() const { return started_; }
    // Why the server did not start.
    const QString& Problem() const { return problem_; }
    // Where the socket is: the host name for libpq.
    QString SocketFolder() const { return folder_.path(); }

private:
    static QString BinFolder()
    {
        QDir versions(QStringLiteral("/usr/lib/postgresql"));
        const QStringList found = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        // Walks the names in reverse text order, so with 15 and 16 installed 16 is tried first; a
        // version lacking either tool is passed over.
        for (auto version = found.rbegin(); version != found.rend(); ++version) {
            QString bin = versions.filePath(*version + "/bin");
            if (QFile::exists(bin + "/initdb") && QFile::exists(bin + "/pg_ctl")) return bin;
        }
        return {};
    }
    QString DataFolder() const { return folder_.filePath(QStringLiteral("data")); }
    QString PasswordFile() const { return folder_.filePath(QStringLiteral("password")); }
    QString LogFile() const { return folder_.filePath(QStringLiteral("server.log")); }

    static bool WriteFile(const QString& Path, const QByteArray& Bytes)
    {
        QFile file(Path);
        return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
    }
    bool GiveAway(const QString& Path)
    {
        if (!owner_ || chown(QFile::encodeName(Path).constData(), owner_->first, owner_->second) == 0) return true;
        problem_ = QStringLiteral("cannot hand %1 to the postgres user").arg(Path);
        return false;
    }

    // Runs a server tool as the server's user; on a failure Problem holds its output.
    bool Run(const QString& Program, const QStringList& Arguments) const
    {
        QProcess tool;
        // The folder belongs to the server's user by now, whereas the test's own working directory
        // may be closed to that user.
        tool.setWorkingDirectory(folder_.path());
        tool.setProcessChannelMode(QProcess::MergedChannels);
        if (owner_) {
            tool.setChildProcessModifier([uid = owner_->first, gid = owner_->second] {
                // The order matters: once setuid has given up root, the groups can no longer be
                // changed. Exit code 126 makes Run report a failure.
                if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) _exit(126);
            });
        }
        tool.start(Program, Arguments);
        // The 90 seconds exceed the 60 that pg_ctl waits, so its own time-out message arrives
        // first.
        const bool ok =
            tool.waitForFinished(90000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
        if (!ok) {
            QFile log(LogFile());
            // The last 2000 bytes of the server's log, as pg_ctl itself says little about why a
            // start failed; empty if initdb failed before there was a log.
            const QByteArray logText = log.open(QIODevice::ReadOnly) ? log.readAll().right(2000) : QByteArray();
            problem_ = QStringLiteral("%1 failed: %2 %3")
                           .arg(Program, QString::fromLocal8Bit(tool.readAll()), QString::fromLocal8Bit(logText));
        }
        return ok;
    }

    QTemporaryDir folder_;
    std::optional<std::pair<uid_t, gid_t>> owner_;
    // Mutable because Run is const yet records its failure here.
    mutable QString problem_;
    bool started_ = false;
};
