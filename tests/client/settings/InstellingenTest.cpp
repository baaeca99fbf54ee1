/*
 * Checks how TInstellingen turns a registry path into an open key and passes values to and from a
 * RegistryStore. Each test uses its own store in memory, and looks into that store directly to see
 * what the object really did. The constructor opens a first key, OpenPath may move to another, and
 * ReadValue and WriteValue work on the key that is open at that moment.
 */
#include "client/settings/Instellingen.h"

#include "platform/RegistryStore.h"

#include <gtest/gtest.h>

namespace clienttest {
namespace {

using client::TInstellingen;
using client::TRegValue;
using platform::RegistryError;
using platform::RegistryStore;
using platform::RegistryValueType;

TEST(InstellingenTest, OpenPathCutsSegmentsAndMapsTheRoot)
{
    struct Case {
        std::string path;
        bool opened;
        std::string key; // where a written value lands in the store
    };
    // A segment counts once a backslash closes it, and empty segments are skipped. A leading
    // HKEY_CURRENT_USER is taken off when spelled exactly so; the other root names stay in the key
    // as ordinary segments.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\Varnek\\", true, "Software\\Varnek"},
        {"HKEY_CURRENT_USER\\Software\\Varnek", true, "Software"}, // no final "\": last segment lost
        {"HKEY_CURRENT_USER\\\\Software\\\\\\Varnek\\", true, "Software\\Varnek"},
        {"\\Software\\Varnek\\", true, "Software\\Varnek"},
        {"Software\\Varnek\\", true, "Software\\Varnek"},
        {"hkey_current_user\\Software\\", true, "hkey_current_user\\Software"}, // not a root name
        {"HKEY_LOCAL_MACHINE\\Software\\", true, "HKEY_LOCAL_MACHINE\\Software"},
        {"HKEY_USERS\\", true, "HKEY_USERS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        auto store = RegistryStore::InMemory();
        TInstellingen reg(*store, "Elsewhere\\");
        EXPECT_EQ(reg.OpenPath(c.path), c.opened);
        // The object does not show its open key, so a probe value is written and looked up in the
        // store. It must be missing under "Elsewhere", the key opened by the constructor.
        reg.WriteValue("Probe", 1);
        EXPECT_EQ(store->ValueType(c.key, "Probe"), RegistryValueType::Integer);
        EXPECT_EQ(store->ValueType("Elsewhere", "Probe"), RegistryValueType::None);
    }
}

// No value is written here, so the key can exist only because OpenPath made it.
TEST(InstellingenTest, OpenPathCreatesTheMissingKeys)
{
    auto store = RegistryStore::InMemory();
    TInstellingen reg(*store, "Elsewhere\\");
    EXPECT_TRUE(reg.OpenPath("HKEY_CURRENT_USER\\Software\\Varnek\\PZK\\"));
    EXPECT_TRUE(store->KeyExists("Software\\Varnek\\PZK"));
}

TEST(InstellingenTest, APathWithoutSegmentsOpensNothing)
{
    // Nothing is left to open in these paths: the first is empty, "Software" has no closing
    // backslash, and the last has only empty segments. OpenPath then returns false and must leave
    // both the store and the open key as they were.
    for (const std::string path : {"", "Software", "\\\\"}) {
        SCOPED_TRACE(path);
        auto store = RegistryStore::InMemory();
        TInstellingen reg(*store, "Before\\");
        EXPECT_FALSE(reg.OpenPath(path));
        EXPECT_FALSE(store->KeyExists("Software"));
        reg.WriteValue("Probe", 1); // still into the key opened before
        EXPECT_EQ(store->ValueType("Before", "Probe"), RegistryValueType::Integer);
    }
}

TEST(InstellingenTest, ReadValueGivesTextIntegerOrNull)
{
    auto store = RegistryStore::InMemory();
    // The text "3" looks like a number on purpose: the result must follow the stored type and not
    // the content.
    store->WriteString("Software\\Varnek", "Text", "3");
    store->WriteInteger("Software\\Varnek", "Number", -5);
    TInstellingen reg(*store, "HKEY_CURRENT_USER\\Software\\Varnek\\");

    EXPECT_EQ(reg.ReadValue("Text"), TRegValue(std::string("3")));
    EXPECT_EQ(reg.ReadValue("number"), TRegValue(-5)); // value names ignore case
    // A missing value gives the null value and no error, so a caller can tell it from an empty
    // text.
    EXPECT_EQ(reg.ReadValue("Missing"), TRegValue());
}

// The store has no type for booleans, so true and false become the integers 1 and 0.
TEST(InstellingenTest, WriteValueStoresIntegersBooleansAndTexts)
{
    auto store = RegistryStore::InMemory();
    TInstellingen reg(*store, "Software\\");
    reg.WriteValue("Number", -5);
    reg.WriteValue("On", true);
    reg.WriteValue("Off", false);
    reg.WriteValue("Text", std::string("0"));

    EXPECT_EQ(store->ReadInteger("Software", "Number"), -5);
    EXPECT_EQ(store->ReadInteger("Software", "On"), 1);
    EXPECT_EQ(store->ReadInteger("Software", "Off"), 0);
    // The type is checked apart from the content, since a text "0" must not turn into the integer
    // that false gives.
    EXPECT_EQ(store->ValueType("Software", "Text"), RegistryValueType::Text);
    EXPECT_EQ(store->ReadString("Software", "Text"), "0");
}

TEST(InstellingenTest, WriteValueRefusesNullAndFloats)
{
    auto store = RegistryStore::InMemory();
    TInstellingen reg(*store, "Software\\");
    // A default TRegValue is null and 1.5 is a floating-point number; neither has a form in the
    // store.
    for (const TRegValue& value : {TRegValue(), TRegValue(1.5)}) {
        try {
            reg.WriteValue("Value", value);
            // Reached when WriteValue returns normally, which would otherwise let the test pass
            // unnoticed.
            ADD_FAILURE() << "no error for kind " << value.index();
        } catch (const RegistryError& e) {
            EXPECT_STREQ(e.what(), "This DataType can not be stored in the registry");
        }
    }
    // The refusal must come before anything is written, so no value name may be left behind.
    EXPECT_TRUE(store->ValueNames("Software").empty());
}

} // namespace
} // namespace clienttest
