#pragma once
// The main window's three list commands. Outside slave mode each builds its list's address and
// opens it in a web window; in slave mode they do nothing. The main window wires its menu items
// to them.

#include "client/web/WebListAddress.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace client {

class TWebLists {
public:
    // The base of the list addresses: the data-server module's, unless replaced.
    std::function<std::string()> ListBase;
    // The buyer id shown on the clock screen, unless replaced; none while it shows no whole number.
    std::function<std::optional<int32_t>()> OwnBuyerId;
    // Opens a web window; OpenWebPage unless replaced.
    std::function<bool(const std::string& Title, const std::string& Url, bool AddressBoxEnabled)> Open;

    TWebLists();

    void mnulist_apportClick() { OpenList(TWebList::Apport); }
    void mnulist_transactionsClick() { OpenList(TWebList::Transactions); }
    void Rcapitulatifdesprixmoyen1Click() { OpenList(TWebList::AveragePrices); }

    // Nothing is opened in slave mode, nor while the screen shows no buyer id: a list of nobody
    // has no meaning, and before the first login there is no list base either.
    void OpenList(TWebList List);
};

} // namespace client
