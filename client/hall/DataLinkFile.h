#pragma once
// A data-link file (".udl"): UTF-16 text with a byte-order mark, the header "[oledb]", comment
// lines that begin with ";" and one initialisation string of "key=value" pairs. Also the parser
// of such initialisation strings, which ADO connection strings share.

#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace client {

// The pairs of an initialisation string in their order; keys are looked up ignoring case.
class InitString {
public:
    // The value of Key, or nothing when the string has no such key.
    std::optional<QString> Value(const QString& Key) const;
    const std::vector<std::pair<QString, QString>>& Pairs() const { return pairs_; }

private:
    friend struct InitStringParser;
    std::vector<std::pair<QString, QString>> pairs_;
};

// Either the parsed string or a message that says what is wrong; messages name keys, never values.
struct InitStringResult {
    std::optional<InitString> Parsed;
    QString Error;
};

// Pairs are cut at ";"; blanks around keys and values are dropped; "==" in a key stands for "=";
// a value in double or single quotes may hold ";" and its own quote doubled. A pair without "=",
// an empty key, a key given twice or an unclosed quote is an error.
InitStringResult ParseInitString(const QString& Text);

// The whole file's bytes; errors begin with what is wrong, without the file's name.
InitStringResult ParseDataLinkFile(const QByteArray& Bytes);
// Reads and parses the file at Path; errors name the file.
InitStringResult ReadDataLinkFile(const QString& Path);

} // namespace client
