#pragma once
// The addresses of the auction house's web lists: the base that the login answer gives, the
// buyer's id and the language, then the list's own part.

#include <array>
#include <cstdint>
#include <string>

namespace client {

enum class TWebList { Apport, Transactions, AveragePrices };

struct TWebListEntry {
    TWebList List;
    // The main window's menu entry that opens it.
    const char* MenuCaption;
    const char* WindowTitle;
    const char* OwnPart;
};

extern const std::array<TWebListEntry, 3> WebListEntries;

const TWebListEntry& WebListEntry(TWebList List);

// "FR", "EN", "DU" or "ES" for the languages 1 to 4; empty for any other number.
std::string WebListLanguage(int32_t Language);

// At least five digits, with leading zeros.
std::string WebListBuyerId(int32_t BuyerId);

std::string WebListAddress(const std::string& ListBase, int32_t BuyerId, int32_t Language, TWebList List);

} // namespace client
