#include "client/text/MultiLang.h"
#include "client/text/LanguageTables.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

namespace clienttest {
namespace {

using client::TMultiLang;

struct Table {
    const char* name;
    std::function<TMultiLang()> make;
};

const Table kTables[] = {
    {"clock data module", client::KlokDataModTexts},
    {"connection window", client::ConnectTexts},
    {"start-up dialog", client::StartupTexts},
    {"main window", client::HoofdSchermTexts},
};

// The texts as this system shows them (single-byte, so "é" is the byte 0xE9), read off the
// description of each table rather than the source of the tables.
struct Expected {
    std::size_t table;
    const char* key;
    const char* french;
    const char* english;
};

const Expected kTexts[] = {
    {0, "@msgBadConnection",
     "Mauvais connection, connection sera termin\xE9"
     "e",
     "Bad connection, for safety reasons this session will be closed."},
    {0, "@msgNewVersion1",
     "Il y a une nouveau version de logiciel. T\xE9l\xE9"
     "chargement automatique en cours...",
     "There's a new version available and will be downloaded please Choose 'open'  when prompted."},
    {0, "@OutOfSync", "Le logiciel n'est synchronis\xE9. Pas possible d'acheter.",
     "The Application is outof sync with the central system, you are being disconnected, please try again "
     "later."},
    {0, "@No", "Non", "No"},
    {1, "@MsgDorxLogin", "Connection en cours", "Connecting to Dorx...."},
    {1, "@MsgAstaInfo1",
     "Importation des donn\xE9"
     "es",
     "Gathering data ..."},
    {1, "lblMelding", "Un moment svp, connection en cours...", "Please wait, loging on ..."},
    {2, "@msgSettings", "Configuration", "Settings"},
    {3, "@msgCheckConnection", "V\xE9rifier configuration ", "Check your connection and try again."},
    {3, "@LoginError", "Erreur de connection", "Error on login"},
};

TEST(MultiLangTest, TheTablesHoldTheirTextsInFrenchAndEnglish)
{
    for (const Expected& expected : kTexts) {
        TMultiLang texts = kTables[expected.table].make();
        EXPECT_EQ(texts.Translate(expected.key), expected.french) << kTables[expected.table].name << expected.key;
        texts.SetLanguage(1);
        EXPECT_EQ(texts.Translate(expected.key), expected.english) << expected.key;
    }
}

TEST(MultiLangTest, KeysAreFoundIgnoringCaseAndAMissingKeyGivesItselfInLowerCase)
{
    TMultiLang module = client::KlokDataModTexts();
    const std::pair<const char*, const char*> cases[] = {
        {"@Forcedlogoff", "Vous \xEAtez d\xE9"
                          "connect\xE9 par le system."}, // asked for in another case than the table has
        {"@FORCEDLOGOFF", "Vous \xEAtez d\xE9"
                          "connect\xE9 par le system."},
        {"@msgwrongclusterid", "(Mauvais id r\xE9seau)"},
        {"@NoSuchKey", "@nosuchkey"},
        {"@Dorx\xC9rror", "@dorx\xC9rror"}, // only A to Z change case
        {"", ""},
    };
    for (const auto& [key, text] : cases) EXPECT_EQ(module.Translate(key), text) << key;
    EXPECT_FALSE(module.Find("@NoSuchKey"));

    // The connection window's table has no such key: its messages show the key itself.
    EXPECT_EQ(client::ConnectTexts().Translate("@Dorxloginerror"), "@dorxloginerror");
}

TEST(MultiLangTest, EveryLanguageShowsItsColumnAndAnyOtherTheFirst)
{
    TMultiLang module = client::KlokDataModTexts();
    ASSERT_EQ(module.Languages(), 5);
    // French, English, Polish, French again, Dutch.
    const std::pair<int, const char*> moduleColumns[] = {{0, "Oui"}, {1, "Yes"},  {2, "Tak"}, {3, "Oui"},
                                                         {4, "Ja"},  {-1, "Oui"}, {5, "Oui"}};
    for (const auto& [language, yes] : moduleColumns) {
        module.SetLanguage(language);
        EXPECT_EQ(module.Translate("@Yes"), yes) << language;
    }

    // The windows' tables: French, English, German, Spanish; any other shows French.
    TMultiLang startup = client::StartupTexts();
    const char* const settings[] = {"Configuration", "Settings", "Einstellungen", "Configuraci\xF3n", "Configuration"};
    for (int language = 0; language < 5; ++language) {
        startup.SetLanguage(language);
        EXPECT_EQ(startup.Translate("@msgSettings"), settings[language]) << language;
    }
}

TEST(MultiLangTest, ADoubledKeyKeepsItsFirstRowAShortRowIsEmptyBeyondItAndTextsStayLatin1)
{
    TMultiLang texts({{"@Key", "un", "one"}, {"@KEY", "deux", "two"}, {"@Short", "court"}, {}}, {0, 1});
    EXPECT_EQ(texts.Translate("@key"), "un");
    texts.SetLanguage(1);
    EXPECT_EQ(texts.Translate("@KEY"), "one");
    EXPECT_EQ(texts.Find("@short"), std::string());
    EXPECT_EQ(texts.Translate("@short"), "");

    // What the system's single-byte texts cannot carry has no place in a table.
    EXPECT_THROW(TMultiLang({{"@Polish", "Z\u0142e"}}, {0}), std::invalid_argument);
}

} // namespace
} // namespace clienttest
