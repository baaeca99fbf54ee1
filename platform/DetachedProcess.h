#pragma once
// Starts a program that outlives its starter and that nobody waits for, handing it chosen open
// descriptors under chosen numbers (QProcess::startDetached hands on none).

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace platform {

struct DetachedStart {
    QString Program;
    QStringList Arguments;
    QString Folder;
    // Descriptor of the caller, and the number it has in the new process.
    std::vector<std::pair<int, int>> Descriptors;
    // Set in the new process's environment, besides the caller's own.
    std::vector<std::pair<QByteArray, QByteArray>> Environment;
};

// Starts it in a session of its own; false when the program could not be started.
bool StartDetached(const DetachedStart& Start);

} // namespace platform
