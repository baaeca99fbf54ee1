// Press to wire: a real key event delivered to the application until the "ODB" frame of the press
// has been written to the gateway socket, against a raw send() of the same bytes on the same
// socket in the same run. Prints the "figure" lines (p50 and p99 of each) and the "target" line:
// the p99 difference at most 20 us. Optional argument: the number of presses (10 000).
//
// The instructions from the key event to the socket call: run under callgrind with
// --collect-atstart=no, only those are collected, and scripts/bench.sh divides the total by the
// presses.

#include "engine/UnOmhoogDraaiEngine.h"
#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <QApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <QWindow>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAS_CALLGRIND 1
#endif

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Qt's own entry for a window-system key event, as its test library uses it: delivered at once.
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text, bool autorep, ushort count);

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBuyer = "BUYER1";
const std::string kGateway = "2201GE01";

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> values, double p)
{
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size())));
    return values.empty() ? 0 : values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

// Under callgrind, run with --collect-atstart=no: collects from the key event to the socket call.
void ToggleInstructionCount()
{
#ifdef RB_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

std::string Format(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, std::fabs(value) >= 100 ? "%.0f" : std::fabs(value) >= 10 ? "%.1f" : "%.2f",
                  value);
    return text;
}

// The remote buyer on a TCP link over 127.0.0.1 to a plain socket that stands for the gateway
// and only reads; the engine's clock runs down, so every new press goes out at once.
class PressLink {
public:
    PressLink()
    {
        gatewayServer_.listen(QHostAddress::LocalHost);
        QObject::connect(&gatewayServer_, &QTcpServer::newConnection, [this] {
            gatewaySide_ = gatewayServer_.nextPendingConnection();
            QObject::connect(gatewaySide_, &QTcpSocket::readyRead, [this] { gatewaySide_->readAll(); });
        });
        buyer_->LeaveWaitMs = 0;
        for (const auto& connection : buyer_->Connections()) connection->NetworkPort = 0;
        zmt::TZMTConnectionInfo& link = *buyer_->Connections().Add();
        link.SetConnectionID(2);
        link.Name = "GatewayCon";
        link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
        link.NetworkAddress = "127.0.0.1";
        link.NetworkPort = gatewayServer_.serverPort();
        buyer_->ApplicationTypes().AppTypeByName("InternetBuyer")->ActivateTheseConnections.GetItem(1)->connectionName =
            "GatewayCon";
        buyer_->MasterNetworkId = kBuyer;
        buyer_->AddNetworkId(kBuyer, protocols::atInternetBuyer);
        buyer_->SetApplicationData(kBuyer, protocols::atGEngine, kGateway, "127.0.0.1", "", 0, 0);
        engine_.Init(buyer_, engine::TEngineRole::erRemoteBuyer, "KVA");
        engine_.GatewayClusterID = kGateway;
        engine_.SetKoperID("B7#extra");
        engine_.AddSendRoute(2, "InternetBuyer", "GEngine");
        // A running downward clock without steps of its own: a clock speed of 0 never ticks.
        buyer_->MessageGroupByName("OmhoogDraaiGroup")
            ->DispatchMessage(2, kGateway, kBuyer, "127.0.0.1", 8528,
                              "ODS;2201GE01;;KVA;L1;1000;0;978;2;1;;900;10;0;0;0;0;0;;;0;0;;");
        buyer_->OnBeforeDataOut = [this](int32_t, zmt::TZMTMessageStruc message, std::string& frame) {
            if (message.MessageName != "ODB") return;
            ToggleInstructionCount();
            frame_ = frame + '\r';
        };
        window_.resize(200, 100);
        window_.show();
        window_.activateWindow();
        for (int pass = 0; pass < 200 && !gatewaySide_; ++pass) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    bool Ready() const { return gatewaySide_ && window_.windowHandle() && Socket() > 0; }

    // One press from the key event to its return, by then written to the socket; then its
    // release, which sends nothing in this sales type.
    Clock::duration Press()
    {
        ToggleInstructionCount();
        const Clock::time_point start = Clock::now();
        qt_handleKeyEvent(window_.windowHandle(), QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
        const Clock::duration took = Clock::now() - start;
        qt_handleKeyEvent(window_.windowHandle(), QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ", false, 1);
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

private:
    int Socket() const
    {
        const zmt::TZMTConnectionInfo* link = buyer_->Connections().ConnectionById(2);
        const platform::TcpClientLink* port = link && link->Transport() ? link->Transport()->TcpClient() : nullptr;
        return port ? static_cast<int>(port->SocketHandle()) : -1;
    }

    QTcpServer gatewayServer_;
    QTcpSocket* gatewaySide_ = nullptr;
    std::unique_ptr<platform::RegistryStore> registry_ = platform::RegistryStore::InMemory();
    std::unique_ptr<protocols::TQLX2VaDoRi> buyer_ = protocols::CreateLoaded<protocols::TQLX2VaDoRi>(registry_.get());
    engine::TOmhoogDraaiEngine engine_;
    QWidget window_;
    std::string frame_;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    const int presses = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10'000;
    QApplication app(argc, argv);
    PressLink link;
    if (!link.Ready()) {
        std::fprintf(stderr, "press_bench: the gateway link did not come up\n");
        return 1;
    }
    std::vector<double> pressUs, rawUs;
    for (int i = 0; i < presses; ++i) {
        pressUs.push_back(Us(link.Press()));
        link.Drain();
        rawUs.push_back(Us(link.RawSend()));
        link.Drain();
    }
    if (link.Frame().empty()) {
        std::fprintf(stderr, "press_bench: no press went out\n");
        return 1;
    }
    const double press99 = Percentile(pressUs, 0.99);
    const double raw99 = Percentile(rawUs, 0.99);
    std::printf("figure press_to_wire.press p50_us=%s p99_us=%s presses=%d\n", Format(Percentile(pressUs, 0.5)).c_str(),
                Format(press99).c_str(), presses);
    std::printf("figure press_to_wire.raw p50_us=%s p99_us=%s bytes=%zu\n", Format(Percentile(rawUs, 0.5)).c_str(),
                Format(raw99).c_str(), link.Frame().size());
    std::printf("target press_to_wire.p99_difference_us value=%s limit=20 holds=%s\n", Format(press99 - raw99).c_str(),
                press99 - raw99 <= 20 ? "yes" : "no");
    return 0;
}
