#include "tools/auction_house/BuyerList.h"

#include "tools/auction_house/HouseFile.h"

#include <QJsonArray>

#include <stdexcept>

namespace auction_house {

namespace {

// Takes as long for every password of one length, so that the answer's time says nothing about
// how much of a guess was right.
bool SamePassword(const std::string& Given, const std::string& Stored)
{
    if (Given.size() != Stored.size()) return false;
    unsigned char differ = 0;
    for (std::size_t i = 0; i < Given.size(); ++i) differ |= static_cast<unsigned char>(Given[i] ^ Stored[i]);
    return differ == 0;
}

} // namespace

TBuyerList TBuyerList::FromFile(const std::string& Path) { return FromJson(ReadWholeFile(Path), Path); }

TBuyerList TBuyerList::FromJson(const std::string& Json, const std::string& Source)
{
    const QJsonObject top = ParseJsonObject(Json, Source);
    if (!top.value("buyers").isArray()) throw std::runtime_error(Source + ": \"buyers\" is not a list");
    TBuyerList list;
    const QJsonArray buyers = top.value("buyers").toArray();
    for (qsizetype i = 0; i < buyers.size(); ++i) {
        // Counts from 1 in messages, so the entry at index 0 is "buyer 1".
        const std::string where = Source + ": buyer " + std::to_string(i + 1);
        if (!buyers[i].isObject()) throw std::runtime_error(where + " is not an object");
        const QJsonObject entry = buyers[i].toObject();
        THouseBuyer buyer;
        buyer.NetworkId = JsonText(entry, "network_id", where);
        buyer.Password = JsonText(entry, "password", where);
        buyer.BuyerId = JsonText(entry, "buyer_id", where);
        buyer.Name = JsonText(entry, "name", where, "");
        buyer.Allowed = JsonBool(entry, "allowed", where, true);
        buyer.LoginResult = JsonInt(entry, "login_result", where, 0);
        if (buyer.NetworkId.empty()) throw std::runtime_error(where + ": \"network_id\" is empty");
        // Searches the entries added so far, so the second of two equal ids is the one reported.
        // The comparison is case-sensitive.
        if (list.Find(buyer.NetworkId))
            throw std::runtime_error(where + ": network id " + buyer.NetworkId + " is listed twice");
        list.buyers_.push_back(std::move(buyer));
    }
    return list;
}

// The pointer leads into the list's own storage and is good only while the list lives; an unknown
// id gives nullptr.
const THouseBuyer* TBuyerList::Find(const std::string& NetworkId) const
{
    for (const THouseBuyer& buyer : buyers_)
        if (buyer.NetworkId == NetworkId) return &buyer;
    return nullptr;
}

int TBuyerList::LoginResult(const std::string& NetworkId, const std::string& Password) const
{
    const THouseBuyer* buyer = Find(NetworkId);
    if (!buyer) return lrWrongClusterId;
    if (!SamePassword(Password, buyer->Password)) return lrWrongPassword;
    // 0 means no answer of its own: a login_result of 3 is returned as 3, and 0 becomes lrOk.
    return buyer->LoginResult != 0 ? buyer->LoginResult : lrOk;
}

} // namespace auction_house
