/*
 * Turns a menu command into a web window: it gathers the list base, buyer id and language, and
 * hands the finished address on. The sources are replaceable functions, asked anew at each
 * command.
 */
#include "client/web/WebLists.h"

#include "client/clock/DataModReportAsta.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/web/OpenWebPage.h"

#include <stdexcept>

namespace client {

namespace {

std::optional<int32_t> ScreenBuyerId()
{
    if (frmGUI == nullptr) return std::nullopt;
    // A screen text that is no number arrives as this exception and becomes "no buyer", which ends
    // the command quietly.
    try {
        return frmGUI->GetOwnBuyerId();
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
}

} // namespace

TWebLists::TWebLists()
        : ListBase([] { return dmAsta ? dmAsta->ListBase : std::string(); }), OwnBuyerId(ScreenBuyerId),
          Open(OpenWebPage)
{
}

void TWebLists::OpenList(TWebList List)
{
    if (RegInst == nullptr || RegInst->SlaveMode || !ListBase || !OwnBuyerId || !Open) return;
    const std::optional<int32_t> buyer = OwnBuyerId();
    if (!buyer) return;
    Open(WebListEntry(List).WindowTitle, WebListAddress(ListBase(), *buyer, RegInst->Language, List), false);
}

} // namespace client
