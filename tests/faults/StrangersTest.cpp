// Messages from a source the buyer never registered, on the port it listens on: a login answer
// that offers an update, a clock status, a configuration command of the internal protocol. None
// changes anything, and each leaves one error-log line.
#include "tests/faults/HouseKlokFixture.h"

#include "messaging/frame/OvuceLayout.h"

#include <QUdpSocket>

namespace faulttest {
namespace {

class StrangersTest : public HouseKlokFixture {
protected:
    StrangersTest()
    {
        // A port of its own for the listening link, so that no other test's datagrams meet it.
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        listenPort = probe.localPort();
        probe.close();
        module->QLX2Ovu1->Connections().ConnectionByName("MulticastGeneral")->NetworkPort = listenPort;
        stranger.bind(QHostAddress("127.0.0.9"), 0);
    }

    void SendFromStranger(const std::string& Name, const std::string& Text)
    {
        const std::string frame = zmt::frame::WriteOvuce(Name, Text);
        stranger.writeDatagram(frame.data(), static_cast<qint64>(frame.size()), QHostAddress::LocalHost, listenPort);
    }

    uint16_t listenPort = 0;
    QUdpSocket stranger;
};

TEST_F(StrangersTest, AStrangersMessagesChangeNothingAndEachIsLoggedOnce)
{
    struct Case {
        std::string name;
        std::string text;
    };
    const Case cases[] = {
        {"LA", "9;0;1;255.255.255.0;8002;;2001;2099;127.0.0.1;127.0.0.1;http://127.0.0.1:9/new.exe;;;;"},
        {"ODS", "9;0;2201GE01;D100100009990;KVA;L9;99990;2;978;2;1;D;600;10;20;0;20;0;20;;;0;0;0;"},
        {"_CPI", "9;0;UnicastGeneral;9"},
    };
    LogInToClockOne();
    module->StopKeepAlive();
    Idle(100);
    const int32_t serverPort = module->QLX2Ovu1->Connections().ConnectionById(1)->NetworkPort;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = errors.size();

        SendFromStranger(c.name, c.text);

        ASSERT_TRUE(ProcessEventsUntil([&] { return errors.size() > before; })) << Errors();
        Idle(100);
        EXPECT_EQ(errors.size(), before + 1) << Errors();
        // It names the message; the clock status's line names the sender, which is none here.
        EXPECT_NE(errors.back().find(c.name + " from "), std::string::npos) << errors.back();
        EXPECT_TRUE(module->LoggedIn);
        EXPECT_TRUE(boxes.shown.empty()) << boxes.shown.front().text;
        EXPECT_NE(Engine().AuctionParameters().LotNumber, "L9");
        EXPECT_NE(Engine().AuctionParameters().Price, 99990);
        EXPECT_EQ(module->QLX2Ovu1->Connections().ConnectionById(1)->NetworkPort, serverPort);
    }
    EXPECT_EQ(ended, 0);
}

} // namespace
} // namespace faulttest
