// The idle program: how often the remote_buyer program wakes up per second while it waits at its
// start-up dialog, against a bare Qt program with one window shown, both counted in the same run
// from the context switches of all their threads (/proc/<pid>/task/*/status). Prints the
// "figure" line and the "target" line: at most one wake-up per second more than the bare program,
// whose window has a line edit in focus as the dialog has its password: its caret blinks.
//
//   idle_bench          both programs
//   idle_bench bare     the bare program itself, until it is killed
#include "platform/RegistryStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// Past the start-up dialog, which opens half a second after the main window.
constexpr int kSettleMs = 2000;
constexpr int kCountMs = 4000;
constexpr double kExtraWakeupsLimit = 1.0;

// The context switches of every thread of Pid so far; nullopt once it is gone.
std::optional<long long> ContextSwitches(qint64 Pid)
{
    const QDir tasks(QString("/proc/%1/task").arg(Pid));
    if (!tasks.exists()) return std::nullopt;
    long long total = 0;
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + "/status"));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return total;
}

// Wake-ups per second of Program once it has settled; nullopt when it did not run throughout.
std::optional<double> WakeupsPerSecond(const QString& Program, const QStringList& Arguments,
                                       const QProcessEnvironment& Environment)
{
    QProcess run;
    run.setProcessEnvironment(Environment);
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    run.start(Program, Arguments);
    if (!run.waitForStarted()) return std::nullopt;
    QThread::msleep(kSettleMs);
    const std::optional<long long> before = ContextSwitches(run.processId());
    QThread::msleep(kCountMs);
    const std::optional<long long> after = ContextSwitches(run.processId());
    const bool ran = run.state() == QProcess::Running;
    run.kill();
    run.waitForFinished();
    if (!ran || !before || !after) return std::nullopt;
    return static_cast<double>(*after - *before) * 1000.0 / kCountMs;
}

int RunBare(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.resize(800, 600);
    auto* edit = new QLineEdit(&window);
    window.show();
    edit->setFocus();
    return QApplication::exec();
}

int RunBoth()
{
    // The program's settings, lock and home of its own; its login would go where no house listens.
    QTemporaryDir home;
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString registry = QDir(home.path()).filePath("registry.json");
    platform::RegistryStore::InFile(registry)->WriteString("Software\\Varnek\\PZK\\RemoteBuyer", "DORX_PUBLIC_ADRES",
                                                           "127.0.100.1");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("RB_REGISTRY_FILE", registry);
    environment.insert("XDG_RUNTIME_DIR", runtime.path());
    environment.insert("HOME", home.path());
    environment.insert("QT_QPA_PLATFORM", "offscreen");

    const std::optional<double> program = WakeupsPerSecond(RB_REMOTE_BUYER, {}, environment);
    const std::optional<double> bare = WakeupsPerSecond(QCoreApplication::applicationFilePath(), {"bare"}, environment);
    if (!program || !bare) {
        std::fprintf(stderr, "idle_bench: a program did not keep running\n");
        return 0;
    }
    const double extra = *program - *bare;
    std::printf("figure idle.wakeups program_per_s=%.2f bare_qt_per_s=%.2f seconds=%d\n", *program, *bare,
                kCountMs / 1000);
    std::printf("target idle.wakeups value=%.2f limit=%.2f holds=%s\n", extra, kExtraWakeupsLimit,
                extra <= kExtraWakeupsLimit ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && std::string(argv[1]) == "bare") {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        return RunBare(argc, argv);
    }
    QCoreApplication app(argc, argv);
    return RunBoth();
}
