// The house's command line: its defaults, every option, and the values it refuses.
#include "tools/auction_house/HouseOptions.h"

#include <gtest/gtest.h>

using namespace auction_house;

namespace {

// Stands in for a command line: the caller gives what follows the program's name, and the fixed
// directory makes the default paths predictable. A refusal comes back as an empty optional with
// its reason in error.
std::optional<THouseOptions> Parse(QStringList arguments, std::string& error)
{
    // The first entry of a program's argument list is its own name, so without this the first real
    // argument would stand in that place. The list was taken by value, so the caller's copy is
    // unchanged.
    arguments.prepend("auction_house");
    return ParseHouseOptions(arguments, "/opt/house", error);
}

TEST(HouseOptionsTest, NoArgumentsPlayTheHouseOnItsDefaults)
{
    std::string error;
    const auto options = Parse({}, error);
    // ASSERT rather than EXPECT, because the checks below read through options, which holds
    // nothing after a refusal.
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->ServerAddress, "127.0.0.1");
    EXPECT_EQ(options->ServerPort, 8527);
    EXPECT_EQ(options->ServerId, "2201VE01");
    EXPECT_EQ(options->GatewayAddress, "127.0.0.2");
    EXPECT_EQ(options->GatewayPort, 8528);
    // Default files are looked for in the directory that Parse hands over.
    EXPECT_EQ(options->BuyersFile, "/opt/house/buyers.json");
    EXPECT_EQ(options->LotsFile, "/opt/house/lots.json");
    // Zero stands for no speed given: RefusedArguments shows that it cannot be asked for with
    // --clock-speed 0.
    EXPECT_EQ(options->ClockSpeed, 0);
    EXPECT_FALSE(options->Seed);
    EXPECT_FALSE(options->LogMessages);
    EXPECT_TRUE(options->ScriptFile.empty());
    EXPECT_FALSE(options->Help);
}

// The values differ from the defaults checked above, so an option that is accepted but not stored
// fails here.
TEST(HouseOptionsTest, EveryOptionIsTaken)
{
    std::string error;
    const auto options = Parse({"--server-address",
                                "127.0.0.5",
                                "--server-port",
                                "0",
                                "--server-id",
                                "VE9",
                                "--gateway-address",
                                "127.1.0.1",
                                "--gateway-port",
                                "18528",
                                "--gateway-id",
                                "GE9",
                                "--buyers",
                                "b.json",
                                "--lots",
                                "l.json",
                                "--clock-speed",
                                "40",
                                "--seed",
                                "4294967295",
                                "--log",
                                "--script",
                                "s.txt",
                                "--help"},
                               error);
    ASSERT_TRUE(options) << error;
    EXPECT_EQ(options->ServerAddress, "127.0.0.5");
    EXPECT_EQ(options->ServerPort, 0);
    EXPECT_EQ(options->ServerId, "VE9");
    EXPECT_EQ(options->GatewayAddress, "127.1.0.1");
    EXPECT_EQ(options->GatewayPort, 18528);
    EXPECT_EQ(options->GatewayId, "GE9");
    // A path that is given stays as typed; it is not joined to /opt/house.
    EXPECT_EQ(options->BuyersFile, "b.json");
    EXPECT_EQ(options->LotsFile, "l.json");
    EXPECT_EQ(options->ClockSpeed, 40);
    // The largest 32-bit unsigned value, 2^32 - 1; one more is refused below.
    EXPECT_EQ(options->Seed, 4294967295u);
    EXPECT_TRUE(options->LogMessages);
    EXPECT_EQ(options->ScriptFile, "s.txt");
    EXPECT_TRUE(options->Help);
}

TEST(HouseOptionsTest, RefusedArguments)
{
    // Each row holds one mistake and the exact text it must produce. An empty value is echoed too,
    // so the message for --server-id ends in a space after the colon.
    const struct {
        QStringList Arguments;
        const char* Error;
    } cases[] = {
        {{"--server-address", "10.0.0.1"}, "bad value for --server-address: 10.0.0.1"},
        {{"--gateway-address", "0.0.0.0"}, "bad value for --gateway-address: 0.0.0.0"},
        {{"--server-address", "::1"}, "bad value for --server-address: ::1"},
        {{"--server-address", "localhost"}, "bad value for --server-address: localhost"},
        {{"--server-port", "65536"}, "bad value for --server-port: 65536"},
        {{"--gateway-port", "-1"}, "bad value for --gateway-port: -1"},
        {{"--clock-speed", "0"}, "bad value for --clock-speed: 0"},
        {{"--seed", "4294967296"}, "bad value for --seed: 4294967296"},
        {{"--seed", "x"}, "bad value for --seed: x"},
        {{"--server-id", ""}, "bad value for --server-id: "},
        {{"--speed", "3"}, "Unknown option 'speed'."},
        {{"--lots"}, "Missing value after '--lots'."},
        {{"extra"}, "unexpected argument: extra"},
    };
    for (const auto& c : cases) {
        // Fresh for each row, so a refusal that sets no text cannot pass on the text of the row
        // before.
        std::string error;
        EXPECT_FALSE(Parse(c.Arguments, error)) << c.Arguments.join(' ').toStdString();
        EXPECT_EQ(error, c.Error);
    }
}

} // namespace
