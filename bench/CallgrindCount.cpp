/*
 * Runs the helper program to its end as a child process, has callgrind write its counts into a
 * temporary directory, and scans that file for the total. The call blocks its thread for the whole
 * run. A failure on the way gives nullopt instead of an exception.
 */
#include "bench/CallgrindCount.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace bench {

std::optional<double> CallgrindParseInstructions(int reads)
{
    const QString valgrind = QStandardPaths::findExecutable("valgrind");
    const QString program = QCoreApplication::applicationDirPath() + "/parse_bench";
    QTemporaryDir scratch;
    if (valgrind.isEmpty() || !QFile::exists(program) || !scratch.isValid()) return std::nullopt;
    const QString out = scratch.filePath("callgrind.out");
    QProcess run;
    run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    run.setStandardOutputFile(QProcess::nullDevice());
    // Only the reads are collected: parse_bench toggles collection around each.
    run.start(valgrind, {"--tool=callgrind", "--collect-atstart=no", "--callgrind-out-file=" + out, "-q", program,
                         QString::number(reads)});
    // -1 waits without a time limit. parse_bench exits with 1 when a read missed its event, and
    // its count is then dropped.
    if (!run.waitForFinished(-1) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return std::nullopt;
    QFile counted(out);
    if (!counted.open(QIODevice::ReadOnly)) return std::nullopt;
    while (!counted.atEnd()) {
        const QByteArray line = counted.readLine().trimmed();
        if (!line.startsWith("summary:")) continue;
        bool ok = false;
        // The key is 8 characters long, hence mid(8). The total covers all reads: 7 400 000 over 1
        // 000 reads gives 7 400.
        const qulonglong total = line.mid(8).trimmed().toULongLong(&ok);
        if (ok && reads > 0) return static_cast<double>(total) / reads;
    }
    return std::nullopt;
}

} // namespace bench
