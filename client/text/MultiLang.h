#pragma once
// A language table: the user texts of one form or data module, one row per key with a text for
// each language column, and the column that is active. Keys are looked up ignoring case (ASCII).

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace client {

class TMultiLang {
public:
    // As written in the source: each row is the key, then its texts in UTF-8.
    using Rows = std::initializer_list<std::initializer_list<std::string_view>>;

    // Columns names, for each language column in order, which written text of a row it shows
    // (0 is the first text after the key); a row without that text shows an empty text there.
    // Texts are kept in the system's single-byte form (Latin-1); a text with a character outside
    // it throws std::invalid_argument. Of two keys that differ only in case the
    // first is kept.
    TMultiLang(Rows Table, std::vector<std::size_t> Columns);

    int Languages() const { return static_cast<int>(columns_.size()); }
    // The active language, counted from 0; a language that is no column shows the first column.
    int Language() const { return language_; }
    void SetLanguage(int Index) { language_ = Index; }

    // The key's text in the active column; a missing key yields the key itself in lower case.
    std::string Translate(std::string_view Key) const;
    // The key's text in the active column, nothing when the table has no such key.
    std::optional<std::string> Find(std::string_view Key) const;

private:
    std::size_t ActiveText() const;

    // Texts by written position, keyed by the key in lower case.
    std::map<std::string, std::vector<std::string>, std::less<>> texts_;
    std::vector<std::size_t> columns_;
    int language_ = 0;
};

} // namespace client
