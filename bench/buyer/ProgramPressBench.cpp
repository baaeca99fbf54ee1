// Press to wire in the whole program: the buyer logged in at the simulated house through its
// login sequence, its clock screen in the program's window, a running lot whose clock takes no
// steps of its own, and a real key event delivered to that window until the "ODB" frame of the
// press has been written to the gateway socket; against a raw send() of the same bytes on the
// same socket in the same run. The gateway is a plain socket on the gateway's address that only
// reads, so that every press goes out and nothing decides the lot. Prints the "figure" lines
// (p50 and p99 of each) and the "target" line: the p99 difference at most 20 us. Optional
// argument: the number of presses (5 000).

#include "bench/SampleFigures.h"
#include "bench/buyer/BuyerRig.h"
#include "tests/support/ProcessEvents.h"

#include "messaging/ZMTTransport.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWindow>

#include <sys/socket.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Qt's own entry for a window-system key event, as its test library uses it: delivered at once.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

using Clock = std::chrono::steady_clock;

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

const std::string kGateway = "2201GE01";

class ProgramPress {
public:
    ProgramPress() : rig_(OneClockLots(20, 20, 60000))
    {
        gatewayServer_.listen(QHostAddress(QString::fromStdString(rig_.house->GatewayLink(0).Address())), 0);
        QObject::connect(&gatewayServer_, &QTcpServer::newConnection, [this] {
            gatewaySide_ = gatewayServer_.nextPendingConnection();
            QObject::connect(gatewaySide_, &QTcpSocket::readyRead, [this] { gatewaySide_->readAll(); });
        });
        client::TKlokIntervals intervals = rig_.module->Intervals();
        intervals.GatewayPort = gatewayServer_.serverPort();
        // No keep-alive tick in the run: the plain gateway answers no line check, and a line
        // found bad would take the buy key away.
        intervals.CheckAliveMs = 600000;
        rig_.module->SetIntervals(intervals);
        rig_.module->QLX2Ovu1->OnBeforeDataOut = [this](int32_t, zmt::TZMTMessageStruc message, std::string& frame) {
            if (message.MessageName != "ODB") return;
            frame_ = frame + '\r';
            ++frames_;
        };
    }

    // Logged in, the clock shown and its lot running; the window has the keys.
    bool Ready()
    {
        if (!rig_.LogInToServer()) return false;
        if (!ProcessEventsUntil([&] { return gatewaySide_ != nullptr && Socket() > 0; })) return false;
        // A running downward clock without steps of its own: a clock speed of 0 never ticks.
        rig_.module->QLX2Ovu1->MessageGroupByName("OmhoogDraaiGroup")
            ->DispatchMessage(2, kGateway, "BUYER1", rig_.house->GatewayLink(0).Address(), 8528,
                              "ODS;2201GE01;;KVA;L1;1000;0;978;2;1;;900;10;0;0;0;0;0;;;0;0;;");
        rig_.module->SetDrukToets(32);
        rig_.main.show();
        rig_.main.activateWindow();
        return ProcessEventsUntil([&] { return rig_.main.windowHandle() && rig_.main.isActiveWindow(); }) &&
               rig_.BuyerEngine().AuctionParameters().Mode == engine::ksRunning;
    }

    Clock::duration Press()
    {
        const Clock::time_point start = Clock::now();
        qt_handleKeyEvent(rig_.main.windowHandle(), QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
        const Clock::duration took = Clock::now() - start;
        qt_handleKeyEvent(rig_.main.windowHandle(), QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
        return took;
    }

    Clock::duration RawSend() const
    {
        const Clock::time_point start = Clock::now();
        const ssize_t sent = send(Socket(), frame_.data(), frame_.size(), MSG_NOSIGNAL);
        const Clock::duration took = Clock::now() - start;
        if (sent != static_cast<ssize_t>(frame_.size())) std::fprintf(stderr, "raw send failed\n");
        return took;
    }

    void Drain() const { QCoreApplication::processEvents(); }
    const std::string& Frame() const { return frame_; }
    int Frames() const { return frames_; }

private:
    int Socket() const
    {
        const zmt::TZMTConnectionInfo* link = rig_.module->QLX2Ovu1->Connections().ConnectionById(2);
        const platform::TcpClientLink* port = link && link->Transport() ? link->Transport()->TcpClient() : nullptr;
        return port && port->Connected() ? static_cast<int>(port->SocketHandle()) : -1;
    }

    bench::BuyerRig rig_;
    QTcpServer gatewayServer_;
    QTcpSocket* gatewaySide_ = nullptr;
    std::string frame_;
    int frames_ = 0;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5'000;
    QApplication app(argc, argv);
    ProgramPress link;
    if (!link.Ready()) {
        std::fprintf(stderr, "program_press_bench: the buyer did not come to a running lot\n");
        return 1;
    }
    std::vector<double> pressUs, rawUs;
    for (int i = 0; i < presses; ++i) {
        pressUs.push_back(Us(link.Press()));
        link.Drain();
        rawUs.push_back(Us(link.RawSend()));
        link.Drain();
    }
    if (link.Frames() < presses) {
        std::fprintf(stderr, "program_press_bench: %d of %d presses went out\n", link.Frames(), presses);
        return 1;
    }
    const double press99 = bench::Percentile(pressUs, 0.99);
    const double raw99 = bench::Percentile(rawUs, 0.99);
    std::printf("figure program_press_to_wire.press p50_us=%s p99_us=%s presses=%d\n",
                bench::Format(bench::Percentile(pressUs, 0.5)).c_str(), bench::Format(press99).c_str(), presses);
    std::printf("figure program_press_to_wire.raw p50_us=%s p99_us=%s bytes=%zu\n",
                bench::Format(bench::Percentile(rawUs, 0.5)).c_str(), bench::Format(raw99).c_str(),
                link.Frame().size());
    std::printf("target program_press_to_wire.p99_difference_us value=%s limit=20 holds=%s\n",
                bench::Format(press99 - raw99).c_str(), press99 - raw99 <= 20 ? "yes" : "no");
    return 0;
}
