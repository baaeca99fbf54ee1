#pragma once
// The system's texts are single-byte (Latin-1); Qt's are QString. These are the only crossings.

#include <QByteArray>
#include <QString>

#include <string>

namespace platform {

// Characters outside Latin-1 become "?".
std::string ToLatin1(const QString& text);
QString FromLatin1(const std::string& text);

inline std::string ToBytes(const QByteArray& bytes) { return std::string(bytes.constData(), bytes.size()); }
inline QByteArray FromBytes(const std::string& bytes)
{
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

} // namespace platform
