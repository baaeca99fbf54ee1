#include "client/text/MultiLang.h"

#include "platform/Latin1.h"

#include <stdexcept>

namespace client {
namespace {

// ASCII lower case: only A to Z change, as every look-up of the system ignores case.
std::string LowerCase(std::string_view Text)
{
    std::string lower(Text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

// A table's text in the system's single-byte form; a character that form cannot carry is a fault
// of the table, found as soon as the table is made.
std::string SingleByteText(std::string_view Key, std::string_view Written)
{
    const QString text = QString::fromUtf8(Written.data(), static_cast<qsizetype>(Written.size()));
    for (const QChar character : text)
        if (character.unicode() > 0xFF)
            throw std::invalid_argument("The text of \"" + std::string(Key) + "\" holds a character outside Latin-1");
    return platform::ToLatin1(text);
}

} // namespace

TMultiLang::TMultiLang(Rows Table, std::vector<std::size_t> Columns) : columns_(std::move(Columns))
{
    for (const auto& row : Table) {
        if (row.size() == 0) continue;
        const std::string_view key = *row.begin();
        std::vector<std::string> texts;
        for (auto text = row.begin() + 1; text != row.end(); ++text) texts.push_back(SingleByteText(key, *text));
        texts_.emplace(LowerCase(key), std::move(texts));
    }
}

std::size_t TMultiLang::ActiveText() const
{
    const bool isColumn = language_ >= 0 && language_ < Languages();
    return columns_.empty() ? 0 : columns_[isColumn ? static_cast<std::size_t>(language_) : 0];
}

std::optional<std::string> TMultiLang::Find(std::string_view Key) const
{
    const auto row = texts_.find(LowerCase(Key));
    if (row == texts_.end()) return std::nullopt;
    const std::size_t text = ActiveText();
    return text < row->second.size() ? row->second[text] : std::string();
}

std::string TMultiLang::Translate(std::string_view Key) const
{
    std::optional<std::string> text = Find(Key);
    return text ? std::move(*text) : LowerCase(Key);
}

} // namespace client
