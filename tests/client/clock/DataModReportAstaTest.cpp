#include "client/clock/DataModReportAsta.h"

#include "tests/support/ProcessEvents.h"

#include <QTcpServer>
#include <gtest/gtest.h>

namespace clienttest {
namespace {

TEST(DataModReportAstaTest, EveryLotIsAllowedAndTheListBaseIsKeptWhole)
{
    client::TdmAsta module;
    EXPECT_EQ(client::dmAsta, &module);
    EXPECT_EQ(module.ListBase, "");

    const std::tuple<std::string, std::string, int> lots[] = {
        {"", "", 0},
        {"1234", "KVA", 16},
        {"-1", "#;|", -5},
        {"PZK-12", std::string(300, 'x'), 2147483647},
    };
    for (const auto& [buyer, value15, value16] : lots) EXPECT_TRUE(module.CheckPurchaseLimit(buyer, value15, value16));
    module.LoadBuyerLimits("1234");

    for (const std::string base : {"198.51.100.7", "asta.example", ""}) {
        module.SetListBase(base);
        EXPECT_EQ(module.ListBase, base);
    }
}

TEST(DataModReportAstaTest, TheDataServerSocketIsNeverOpened)
{
    QTcpServer dataServer;
    ASSERT_TRUE(dataServer.listen(QHostAddress::LocalHost, 0));
    {
        client::TdmAsta module;
        EXPECT_EQ(module.AstaConnection.Port, 9000);
        EXPECT_FALSE(module.AstaConnection.Active());
        module.AstaConnection.Address = "127.0.0.1";
        module.AstaConnection.Port = dataServer.serverPort();

        module.AstaConnection.SendCodedMessage(1, "KEEPALIVE!");

        EXPECT_FALSE(ProcessEventsUntil([&] { return dataServer.hasPendingConnections(); }, 200));
        EXPECT_FALSE(module.AstaConnection.Active());
    }
    EXPECT_EQ(client::dmAsta, nullptr);
}

} // namespace
} // namespace clienttest
