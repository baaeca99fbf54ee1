/*
 * Builds a list's address from a fixed table of the lists' own parts, a language code and the
 * padded buyer id, which goes in twice.
 */
#include "client/web/WebListAddress.h"

#include <cstdio>

namespace client {

// The rows stand in the order of TWebList, whose value is the index. The accented caption is split
// because the hex escape would otherwise swallow the "ca" after it.
const std::array<TWebListEntry, 3> WebListEntries = {{
    {TWebList::Apport, "Apport", "Catalogue complete",
     "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete"},
    {TWebList::Transactions, "Transactions", "Liste des transactions",
     "&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Catalogue%20Complete"},
    {TWebList::AveragePrices,
     "R\xE9"
     "capitulatif des prix moyen",
     "Liste des transactions",
     "&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp&title=R%E9capitulatif%20des%20prix%20moyen"},
}};

const TWebListEntry& WebListEntry(TWebList List) { return WebListEntries[static_cast<size_t>(List)]; }

std::string WebListLanguage(int32_t Language)
{
    static constexpr std::array<const char*, 4> codes = {"FR", "EN", "DU", "ES"};
    if (Language < 1 || Language > 4) return {};
    return codes[static_cast<size_t>(Language - 1)];
}

std::string WebListBuyerId(int32_t BuyerId)
{
    char text[16];
    // 42 gives "00042" and 123456 keeps its six digits; the longest negative number still fits the
    // buffer.
    std::snprintf(text, sizeof text, "%5.5d", BuyerId);
    return text;
}

std::string WebListAddress(const std::string& ListBase, int32_t BuyerId, int32_t Language, TWebList List)
{
    const std::string buyer = WebListBuyerId(BuyerId);
    return ListBase + "&Userid=" + buyer + "&Language=" + WebListLanguage(Language) + "&Type=B&BuyCode=" + buyer +
           WebListEntry(List).OwnPart;
}

} // namespace client
