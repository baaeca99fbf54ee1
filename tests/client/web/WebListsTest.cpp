/*
 * Checks how the list menu commands turn into web addresses, without opening a browser.
 * WebListAddress() joins the base, the padded buyer number, the language code and the page of the
 * list. TWebLists gets base and buyer from callbacks and the language from the settings, and
 * passes title and address to Open, which the fixture replaces by a recorder. One test keeps the
 * default callbacks and so reads the data module and the clock screen. The last test stands apart
 * and covers the switches for the browser engine.
 */
#include "client/web/WebLists.h"
#include "client/clock/DataModReportAsta.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/web/WebEngineSetup.h"
#include "client/web/WebListAddress.h"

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
    EXPECT_EQ(client::WebListAddress("192.0.2.5", 81, 2, TWebList::Apport),
              "192.0.2.5&Userid=00081&Language=EN&Type=B&BuyCode=00081"
              "&To=SelectCrieeVente.asp?url=CatalogueComplete.asp&title=Catalogue%20Complete");

    struct Case {
        int32_t Buyer;
        int32_t Language;
        const char* Shown;
        const char* Code;
    };
    // Five digits are a minimum: 123456 is not cut, 0 becomes 00000, and the minus sign of -81 is
    // not counted, giving -00081. Languages 1 to 4 have a code; for 0 and 5, outside that range,
    // the Language field stays in the address but is empty.
    const Case cases[] = {
        {123456, 1, "123456", "FR"}, {0, 3, "00000", "DU"}, {99999, 4, "99999", "ES"},
        {7, 0, "00007", ""},         {7, 5, "00007", ""},   {-81, 2, "-00081", "EN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(client::WebListAddress("B", c.Buyer, c.Language, TWebList::Transactions),
                  std::string("B&Userid=") + c.Shown + "&Language=" + c.Code + "&Type=B&BuyCode=" + c.Shown +
                      "&To=SelectCrieeVente.asp?url=PrintTransactionsPerBuyer.asp&title=Catalogue%20Complete");

    // The accented letter is escaped as the single Latin-1 byte E9, not as the two bytes it has in
    // UTF-8.
    EXPECT_EQ(client::WebListAddress("B", 1, 1, TWebList::AveragePrices),
              "B&Userid=00001&Language=FR&Type=B&BuyCode=00001"
              "&To=SelectCrieeVente.asp?url=RecapitulatifBuyer.asp&title=R%E9capitulatif%20des%20prix%20moyen");
}

class WebListsTest : public ::testing::Test {
protected:
    struct Opened {
        std::string Title, Url;
        bool AddressBoxEnabled;
    };

    WebListsTest()
    {
        // The global pointer refers to a member of this fixture. The destructor clears it before
        // the members are destroyed, so no later test finds a dangling pointer.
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

    // Has to be declared before settings, which is built from a reference to it: members are
    // constructed in the order of declaration and destroyed in reverse.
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
    // The last two commands share a window title, so only the page in the address tells them
    // apart.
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
        // Searching backwards from position 0 can match only at the start, so this checks the
        // prefix.
        EXPECT_EQ(opened[0].Url.rfind("192.0.2.5&Userid=00081&Language=EN&Type=B&BuyCode=00081&To=", 0), 0u)
            << opened[0].Url;
        EXPECT_NE(opened[0].Url.find(c.Page), std::string::npos) << opened[0].Url;
        EXPECT_FALSE(opened[0].AddressBoxEnabled);
    }
}

TEST_F(WebListsTest, NothingOpensInSlaveModeOrWithoutShownBuyer)
{
    // A buyer id is still available here, so slave mode alone is what keeps the lists closed.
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

// Does nothing with what the clock screen sends it; it is there because the screen's logic needs
// an engine to be constructed.
class NullEngine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t) override {}
    void SetKoperID(const std::string&) override {}
    int32_t BuyerDisplayType() const override { return 0; }
};

TEST_F(WebListsTest, ByDefaultTheDataModuleAndTheClockScreenAreRead)
{
    client::TWebLists defaults;
    // Only Open is replaced, so base and buyer come from the default callbacks while the result
    // still lands in opened.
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
    // The buyer id is read from the text shown on the screen, and the 81 appears in the address as
    // 00081.
    logic.Screen()->pnlownbuyerid->setText("81");
    defaults.mnulist_apportClick();
    // Test mode applies to the whole process, so it is switched off before the next assertion can
    // leave the test early.
    QStandardPaths::setTestModeEnabled(false);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].Url.rfind("192.0.2.9&Userid=00081&Language=EN&", 0), 0u) << opened[0].Url;
}

TEST(WebEngineSwitches, SandboxOffOnlyForRootAndNoUnaskedConnections)
{
    EXPECT_EQ(client::WebEngineSwitches("", false), "--disable-background-networking");
    // Switches that are already set come first, with the blanks around them removed. The next case
    // shows that a switch already present is not added a second time.
    EXPECT_EQ(client::WebEngineSwitches(" --disable-gpu ", true),
              "--disable-gpu --disable-background-networking --no-sandbox");
    EXPECT_EQ(client::WebEngineSwitches("--no-sandbox --disable-background-networking", true),
              "--no-sandbox --disable-background-networking");
}

} // namespace
} // namespace clienttest
