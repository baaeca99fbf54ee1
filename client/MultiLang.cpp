/*
 * Looks up texts by key without regard to ASCII case. The constructor stores each row under its
 * lower-case key with its texts converted to Latin-1; Find then picks the text for the active
 * language through columns_.
 */
#include "MultiLang.h"

#include "platform/Latin1.h"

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

} // namespace

TMultiLang::TMultiLang(Rows Table, std::vector<std::size_t> Columns) : columns_(std::move(Columns))
{
    for (const auto& row : Table) {
        if (row.size() == 0) continue;
        std::vector<std::string> texts;
        for (auto text = row.begin() + 1; text != row.end(); ++text)
            texts.push_back(platform::ToLatin1(QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()))));
        texts_.emplace(LowerCase(*row.begin()), std::move(texts));
    }
}

std::size_t TMultiLang::ActiveText() const
{
    // A language outside the range falls back to the first column. With columns {0, 2}, language 1
    // reads text 2 and language -1 reads text 0.
    const bool isColumn = language_ >= 0 && language_ < Languages();
    return columns_.empty() ? 0 : columns_[isColumn ? static_cast<std::size_t>(language_) : 0];
}

std::optional<std::string> TMultiLang::Find(std::string_view Key) const
{
    const auto row = texts_.find(LowerCase(Key));
    if (row == texts_.end()) return std::nullopt;
    const std::size_t text = ActiveText();
    // A known key whose row is too short gives an empty text, so Translate returns the key itself,
    // in lower case, just for unknown keys.
    return text < row->second.size() ? row->second[text] : std::string();
}

std::string TMultiLang::Translate(std::string_view Key) const
{
    std::optional<std::string> text = Find(Key);
    return text ? std::move(*text) : LowerCase(Key);
}

} // namespace client
