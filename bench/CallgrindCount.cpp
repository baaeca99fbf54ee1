#include "bench/CallgrindCount.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace bench {

std::optional<uint64_t> CallgrindInstructions(const QString& Program, const QStringList& Arguments)
{
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    QTemporaryDir scratch;
    if (valgrind.isEmpty() || !QFile::exists(Program) || !scratch.isValid()) return std::nullopt;
    const QString out = scratch.filePath("callgrind.out");
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    // Only what the program toggles is collected.
    run.start(valgrind,
              QStringList{"--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + out, "-q", Program} +
                  Arguments);
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    QFile counted(out);
    if (!counted.open(QIODevice::ReadOnly)) return std::nullopt;
    while (!counted.atEnd()) {
        const QByteArray line = counted.readLine().trimmed();
        if (!line.startsWith("summary:")) continue;
        bool ok = false;
        const qulonglong total = line.mid(8).trimmed().toULongLong(&ok);
        if (ok) return total;
    }
    return std::nullopt;
}

std::optional<double> CallgrindParseInstructions(int reads)
{
    // parse_bench toggles collection around each read.
    const std::optional<uint64_t> total =
        CallgrindInstructions(QCoreApplication::applicationDirPath() + "/parse_bench", {QString::number(reads)});
    if (!total || reads <= 0) return std::nullopt;
    return static_cast<double>(*total) / reads;
}

} // namespace bench
