/*
 * Turns the bytes of a data-link file into the pairs of its initialisation string.
 * ReadDataLinkFile reads the file, ParseDataLinkFile decodes it and picks out the one line that
 * holds the string, and ParseInitString has InitStringParser cut that line into pairs. A fault at
 * any of these steps comes back as a result with Parsed empty and Error set. The outer functions
 * put their own words before the inner message, so it leads from the file down to the pair.
 */
#include "client/hall/DataLinkFile.h"

#include <QFile>
#include <QStringDecoder>

namespace client {
namespace {

InitStringResult Fail(const QString& Error) { return {std::nullopt, Error}; }

} // namespace

std::optional<QString> InitString::Value(const QString& Key) const
{
    // The first match is the only one, because Parse refuses a key that differs from an earlier
    // one only in case.
    for (const auto& [key, value] : pairs_)
        if (key.compare(Key, Qt::CaseInsensitive) == 0) return value;
    return std::nullopt;
}

// Walks the text once, pair by pair.
struct InitStringParser {
    // Held by reference, so the text must outlive the parser.
    const QString& text;
    // The next character to read. Key and Value both move it on, so Parse must call them in that
    // order for each pair.
    qsizetype at = 0;
    InitString result;

    bool AtEnd() const { return at >= text.size(); }
    void SkipBlanks()
    {
        while (!AtEnd() && text[at].isSpace()) ++at;
    }

    // Up to the "=" that is not doubled; nothing when the pair has no "=".
    std::optional<QString> Key()
    {
        // For "a==b=1" the key is "a=b" and the position ends on "1". In "a===b" the first two
        // signs give one "=" and the third ends the key, which leaves "a=" with the value "b".
        QString key;
        for (; !AtEnd() && text[at] != u';'; ++at) {
            if (text[at] != u'=') {
                key += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == u'=') {
                key += u'=';
                ++at;
            } else {
                ++at;
                return key.trimmed();
            }
        }
        return std::nullopt;
    }

    // From after the "=" to the ";" that ends the pair (or the end); sets Error on a fault.
    QString Value(const QString& Key, QString& Error)
    {
        SkipBlanks();
        // Quotes count only when the value begins with one; further on in an unquoted value they
        // are ordinary characters. "a=;b=1" gives "a" an empty value.
        if (AtEnd() || (text[at] != u'"' && text[at] != u'\'')) {
            const qsizetype end = text.indexOf(u';', at);
            QString value = text.mid(at, end < 0 ? -1 : end - at).trimmed();
            at = end < 0 ? text.size() : end;
            return value;
        }
        // The other kind of quote is plain text inside, and blanks between the quotes are kept.
        // 'it''s' is read as it's.
        const QChar quote = text[at++];
        QString value;
        for (;; ++at) {
            if (AtEnd()) {
                Error = QStringLiteral("the value of \"%1\" has no closing quote").arg(Key);
                return {};
            }
            if (text[at] != quote) {
                value += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == quote) {
                value += quote;
                ++at;
            } else {
                break;
            }
        }
        // The break skipped the loop's own step, so the closing quote is passed here.
        ++at;
        SkipBlanks();
        if (!AtEnd() && text[at] != u';')
            Error = QStringLiteral("the quoted value of \"%1\" is followed by more text").arg(Key);
        return value;
    }

    InitStringResult Parse()
    {
        while (!AtEnd()) {
            SkipBlanks();
            if (AtEnd()) break;
            // Passes the ";" that ended the last pair as well as extra ones, so "a=1;;" holds a
            // single pair.
            if (text[at] == u';') {
                ++at;
                continue;
            }
            const std::optional<QString> key = Key();
            if (!key) return Fail(QStringLiteral("a pair has no \"=\""));
            if (key->isEmpty()) return Fail(QStringLiteral("a pair has an empty key"));
            // Checked through the lookup that ignores case, so "Key=1;key=2" is refused.
            if (result.Value(*key)) return Fail(QStringLiteral("the key \"%1\" is given twice").arg(*key));
            QString error;
            QString value = Value(*key, error);
            if (!error.isEmpty()) return Fail(error);
            result.pairs_.emplace_back(*key, std::move(value));
        }
        // An empty text, or one of blanks and ";" only, succeeds with no pairs.
        return {std::move(result), {}};
    }
};

InitStringResult ParseInitString(const QString& Text) { return InitStringParser{Text, 0, {}}.Parse(); }

namespace {

// The text after the byte-order mark; nothing when the bytes are no UTF-16 text.
std::optional<QString> DecodeUtf16(const QByteArray& Bytes)
{
    QStringDecoder::Encoding encoding;
    if (Bytes.startsWith("\xFF\xFE"))
        encoding = QStringDecoder::Utf16LE;
    else if (Bytes.startsWith("\xFE\xFF"))
        encoding = QStringDecoder::Utf16BE;
    else
        return std::nullopt;
    // UTF-16 units are two bytes long, so an odd count means that the last one is cut off.
    if (Bytes.size() % 2 != 0) return std::nullopt;
    QStringDecoder decoder(encoding, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(Bytes.mid(2));
    // The decoder copies unpaired surrogates through.
    if (decoder.hasError() || !text.isValidUtf16()) return std::nullopt;
    return text;
}

} // namespace

InitStringResult ParseDataLinkFile(const QByteArray& Bytes)
{
    const std::optional<QString> text = DecodeUtf16(Bytes);
    if (!text) return Fail(QStringLiteral("it is not UTF-16 text with a byte-order mark"));
    bool header = false;
    std::optional<QString> initString;
    for (const QString& raw : text->split(u'\n')) {
        // Trimming also takes off the carriage return that splitting at the line feed leaves
        // behind.
        const QString line = raw.trimmed();
        if (line.isEmpty()) continue;
        // The first line that is not blank must be the header; even a ";" comment ahead of it is
        // an error.
        if (!header) {
            if (line.compare(QLatin1String("[oledb]"), Qt::CaseInsensitive) != 0)
                return Fail(QStringLiteral("it does not begin with \"[oledb]\""));
            header = true;
        } else if (!line.startsWith(u';')) {
            if (initString) return Fail(QStringLiteral("it holds more than one initialisation string"));
            initString = line;
        }
    }
    if (!initString) return Fail(QStringLiteral("it holds no initialisation string"));
    InitStringResult parsed = ParseInitString(*initString);
    if (!parsed.Parsed) parsed.Error = QStringLiteral("its initialisation string is wrong: ") + parsed.Error;
    return parsed;
}

InitStringResult ReadDataLinkFile(const QString& Path)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("the data-link file \"%1\" cannot be read: %2").arg(Path, file.errorString()));
    InitStringResult parsed = ParseDataLinkFile(file.readAll());
    // A pair without "=" is reported in three layers: the file is wrong, its initialisation string
    // is wrong, a pair has no "=".
    if (!parsed.Parsed) parsed.Error = QStringLiteral("the data-link file \"%1\" is wrong: %2").arg(Path, parsed.Error);
    return parsed;
}

} // namespace client
