// Fuzzes the reading of data-link files: the bytes of a whole file, as the desk-button loader
// reads it.
//
// Properties: a file that is taken gives its pairs with non-empty keys, none twice, and those
// pairs written back as a data-link file (each value quoted) read back as the same pairs in the
// same order; a file that is refused says what is wrong and gives no pairs.
//
// Input: the file's bytes.

#include "fuzz/FuzzTarget.h"

#include "client/hall/DataLinkFile.h"

#include <QStringEncoder>

using namespace fuzzing;

namespace {

// The pairs as the data-link editor would write them: "==" for "=" in a key, every value in
// double quotes with its own quotes doubled.
QString InitStringText(const client::InitString& Parsed)
{
    QString text;
    for (const auto& [key, value] : Parsed.Pairs()) {
        if (!text.isEmpty()) text += u';';
        QString quoted = value;
        text += QString(key).replace(u'=', QStringLiteral("==")) + QStringLiteral("=\"") +
                quoted.replace(u'"', QStringLiteral("\"\"")) + u'"';
    }
    return text;
}

QByteArray DataLinkFileBytes(const QString& InitString)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE);
    const QByteArray body = encoder.encode(QStringLiteral("[oledb]\r\n; Everything after this line is an OLE DB "
                                                          "initstring\r\n") +
                                           InitString + QStringLiteral("\r\n"));
    return QByteArray("\xFF\xFE", 2) + body;
}

void CheckPairs(const client::InitString& Parsed)
{
    for (const auto& [key, value] : Parsed.Pairs()) {
        if (key.isEmpty()) Fail("a pair with an empty key was taken");
        if (key != key.trimmed()) Fail("a key keeps blanks around it");
        // A key given twice, in any case, would look up the first one's value.
        if (Parsed.Value(key) != value) Fail("a key does not look up its own value");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const client::InitStringResult read = client::ParseDataLinkFile(bytes);
    if (!read.Parsed) {
        if (read.Error.isEmpty()) Fail("a refused file says nothing about what is wrong");
        return 0;
    }
    if (!read.Error.isEmpty()) Fail("a file taken comes with an error");
    CheckPairs(*read.Parsed);

    const QString written = InitStringText(*read.Parsed);
    const client::InitStringResult again = client::ParseDataLinkFile(DataLinkFileBytes(written));
    if (!again.Parsed) Fail("the pairs written back are refused: " + again.Error.toStdString());
    if (again.Parsed->Pairs() != read.Parsed->Pairs()) Fail("the pairs written back read back otherwise");
    return 0;
}
