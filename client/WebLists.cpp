/*
 * Opens a web list for the buyer, through a replaceable Open function that starts as OpenWebPage.
 */
#include "client/WebLists.h"

#include "client/RegInstUnit.h"
#include "client/WebBrowser.h"

#include <exception>
#include <optional>

namespace client {

namespace {

// An unset source and one that throws both give no buyer, and OpenList then opens nothing.
std::optional<int32_t> ShownBuyerId(const std::function<int32_t()>& OwnBuyerId)
{
    if (!OwnBuyerId) return std::nullopt;
    try {
        return OwnBuyerId();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

TWebLists::TWebLists() : Open(OpenWebPage) {}

void TWebLists::OpenList(TWebList List)
{
    // RegInst is tested first, as the slave mode and the language are read from it.
    if (RegInst == nullptr || RegInst->SlaveMode || !ListBase || !Open) return;
    const std::optional<int32_t> buyer = ShownBuyerId(OwnBuyerId);
    if (!buyer) return;
    Open(WebListEntry(List).WindowTitle, WebListAddress(ListBase(), *buyer, RegInst->Language, List), false);
}

} // namespace client
