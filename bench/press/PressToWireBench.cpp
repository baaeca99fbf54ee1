// Press to wire: a real key event delivered to the application until the "ODB" frame of the press
// has been written to the gateway socket, against a raw send() of the same bytes on the same
// socket in the same run. Prints the "figure" lines (p50 and p99 of each) and the "target" line:
// the p99 difference at most 20 us. Optional argument: the number of presses (10 000).
//
// The instructions from the key event to the socket call: run under callgrind with
// --collect-atstart=no, only those are collected, and scripts/bench.sh divides the total by the
// presses.

#include "bench/PressRun.h"
#include "engine/UnOmhoogDraaiEngine.h"
#include "messaging/ZMTTransport.h"
#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"

#include <QApplication>
#include <QWidget>
#include <QWindow>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAS_CALLGRIND 1
#endif

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::string kBuyer = "BUYER1";

// Under callgrind, run with --collect-atstart=no: collects from the key event to the socket call.
void ToggleInstructionCount()
{
#ifdef RB_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// The remote buyer on a TCP link over 127.0.0.1 to a plain socket that stands for the gateway
// and only reads; the engine's clock runs down, so every new press goes out at once.
class PressLink {
public:
    PressLink()
    {
        buyer_->LeaveWaitMs = 0;
        for (const auto& connection : buyer_->Connections()) connection->NetworkPort = 0;
        zmt::TZMTConnectionInfo& link = *buyer_->Connections().Add();
        link.SetConnectionID(2);
        link.Name = "GatewayCon";
        link.ConnectionType = zmt::TZMTConnectiontype::ctTCPClient;
        link.NetworkAddress = "127.0.0.1";
        link.NetworkPort = gateway_.Port();
        buyer_->ApplicationTypes().AppTypeByName("InternetBuyer")->ActivateTheseConnections.GetItem(1)->connectionName =
            "GatewayCon";
        buyer_->MasterNetworkId = kBuyer;
        buyer_->AddNetworkId(kBuyer, protocols::atInternetBuyer);
        buyer_->SetApplicationData(kBuyer, protocols::atGEngine, bench::kPressGateway, "127.0.0.1", "", 0, 0);
        engine_.Init(buyer_, engine::TEngineRole::erRemoteBuyer, "KVA");
        engine_.GatewayClusterID = bench::kPressGateway;
        engine_.SetKoperID("B7#extra");
        engine_.AddSendRoute(2, "InternetBuyer", "GEngine");
        bench::StartLotWithoutSteps(*buyer_, kBuyer, "127.0.0.1");
        buyer_->OnBeforeDataOut = [this](int32_t, const zmt::TZMTMessageStruc& message, std::string& frame) {
            if (message.MessageName != "ODB") return;
            ToggleInstructionCount();
            frame_ = frame + '\r';
        };
        window_.resize(200, 100);
        window_.show();
        window_.activateWindow();
        for (int pass = 0; pass < 200 && !gateway_.Linked(); ++pass)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    bool Ready() const { return gateway_.Linked() && window_.windowHandle() && Socket() > 0; }

    // One press from the key event to its return, by then written to the socket; then its
    // release, which sends nothing in this sales type.
    Clock::duration Press()
    {
        ToggleInstructionCount();
        return bench::TimedSpacePress(window_.windowHandle());
    }

    Clock::duration RawSend() const { return bench::TimedRawSend(Socket(), frame_); }

    void Drain() const { QCoreApplication::processEvents(); }
    const std::string& Frame() const { return frame_; }

private:
    int Socket() const
    {
        const zmt::TZMTConnectionInfo* link = buyer_->Connections().ConnectionById(2);
        const platform::TcpClientLink* port = link && link->Transport() ? link->Transport()->TcpClient() : nullptr;
        return port ? static_cast<int>(port->SocketHandle()) : -1;
    }

    bench::ReadingGateway gateway_{QHostAddress::LocalHost};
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
    const bench::PressSamples samples = bench::RunPresses(link, presses);
    if (link.Frame().empty()) {
        std::fprintf(stderr, "press_bench: no press went out\n");
        return 1;
    }
    bench::PrintPressFigures("press_to_wire", samples, link.Frame().size());
    return 0;
}
