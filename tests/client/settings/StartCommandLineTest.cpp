#include "client/settings/StartCommandLine.h"

#include "client/settings/HandedPassword.h"
#include "client/settings/RegInstUnit.h"
#include "platform/CommandLine.h"
#include "platform/RegistryStore.h"

#include <QtGlobal>
#include <gtest/gtest.h>

#include <cstring>

#include <fcntl.h>

namespace clienttest {
namespace {

using client::StartParameters;

struct LineCase {
    const char* name;
    std::vector<std::string> parameters;
    StartParameters expected;
};

StartParameters With(std::optional<std::string> StartParameters::*field, std::string value)
{
    StartParameters given;
    given.*field = std::move(value);
    return given;
}

StartParameters Debug()
{
    StartParameters given;
    given.DebugMode = true;
    return given;
}

TEST(StartCommandLineTest, EachParameterIsReadUpperCasedWithItsKeyMatchedExactly)
{
    const LineCase cases[] = {
        {"slave in lower case", {"slave=2201c1"}, With(&StartParameters::SlaveClusterId, "2201C1")},
        {"slave without =", {"slave"}, {}},
        {"password upper-cased", {"Password=geHeim"}, With(&StartParameters::Password, "GEHEIM")},
        {"server address", {"dorxip=127.0.0.1"}, With(&StartParameters::ServerAddress, "127.0.0.1")},
        {"buyer id", {"clusterid=pzk-7"}, With(&StartParameters::BuyerNetworkId, "PZK-7")},
        {"data server", {"ASTAIP=127.0.0.5"}, With(&StartParameters::DataServerAddress, "127.0.0.5")},
        {"split at the first =", {"clusterid=a=b"}, With(&StartParameters::BuyerNetworkId, "A=B")},
        {"empty value", {"slave="}, With(&StartParameters::SlaveClusterId, "")},
        {"later overrides earlier",
         {"dorxip=127.0.0.1", "dorxip=127.0.0.2"},
         With(&StartParameters::ServerAddress, "127.0.0.2")},
        {"blank before =", {"dorxip =127.0.0.1", " clusterid=x"}, {}},
        {"debug alone in any case", {"DeBuG"}, Debug()},
        {"debug with a value", {"debug=1"}, {}},
        {"debug inside a word", {"nodebug", "debugx"}, {}},
        {"unknown and empty", {"", "=x", "foo=bar", "dorxip"}, {}},
        {"no parameters", {}, {}},
    };
    for (const LineCase& c : cases) EXPECT_EQ(client::ReadStartParameters(c.parameters), c.expected) << c.name;
}

TEST(StartCommandLineTest, AppliesOnlyTheKeysGiven)
{
    const auto store = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store, [] { return std::string("127.0.0.1"); });
    settings.BuyerNetworkId = "PZK-1";
    settings.DataServerAddress = "kept";
    // As the clock data module's test for "slave" leaves it.
    settings.SlaveMode = true;

    client::ApplyStartParameters(client::ReadStartParameters({"dorxip=127.0.0.9", "password=pw"}), settings);
    EXPECT_EQ(settings.PrivateAddress, "127.0.0.9");
    EXPECT_EQ(settings.PublicAddress, "127.0.0.9");
    EXPECT_EQ(settings.Password, "PW");
    EXPECT_EQ(settings.BuyerNetworkId, "PZK-1");
    EXPECT_EQ(settings.DataServerAddress, "kept");
    EXPECT_FALSE(settings.SlaveMode);

    client::ApplyStartParameters(client::ReadStartParameters({"slave=2201c3", "clusterid=b", "astaip=x"}), settings);
    EXPECT_TRUE(settings.SlaveMode);
    EXPECT_EQ(settings.SlaveClusterId, "2201C3");
    EXPECT_EQ(settings.SlaveClockNumber, 1);
    EXPECT_EQ(settings.BuyerNetworkId, "B");
    EXPECT_EQ(settings.DataServerAddress, "X");
}

TEST(StartCommandLineTest, SlaveSettingsAreAskedByAnyParameterContainingSlave)
{
    const std::pair<std::vector<std::string>, bool> cases[] = {
        {{"prog", "debug", "noSLAVEhere"}, true}, {{"prog", "slave=2201C1"}, true}, {{"prog", "Slave"}, true},
        {{"prog", "debug", "sla ve"}, false},     {{"prog-slave"}, false},          {{}, false},
    };
    for (const auto& [line, asked] : cases) {
        platform::SetCommandLine(line);
        EXPECT_EQ(client::SlaveSettingsAsked(), asked) << ::testing::PrintToString(line);
    }
    platform::SetCommandLine({});
}

TEST(StartCommandLineTest, TakingTheLineBlanksEveryPasswordInArgvAndKeepsTheRest)
{
    char program[] = "prog";
    char first[] = "password=old";
    char other[] = "clusterid=pzk-3";
    char second[] = "PASSWORD=slave1";
    char ignored[] = "password =loose";
    char* argv[] = {program, first, other, second, ignored};

    const StartParameters given = client::TakeCommandLine(5, argv);
    EXPECT_EQ(given.Password, "SLAVE1");
    EXPECT_EQ(given.BuyerNetworkId, "PZK-3");
    // The value's bytes are gone from argv itself, not only from the program's copy.
    EXPECT_EQ(std::string(first, sizeof first), std::string("password=\0\0\0\0", sizeof first));
    EXPECT_EQ(std::string(second, sizeof second), std::string("PASSWORD=\0\0\0\0\0\0\0", sizeof second));
    EXPECT_STREQ(other, "clusterid=pzk-3");
    EXPECT_STREQ(ignored, "password =loose");
    const std::vector<std::string> seen = {platform::ParamStr(0), platform::ParamStr(1), platform::ParamStr(2),
                                           platform::ParamStr(3), platform::ParamStr(4)};
    EXPECT_EQ(seen, (std::vector<std::string>{"prog", "password=", "clusterid=pzk-3", "PASSWORD=", "password =loose"}));
    // What a password holds switches nothing.
    EXPECT_FALSE(client::SlaveSettingsAsked());
    platform::SetCommandLine({});
}

TEST(StartCommandLineTest, APasswordHandedOnThroughAPipeTakesThePlaceOfTheBlankedOne)
{
    char program[] = "prog";
    char blanked[] = "password=";
    char* argv[] = {program, blanked};
    const int pipe = client::PasswordPipe("GEHEIM42");
    ASSERT_GE(pipe, 0);
    qputenv(client::kPasswordDescriptorVariable, QByteArray::number(pipe));

    const StartParameters given = client::TakeCommandLine(2, argv);

    EXPECT_EQ(given.Password, "GEHEIM42");
    EXPECT_EQ(client::StartPassword(), "GEHEIM42");
    // Neither the name of the pipe nor the pipe is left for what the program starts.
    EXPECT_FALSE(qEnvironmentVariableIsSet(client::kPasswordDescriptorVariable));
    EXPECT_EQ(fcntl(pipe, F_GETFD), -1);
    // Without one, the line's own holds.
    char line[] = "password=pw";
    char* again[] = {program, line};
    EXPECT_EQ(client::TakeCommandLine(2, again).Password, "PW");
    EXPECT_EQ(client::StartPassword(), "PW");
    platform::SetCommandLine({});
}

} // namespace
} // namespace clienttest
