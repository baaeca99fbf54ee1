#pragma once
// The program's log folder, and the clean-up of its old day logs at start-up.

#include <QDateTime>
#include <QString>

namespace client {

// "RemoteBuyer/log" in the user's data folder.
QString LogFolder();

// Deletes the day logs of Now's date and the 20 days before it from Folder: "yyyymmdd.txt" and
// "yyyymmdd_N.txt" for N from 1 to 100. Only regular files with exactly these names go; links
// are neither followed nor removed, nor is anything when Folder itself is a link. Returns how
// many files were deleted.
int DeleteOldLogFiles(const QString& Folder, const QDateTime& Now);

} // namespace client
