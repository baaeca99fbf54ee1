/*
 * Checks the life of the client's settings: reading them when a TRegInst is made, repairing or
 * filling in stored values, and writing them back with Save. Put prepares the store, Read makes a
 * TRegInst as a program start would, and Get shows what is stored afterwards, with its type.
 * Because reading may itself write to the store, many tests compare both the fields and the store.
 * The last two tests leave the fixture: one uses a store that cannot be written, the other the
 * global RegInst on the user's own store.
 */
#include "client/settings/RegInstUnit.h"

#include "client/AppVersionConfig.h"

#include "platform/RegistryStore.h"
#include "tests/support/UnwritableStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <variant>

namespace clienttest {
namespace {

using client::TRegInst;
using platform::RegistryError;
using platform::RegistryStore;
using platform::RegistryValueType;

// TRegInst keeps its values under this same key, so Put and Get see exactly what it reads and
// writes.
const std::string kKey = "Software\\Varnek\\PZK\\RemoteBuyer";

// A stored value as the store holds it: a text or an integer, or nothing.
using Stored = std::variant<std::monostate, std::string, int32_t>;
using Text = std::string;

void Put(RegistryStore& store, const std::string& name, const Stored& value)
{
    // At most one of the two lines writes, as a Stored holds one kind at a time; an empty Stored
    // writes nothing.
    if (const auto* text = std::get_if<Text>(&value)) store.WriteString(kKey, name, *text);
    if (const auto* number = std::get_if<int32_t>(&value)) store.WriteInteger(kKey, name, *number);
}

Stored Get(RegistryStore& store, const std::string& name)
{
    // Asking for the type first keeps the text "1" and the integer 1 apart, a difference that
    // several tests below depend on.
    switch (store.ValueType(kKey, name)) {
    case RegistryValueType::Text: return store.ReadString(kKey, name);
    case RegistryValueType::Integer: return store.ReadInteger(kKey, name);
    case RegistryValueType::None: break;
    }
    return std::monostate();
}

class RegInstTest : public ::testing::Test {
protected:
    // Each call makes a new object from what the store holds now, so a second call stands for the
    // next start of the program. The function passed in supplies OwnAddress.
    TRegInst Read()
    {
        return TRegInst(*store, [] { return std::string("192.0.2.7"); });
    }

