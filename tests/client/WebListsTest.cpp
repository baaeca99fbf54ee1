#include "client/DataModReportAsta.h"
#include "client/KlokSchermLogic.h"
#include "client/RegInstUnit.h"
#include "client/WBN_GUI.h"
#include "client/WebEngineSetup.h"
#include "client/WebListAddress.h"
#include "client/WebLists.h"

#include "platform/RegistryStore.h"

#include <QLabel>
#include <QMdiArea>
#include <QStandardPaths>
#include <gtest/gtest.h>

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

    // Publishes the fixture's own settings through the global pointer. The destructor clears it
    // again, since the settings end with the fixture and the next test would otherwise find a
    // dangling pointer.
    WebListsTest()
    {
        client::RegInst = &settings;
        settings.Language = 2;
        lists.ListBase = [] { return std::string("192.0.2.5"); };
        lists.OwnBuyerId = [] { return std::optional<int32_t>(81); };
        lists.Open = [this](const std::string& Title, const std::string& Url, bool AddressBoxEnabled) {
            opened.push_back({Title, Url, AddressBoxEnabled});
            return true;
        };
    }
    ~WebListsTest() override { client::RegInst = nullptr; }

    // The store has to be declared before the settings, which are built on *store, and it is
    // therefore also destroyed after them.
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
        // Searching backwards from position 0 can match nowhere but at the start, so a result of 0
        // means that the address begins with this text.
        EXPECT_EQ(opened[0].Url.rfind("192.0.2.5&Userid=00081&Language=EN&Type=B&BuyCode=00081&To=", 0), 0u)
            << opened[0].Url;
        EXPECT_NE(opened[0].Url.find(c.Page), std::string::npos) << opened[0].Url;
        EXPECT_FALSE(opened[0].AddressBoxEnabled);
    }
}

TEST_F(WebListsTest, NothingOpensInSlaveModeOrWithoutShownBuyer)
{
    // The two obstacles are tested one at a time: first slave mode with a buyer still supplied,
    // then no buyer with slave mode off.
    settings.SlaveMode = true;
    lists.mnulist_apportClick();
    lists.mnulist_transactionsClick();
    lists.Rcapitulatifdesprixmoyen1Click();
    EXPECT_TRUE(opened.empty());

    settings.SlaveMode = false;
    lists.OwnBuyerId = [] { return std::optional<int32_t>(); };
    lists.mnulist_apportClick();
    EXPECT_TRUE(opened.empty());
}

// Fills the engine parameter of the clock screen logic: it ignores keys and buyer ids and reports
// display type 0.
class NullEngine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t) override {}
    void SetKoperID(const std::string&) override {}
    int32_t BuyerDisplayType() const override { return 0; }
};

TEST_F(WebListsTest, ByDefaultTheDataModuleAndTheClockScreenAreRead)
{
    // Neither the data module nor the clock screen is handed to this object; its default hooks
    // find them by themselves. Just the opening is replaced, so that no browser window appears.
    client::TWebLists defaults;
    defaults.Open = lists.Open;
    client::TdmAsta asta;
    asta.SetListBase("192.0.2.9");
    defaults.mnulist_apportClick();
    EXPECT_TRUE(opened.empty()) << "no clock screen yet";

    // The screen cleans up the log folder when it is made: never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QMdiArea area;
    client::TClockValues values;
    NullEngine engine;
    client::TfrmKloklogic logic(area, values, engine, "2.0.0.1");
    defaults.mnulist_apportClick();
    EXPECT_TRUE(opened.empty()) << "the screen shows no buyer id";
    // The buyer id is read from the label at the moment of the command, so "81" typed here appears
    // as 00081 in the address. The two earlier commands opened nothing, which leaves exactly one
    // entry to check.
    logic.Screen()->pnlownbuyerid->setText("81");
    defaults.mnulist_apportClick();
    // Test mode applies to the whole process, so it is switched off before the ASSERT below, which
    // would leave the function on failure.
    QStandardPaths::setTestModeEnabled(false);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Url.rfind("192.0.2.9&Userid=00081&Language=EN&", 0), 0u) << opened[0].Url;
}

// The first argument holds the switches given already and the second says whether the user is
// root. Given switches are trimmed and stay in front, and a switch that is already among them is
// not added twice.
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
