#pragma once
// The scene of an update test: a program folder whose name needs quoting, with an old program in
// it, a stand-in for the running program's process, and the new program, which writes the
// command line it was started with into "started".

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

class UpdateFolder {
public:
    static inline const QByteArray kOldProgram = "#!/bin/sh\necho old\n";
    static inline const QByteArray kNewProgram = "#!/bin/sh\nprintf '%s\\n' \"$@\" > started\n";

    UpdateFolder() : dir_(QDir::temp().filePath("up date's XXXXXX"))
    {
        EXPECT_TRUE(dir_.isValid());
        Write("Client.exe", kOldProgram);
    }

    QString Folder() const { return dir_.path(); }
    QString Path(const QString& name) const { return dir_.filePath(name); }
    QString Program() const { return Path("Client.exe"); }
    bool Exists(const QString& name) const { return QFile::exists(Path(name)); }
    QByteArray Read(const QString& name) const
    {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    void Write(const QString& name, const QByteArray& content, bool executable = true) const
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFile::ExeOwner);
    }

private:
    QTemporaryDir dir_;
};

// A process that lives until End: the running program the swap waits for.
class RunningProgram {
public:
    RunningProgram()
    {
        process_.start("sleep", {"60"});
        EXPECT_TRUE(process_.waitForStarted());
    }
    ~RunningProgram() { End(); }
    qint64 Pid() const { return process_.processId(); }
    // Ends it and collects it, so that its number is free at once.
    void End()
    {
        if (process_.state() == QProcess::NotRunning) return;
        process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};
