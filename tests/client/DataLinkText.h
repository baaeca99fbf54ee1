#pragma once
// Data-link files as the link's editor writes them: UTF-16 with a byte-order mark, the header,
// the comment line and the initialisation string, lines ended by CR LF.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <QtEndian>

namespace clienttest {

inline QByteArray Utf16(const QString& Text, bool BigEndian = false)
{
    QByteArray bytes = BigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : Text) {
        char unit[2];
        if (BigEndian)
            qToBigEndian(c.unicode(), unit);
        else
            qToLittleEndian(c.unicode(), unit);
        bytes.append(unit, 2);
    }
    return bytes;
}

inline QByteArray DataLinkBytes(const QString& InitString)
{
    return Utf16(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB initstring\r\n") + InitString +
                 QStringLiteral("\r\n"));
}

inline bool WriteDataLink(const QString& Path, const QString& InitString)
{
    QFile file(Path);
    const QByteArray bytes = DataLinkBytes(InitString);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace clienttest
