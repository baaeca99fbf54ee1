#pragma once
// The update's own files in the program's folder (its lock, its log, its script), made so that a
// symbolic link planted under one of their names is refused rather than followed: a link would
// let the update write or replace a file elsewhere.

#include <QByteArray>
#include <QString>

#include <string>

namespace client {

// Opens Path with Flags (O_CREAT creates it, mode 0600), never through a link and only as a
// regular file: the descriptor (close-on-exec), or -1 with Problem saying why.
int OpenUpdateFile(const QString& Path, int Flags, std::string& Problem);

// Puts a new file of Content (mode 0600) at Path as a whole: written under a fresh name beside it,
// then renamed over it, so that a reader of the old file keeps reading the old one. Refused, with
// Problem saying why, when Path is a link or other than a regular file.
bool ReplaceUpdateFile(const QString& Path, const QByteArray& Content, std::string& Problem);

} // namespace client