    // Save goes to the store a TRegInst was made with, so a test that replaces this store must
    // have no older TRegInst in use.
    std::unique_ptr<RegistryStore> store = RegistryStore::InMemory();
};

TEST_F(RegInstTest, FirstStartStoresEveryDefaultButUseModem)
{
    const TRegInst settings = Read();

    // The types differ on purpose: the LAN_BUYER default is stored as the text "0" while LANGUAGE
    // is stored as an integer.
    const std::pair<std::string, Stored> expected[] = {
        {"LAN_BUYER", Text("0")},
        {"DORX_NETWORKID", Text("2201VE01")},
        {"LANGUAGE", 1},
        {"DORX_PRIVATE_ADRES", Text(TRegInst::DefaultPrivateAddress)},
        {"DORX_PUBLIC_ADRES", Text(TRegInst::DefaultPublicAddress)},
        {"USE_DIALUPCONNECTION", Text("0")},
        {"USE_MODEMENTRY", Text("0")},
        {"BuyerNetworkid", Text("PZK-")},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(Get(*store, name), value) << name;
    // Equal counts, after each expected name was found, prove that nothing else was stored,
    // OwnAddress included.
    EXPECT_EQ(store->ValueNames(kKey).size(), std::size(expected)); // "USE_MODEM" is not among them

    EXPECT_FALSE(settings.LanBuyer);
    EXPECT_EQ(settings.DorxNetworkId, "2201VE01");
    EXPECT_EQ(settings.Language, 1);
    EXPECT_EQ(settings.PrivateAddress, TRegInst::DefaultPrivateAddress);
    EXPECT_EQ(settings.PublicAddress, TRegInst::DefaultPublicAddress);
    EXPECT_EQ(settings.UseDialUpConnection, "0");
    EXPECT_EQ(settings.UseModemEntry, "0");
    EXPECT_EQ(settings.BuyerNetworkId, "PZK-");
    EXPECT_EQ(settings.OwnAddress, "192.0.2.7");
    EXPECT_FALSE(settings.SlaveMode);
    EXPECT_FALSE(settings.AutoLogin);
    EXPECT_EQ(settings.AutoLoginParts, 15);
}

TEST_F(RegInstTest, StoredValuesAreReadAsTheyAreAndOneBadValueSpoilsNoOther)
{
    // LAN_BUYER shows that a number other than 0 or 1 also counts as true. LANGUAGE holds a word
    // and is the one bad value; the values listed after it must still be read.
    const std::pair<std::string, Stored> stored[] = {
        {"LAN_BUYER", 7},
        {"DORX_NETWORKID", Text("2201VE09")},
        {"LANGUAGE", Text("German")},
        {"DORX_PRIVATE_ADRES", Text("10.1.2.3")},
        {"DORX_PUBLIC_ADRES", Text("203.0.113.5")},
        {"USE_DIALUPCONNECTION", Text("1")},
        {"USE_MODEMENTRY", 2}, // an integer where a text belongs reads as its decimal text
        {"BuyerNetworkid", Text("pzk-12")},
    };
    for (const auto& [name, value] : stored) Put(*store, name, value);

    const TRegInst settings = Read();

    EXPECT_TRUE(settings.LanBuyer);
    EXPECT_EQ(settings.DorxNetworkId, "2201VE09");
    EXPECT_EQ(settings.Language, 1);
    EXPECT_EQ(settings.PrivateAddress, "10.1.2.3");
    EXPECT_EQ(settings.PublicAddress, "203.0.113.5");
    EXPECT_EQ(settings.UseDialUpConnection, "1");
    EXPECT_EQ(settings.UseModemEntry, "2");
    EXPECT_EQ(settings.BuyerNetworkId, "pzk-12");
    // Reading repairs LANGUAGE alone. The 7 and the integer 2 stay as they are, although Save
    // would write LAN_BUYER as 1.
    for (const auto& [name, value] : stored)
        EXPECT_EQ(Get(*store, name), name == "LANGUAGE" ? Stored(1) : value) << name;
}

TEST_F(RegInstTest, LanguageOutsideOneToFourOrNoNumberIsReplacedByOne)
{
    struct Case {
        Stored stored;
        int32_t language;
        Stored after;
    };
    // The text "3" is accepted as a number. A value outside 1 to 4, or a text that is no number,
    // becomes 1 in the field and is replaced in the store by the integer 1.
    const Case cases[] = {
        {Text("3"), 3, Text("3")}, // read, and not rewritten as a number
        {4, 4, 4},
        {Text("x"), 1, 1},
        {Text(""), 1, 1},
        {Text("-1"), 1, 1},
        {0, 1, 1},
        {5, 1, 1},
        {256, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.stored));
        // A new store for each case keeps a value repaired in one case from reaching the next.
        store = RegistryStore::InMemory();
        Put(*store, "LANGUAGE", c.stored);
        EXPECT_EQ(Read().Language, c.language);
        EXPECT_EQ(Get(*store, "LANGUAGE"), c.after);
    }
}

TEST_F(RegInstTest, LanBuyerStoredAsTextIsSavedAsANumber)
{
    struct Case {
        Text stored;
        bool lanBuyer;
        Stored afterReading;
    };
    // Reading accepts a number kept as text and leaves it alone: "-3" is not zero, so it means
    // true and stays "-3" until Save.
    const Case cases[] = {
        {"0", false, Text("0")},
        {"1", true, Text("1")},
        {"-3", true, Text("-3")},
        {"yes", false, Text("0")}, // no number: the default, stored as at a first start
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        store = RegistryStore::InMemory();
        Put(*store, "LAN_BUYER", c.stored);
        TRegInst settings = Read();
        EXPECT_EQ(settings.LanBuyer, c.lanBuyer);
        EXPECT_EQ(Get(*store, "LAN_BUYER"), c.afterReading);

        settings.Save();
        // Save writes the flag and not the text it came from, so "-3" ends as the integer 1. The
        // next reading must give the same flag from the new type.
        EXPECT_EQ(Get(*store, "LAN_BUYER"), Stored(c.lanBuyer ? 1 : 0));
        EXPECT_EQ(Read().LanBuyer, c.lanBuyer);
    }
}

TEST_F(RegInstTest, TheOldPublicAddressBecomesTheDefaultPublicAddress)
{
    // The old address is put in both places because the replacement works on the value: the
    // private field also gets the default public address, not the private one.
    Put(*store, "DORX_PRIVATE_ADRES", Text(TRegInst::OldPublicAddress));
    Put(*store, "DORX_PUBLIC_ADRES", Text(TRegInst::OldPublicAddress));

    const TRegInst settings = Read();

    EXPECT_EQ(settings.PrivateAddress, TRegInst::DefaultPublicAddress);
    EXPECT_EQ(settings.PublicAddress, TRegInst::DefaultPublicAddress);
    // The new address must already be in the store after reading, without a call to Save.
    EXPECT_EQ(Get(*store, "DORX_PRIVATE_ADRES"), Stored(Text(TRegInst::DefaultPublicAddress)));
    EXPECT_EQ(Get(*store, "DORX_PUBLIC_ADRES"), Stored(Text(TRegInst::DefaultPublicAddress)));
}

TEST_F(RegInstTest, SaveWritesTheStoredSettingsAndNoRunTimeValue)
{
    // This first reading has already stored eight defaults. Save then overwrites those and adds
    // USE_MODEM, which makes the nine names expected below.
    TRegInst settings = Read();
    settings.LanBuyer = true;
    settings.DorxNetworkId = "2201VE02";
    settings.Language = 4;
    settings.PrivateAddress = "10.9.9.9";
    settings.PublicAddress = "203.0.113.9";
    settings.UseModem = "0";
    settings.BuyerNetworkId = "PZK-77";
    settings.UseDialUpConnection = "1";
    settings.UseModemEntry = "3";
    // From here on the fields belong to the running program, and Save must leave them out of the
    // store.
    settings.SlaveMode = true;
    settings.AutoLogin = true;
    settings.Password = "secret-password";
    settings.LoginBuyerNetworkId = "PZK-LOGIN";
    settings.DataServerAddress = "192.0.2.99";
    settings.SlaveClusterId = "CLUSTER9";
    settings.SlaveClockNumber = 3;

    settings.Save();

    const std::pair<std::string, Stored> expected[] = {
        {"LAN_BUYER", 1},
        {"DORX_NETWORKID", Text("2201VE02")},
        {"LANGUAGE", 4},
        {"DORX_PRIVATE_ADRES", Text("10.9.9.9")},
        {"DORX_PUBLIC_ADRES", Text("203.0.113.9")},
        {"USE_MODEM", Text("0")},
        {"BuyerNetworkid", Text("PZK-77")},
        {"USE_DIALUPCONNECTION", Text("1")},
        {"USE_MODEMENTRY", Text("3")},
    };
    for (const auto& [name, value] : expected) EXPECT_EQ(Get(*store, name), value) << name;
    // Nothing else: neither the password nor any other run-time value is stored.
    EXPECT_EQ(store->ValueNames(kKey).size(), std::size(expected));

    // A new object shows that the saved values are read back, while the run-time fields start
    // again from their defaults.
    const TRegInst again = Read();
    EXPECT_TRUE(again.LanBuyer);
    EXPECT_EQ(again.Language, 4);
    EXPECT_EQ(again.PublicAddress, "203.0.113.9");
    EXPECT_FALSE(again.SlaveMode);
    EXPECT_EQ(again.Password, "");
}

// The update key and the hall network: the installation's, else the build's defaults, which are
// never written back, so that a later build's defaults hold where the installation set none.
TEST_F(RegInstTest, InstallationSettingsAreTheInstallationsOrElseDefaultsAndAreNeverStored)
{
    struct Case {
        const char* name;
        // A pointer to a member lets one loop check different fields: Read().*c.field is the field
        // that belongs to this name.
        std::string TRegInst::*field;
        std::string fallback;
        Text own;
    };
    const Case cases[] = {
        {"UPDATE_PUBLIC_KEY", &TRegInst::UpdatePublicKey, client::kDefaultUpdatePublicKey, Text(64, 'a')},
        {"HALL_CLOCK1_GROUP", &TRegInst::HallClock1Group, "239.192.22.1", "239.1.2.3"},
        {"HALL_CLOCK2_GROUP", &TRegInst::HallClock2Group, "239.192.22.2", "239.1.2.4"},
        {"HALL_INTERFACE", &TRegInst::HallInterface, "", "10.20.0.5"},
        {"KEYPAD_PORT", &TRegInst::KeypadPort, "/dev/ttyS0", "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // This must come before Put, while the store has no value of that name. The fallback shows
        // up in the field, and the store must still have nothing after the reading.
        EXPECT_EQ(Read().*c.field, c.fallback);
        EXPECT_EQ(Get(*store, c.name), Stored());

        Put(*store, c.name, c.own);
        TRegInst settings = Read();
        EXPECT_EQ(settings.*c.field, c.own);
        // The change lives in this object alone: Save must neither write "changed" nor remove the
        // value that the installation set.
        settings.*c.field = "changed";
        settings.Save();
        EXPECT_EQ(Get(*store, c.name), Stored(c.own));
    }
}

TEST(RegInstFailingStoreTest, DefaultsStayInMemoryWhenTheyCannotBeStoredAndSaveReportsTheFailure)
{
    QTemporaryDir dir;
    // The folder is declared before the store and the settings, so it is destroyed after them.
    auto store = UnwritableStore(dir);
    ASSERT_NE(store, nullptr);

    // Making the object must not throw although its defaults cannot be written; the fields still
    // get them, so the program can start.
    TRegInst settings(*store, [] { return std::string("192.0.2.7"); });

    EXPECT_EQ(settings.DorxNetworkId, "2201VE01");
    EXPECT_EQ(settings.Language, 1);
    EXPECT_EQ(settings.PublicAddress, TRegInst::DefaultPublicAddress);
    EXPECT_EQ(settings.BuyerNetworkId, "PZK-");
    EXPECT_EQ(settings.OwnAddress, "192.0.2.7");
    // An explicit Save does not hide the failure as the constructor does, so the caller has to be
    // ready for RegistryError.
    EXPECT_THROW(settings.Save(), RegistryError);
}

TEST(RegInstGlobalTest, ExistsFromCreationToFreeOnTheUserStore)
{
    // This also needs earlier tests in the same process to have set the pointer back to null.
    EXPECT_EQ(client::RegInst, nullptr); // not made during static initialisation

    client::CreateRegInst();
    TRegInst* const created = client::RegInst;
    ASSERT_NE(created, nullptr);
    // A second call must keep the existing object, since pointers to it may already be in use.
    client::CreateRegInst();
    EXPECT_EQ(client::RegInst, created);
    // Opens the user's file separately while the global still exists, so the default must have
    // been written out by now. Another id already stored in that file would make this fail, as
    // stored ids are kept.
    EXPECT_EQ(RegistryStore::InFile(RegistryStore::UserStorePath())->ReadString(kKey, "DORX_NETWORKID"), "2201VE01");

    // Freeing must also clear the pointer, so that a later null check tells the truth.
    client::FreeRegInst();
    EXPECT_EQ(client::RegInst, nullptr);
}

} // namespace
} // namespace clienttest
