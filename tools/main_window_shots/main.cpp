// Runs the program (its main block and real main window) against the simulated auction house on
// loopback ports of its own, logs in as the house's test buyer, and saves the main window as a
// PNG per state: a running clock, a won lot, and a bad line. main_window_shots [folder]
// (default "main_window_shots"). Run it under Xvfb:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/release/tools/main_window_shots/main_window_shots out
#include "tools/auction_house/House.h"

#include "client/app/RemoteBuyerProgram.h"
#include "client/clock/IKlokScherm.h"
#include "client/clock/KlokDataMod.h"
#include "client/login/Connect.h"
#include "client/login/frm_Startup.h"
#include "client/mainwindow/HoofdScherm.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/UnClockinfo.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QKeyEvent>
#include <QMdiArea>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

const char* const kBuyers = R"({"buyers": [
    {"network_id": "SHOTS", "password": "SHOTS", "buyer_id": "1042", "name": "Dupont", "allowed": true}]})";

const char* const kLots = R"({"pause_ms": 3000, "pause_text": "Lot suivant dans un instant",
  "clocks": [
    {"clock_id": 1, "name": "Criee d'Ostrevan - horloge 1", "short_name": "Horloge 1", "cluster_id": "2201GE01",
     "clock_speed": 60, "price_decimals": 2, "currency": 978,
     "lots": [{"data": "CRIEE D'OSTREVAN#KVA#1#VENTE DU MATIN#1001#BL 712 ESPERANCE##600#1850#CABILLAUD#2##VIDE#48.5#4#BAC#0###E####Peche du jour#####2",
               "start_price": 1850, "min_price": 600, "step": 10, "sales_type": "D"}]}]})";

bool WaitFor(const std::function<bool()>& Done, int Ms)
{
    const QDeadlineTimer deadline(Ms);
    while (!Done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("main_window_shots");
    QDir().mkpath(folder);
    // The clock screen tidies a log folder: never the user's own.
    QStandardPaths::setTestModeEnabled(true);

    auction_house::THouseOptions options;
    options.ServerPort = 0;
    options.GatewayPort = 0;
    std::ostringstream out, errors;
    auction_house::THouse house(options, auction_house::TLotCatalogue::FromJson(kLots, "lots"),
                                auction_house::TBuyerList::FromJson(kBuyers, "buyers"), out, nullptr, errors);
    house.Start();

    const auto store = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store);
    client::RegInst = &settings;
    settings.PublicAddress = "127.0.0.1";
    settings.BuyerNetworkId = "SHOTS";
    settings.Language = 1;
    client::TRemoteBuyerProgram program(settings, {}, store.get());
    program.OnModuleMade = [&](client::TdmKlok& module) {
        client::TKlokIntervals intervals = module.Intervals();
        intervals.ServerPort = house.ServerLink().ListeningPort();
        intervals.GatewayPort = house.GatewayLink(0).ListeningPort();
        module.SetIntervals(intervals);
    };
    QTemporaryDir lockFolder;
    int failures = 0;
    const auto shoot = [&](const char* name, bool reached) {
        for (int i = 0; i < 10; ++i) QApplication::processEvents();
        const QString file = QDir(folder).filePath(QString(name) + ".png");
        if (!reached || !program.MainWindow->grab().save(file)) {
            std::fprintf(stderr, "%s: not reached or not saved\n", name);
            ++failures;
        }
    };
    const auto shots = [&] {
        client::TfrmHoofdScherm& main = *program.MainWindow;
        client::TdmKlok& module = *program.Module;
        main.Connect()->StartupDelay = std::chrono::milliseconds(0);
        QTimer buyer;
        QObject::connect(&buyer, &QTimer::timeout, [&] {
            if (!main.Startup()->isVisible()) return;
            main.Startup()->edtPassword->setText("SHOTS");
            main.Startup()->cmdStart->click();
        });
        buyer.start(20);
        // The clock screen is the active window, as for a buyer at the keyboard; Xvfb has no
        // window manager to activate it once the login's dialogs have gone.
        const auto activate = [&] {
            if (main.Startup()->isVisible() || main.Connect()->isVisible()) return false;
            QApplication::setActiveWindow(&main);
            main.MdiArea->setActiveSubWindow(program.Logic->Screen()->SubWindow());
            return program.Logic->Screen()->IsActiveForm();
        };
        const client::TClockInfo& display = *program.Logic->Screen()->LotDisplay;
        shoot("01_running",
              WaitFor([&] { return activate() && module.CycleRunning && program.Logic->LastPrice < 1700; }, 20000));

        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ");
        main.winId();
        QCoreApplication::sendEvent(main.windowHandle(), &press);
        shoot("02_won", WaitFor([&] { return display.Values().OwnBuyerHighlight; }, 5000));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " ");
        QCoreApplication::sendEvent(main.windowHandle(), &release);

        // A line far slower than the clock's poor threshold, as a measurement would find it.
        WaitFor([&] { return module.CycleRunning; }, 10000);
        module.Values.Latency = 5000;
        program.Logic->ClockScreen()->UpdateLineQuality();
        shoot("03_bad_line", program.Logic->LineQuality == 4);
        main.mnuUitloggen->trigger();
        return failures;
    };
    const int code =
        client::RunMainBlock(program.Parts(), program.MessageLoop(shots), {lockFolder.path(), QSize(1280, 1024)});
    client::RegInst = nullptr;
    std::printf("pictures in %s\n", qPrintable(QDir(folder).absolutePath()));
    return code;
}
