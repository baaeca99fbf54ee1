#include "client/RegInstUnit.h"
#include "client/WebEngineSetup.h"
#include "client/WebListAddress.h"
#include "client/WebLists.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace clienttest {
namespace {

using client::TWebList;

TEST(WebListAddress, BuiltFromBaseBuyerLanguageAndList)
{
    struct Case {
        int32_t Buyer;
        int32_t Language;
        TWebList List;
        const char* Expected;
    };
    const Case cases[] = {
        {81, 2, TWebList::Apport,
         "192.0.2.5&Userid=00081&Language=EN&Type=B&BuyCode=00081"
         "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete"},
        {123456, 1, TWebList::Transactions,
         "192.0.2.5&Userid=123456&Language=FR&Type=B&BuyCode=123456"
         "&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Catalogue%20Complete"},
        {0, 3, TWebList::AveragePrices,
         "192.0.2.5&Userid=00000&Language=DU&Type=B&BuyCode=00000"
         "&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp&title=R%E9capitulatif%20des%20prix%20moyen"},
        {99999, 4, TWebList::Apport,
         "192.0.2.5&Userid=99999&Language=ES&Type=B&BuyCode=99999"
         "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete"},
        {7, 0, TWebList::Apport,
         "192.0.2.5&Userid=00007&Language=&Type=B&BuyCode=00007"
         "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete"},
        {7, 5, TWebList::Transactions,
         "192.0.2.5&Userid=00007&Language=&Type=B&BuyCode=00007"
         "&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Catalogue%20Complete"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::WebListAddress("192.0.2.5", c.Buyer, c.Language, c.List), c.Expected)
            << "buyer " << c.Buyer << ", language " << c.Language;
}

class WebListsTest : public ::testing::Test {
protected:
    struct Opened {
        std::string Title, Url;
        bool AddressBoxEnabled;
    };

    WebListsTest()
    {
        client::RegInst = &settings;
        settings.Language = 2;
        lists.ListBase = [] { return std::string("192.0.2.5"); };
        lists.OwnBuyerId = [] { return 81; };
        lists.Open = [this](const std::string& Title, const std::string& Url, bool AddressBoxEnabled) {
            opened.push_back({Title, Url, AddressBoxEnabled});
            return true;
        };
    }
    ~WebListsTest() override { client::RegInst = nullptr; }

    std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
    client::TRegInst settings{*store, [] { return std::string("127.0.0.1"); }};
    client::TWebLists lists;
    std::vector<Opened> opened;
};

TEST_F(WebListsTest, EachMenuCommandOpensItsListWithoutAddressBox)
{
    struct Case {
        void (client::TWebLists::*Command)();
        const char* Title;
        const char* Page;
    };
    const Case cases[] = {
        {&client::TWebLists::mnulist_apportClick, "Catalogue complete", "url=CatalogueComplete.asp"},
        {&client::TWebLists::mnulist_transactionsClick, "Liste des transactions", "url=PrintTransactionsPerBuyer.asp"},
        {&client::TWebLists::Rcapitulatifdesprixmoyen1Click, "Liste des transactions", "url=RecapitulatifBuyer.asp"},
    };
    for (const Case& c : cases) {
        opened.clear();
        (lists.*c.Command)();
        ASSERT_EQ(opened.size(), 1u) << c.Page;
        EXPECT_EQ(opened[0].Title, c.Title);
        EXPECT_EQ(opened[0].Url.rfind("192.0.2.5&Userid=00081&Language=EN&Type=B&BuyCode=00081&To=", 0), 0u)
            << opened[0].Url;
        EXPECT_NE(opened[0].Url.find(c.Page), std::string::npos) << opened[0].Url;
        EXPECT_FALSE(opened[0].AddressBoxEnabled);
    }
}

TEST_F(WebListsTest, NothingOpensInSlaveModeOrWithoutShownBuyer)
{
    settings.SlaveMode = true;
    lists.mnulist_apportClick();
    lists.mnulist_transactionsClick();
    lists.Rcapitulatifdesprixmoyen1Click();
    EXPECT_TRUE(opened.empty());

    settings.SlaveMode = false;
    lists.OwnBuyerId = []() -> int32_t { throw std::invalid_argument("'ESCLAVE' is not a valid integer value"); };
    lists.mnulist_apportClick();
    EXPECT_TRUE(opened.empty());
}

TEST(WebEngineSwitches, SandboxOffOnlyForRootAndNoUnaskedConnections)
{
    EXPECT_EQ(client::WebEngineSwitches("", false), "--disable-background-networking");
    EXPECT_EQ(client::WebEngineSwitches(" --disable-gpu ", true),
              "--disable-gpu --disable-background-networking --no-sandbox");
    EXPECT_EQ(client::WebEngineSwitches("--no-sandbox --disable-background-networking", true),
              "--no-sandbox --disable-background-networking");
}

} // namespace
} // namespace clienttest
