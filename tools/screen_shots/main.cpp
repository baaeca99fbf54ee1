// Shows the clock screen in a stand-in main window, drives it through IKlokScherm into each state
// a buyer sees and saves the main window as one PNG per state, at the main window's own size and
// maximised: screen_shots [folder] (default "screen_shots"). Run it under Xvfb:
//   xvfb-run -s "-screen 0 1280x1024x24" build/release/tools/screen_shots/screen_shots out
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"

#include "platform/RegistryStore.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

using client::IKlokScherm;

// Stands in for the engine behind the screen: both setters drop what they get and the display type
// is fixed at 0, so every run draws the same thing.
class Engine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t) override {}
    void SetKoperID(const std::string&) override {}
    int32_t BuyerDisplayType() const override { return 0; }
};

// Fields are told apart by position between "#" signs, so an empty one keeps its "#"; dropping one
// would shift all that follow.
const char* const kLot = "Ostrevan#BV#12#Vente du matin#4711#L'ESPERANCE II#x#950#1230#CABILLAUD#3#y#VID#"
                         "30.010#10#CAISSE 40#250###EXTRA####Peche du jour#####Calibre 2/3";

// Joins fifteen lots with "|", their fields with "#". The numbers follow on from 4711 in kLot: i =
// 1 gives "4712#NAVIRE 1#SOLE#2#E#VID#3#7,5".
std::string NextLots()
{
    const char* const species[] = {"MERLAN", "SOLE", "LIEU NOIR", "BAR DE LIGNE", "TURBOT"};
    std::string text;
    for (int i = 1; i <= 15; ++i) {
        if (i > 1) text += "|";
        text += std::to_string(4711 + i) + "#NAVIRE " + std::to_string(i) + "#" + species[i % 5] + "#" +
                std::to_string(i % 8 + 1) + "#E#VID#" + std::to_string(i * 3) + "#" + std::to_string(i * 7) + ",5";
    }
    return text;
}

class Shots {
public:
    Shots(QMainWindow& Main, const QString& Folder) : main_(Main), folder_(Folder) {}

    // Saves the main window at its own size and maximised.
    void Take(const QString& Name)
    {
        const QSize own(800, 680);
        for (const auto& [size, suffix] :
             {std::pair(own, QString("form")), std::pair(main_.screen()->availableSize(), QString("max"))}) {
            main_.resize(size);
            Settle();
            const QString file = QDir(folder_).filePath(Name + "_" + suffix + ".png");
            if (!main_.grab().save(file)) std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        }
        main_.resize(own);
        Settle();
    }

private:
    static void Settle()
    {
        // Handling one event can post others, such as a layout followed by a repaint, hence
        // several rounds.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
    }

    QMainWindow& main_;
    QString folder_;
};

// Sets up a buyer with a current lot and a list of next ones. The values are filled before the
// screen calls; main runs it again after switching to slave mode.
void BuyerLot(IKlokScherm& Screen, client::TClockValues& Values)
{
    Values.ClockBuyers[1] = {"1042", "1042#POISSONNERIE DUPONT", false};
    // These limits fit the latencies in main: 50 lies below 100, 150 and 300 between two limits,
    // 900 above 400.
    Values.GoodConnection[1] = 100;
    Values.AverageConnection[1] = 200;
    Values.PoorConnection[1] = 400;
    Values.StepValue = 5;
    Screen.SetServerStatus("OK");
    Screen.SelectClock(1);
    Screen.ShowOwnBuyer();
    Screen.ShowLotData(1, 0, kLot);
    Screen.ShowLotData(1, -1, NextLots());
    Screen.ShowClockMessage(1, "Reprise de la vente a 10h30");
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screen_shots");
    QDir().mkpath(folder);
    auto store = platform::RegistryStore::InMemory();
    client::TRegInst settings(*store, [] { return std::string("127.0.0.1"); });
    client::RegInst = &settings;

    QMainWindow main;
    auto* area = new QMdiArea(&main);
    area->setBackground(QColor(77, 139, 191));
    main.setCentralWidget(area);
    client::TClockValues values;
    Engine engine;
    client::TfrmKloklogic logic(*area, values, engine, "2.0.0.1");
    client::TfrmGUI& gui = *logic.Screen();
    gui.ClockName = [](int32_t) {
        return std::string("Cri\xE9"
                           "e d'Ostrevan");
    };
    main.resize(800, 680);
    main.show();
    main.activateWindow();
    Shots shots(main, folder);
    IKlokScherm& screen = gui;

    screen.ResetStatus();
    shots.Take("01_start");

    BuyerLot(screen, values);
    logic.PriceChange(1, 1234, 5);
    gui.LotDisplay->SetDirection(1);
    screen.SetLedCount(2);
    for (int grade = 0; grade <= 4; ++grade) {
        const int64_t latencies[] = {0, 50, 150, 300, 900};
        values.Latency = latencies[grade];
        if (grade == 0) {
            screen.ShowLineQuality(0);
        } else {
            screen.UpdateLineQuality();
        }
        shots.Take(QString("0%1_grade%2").arg(grade + 2).arg(grade));
    }

    values.Latency = 50;
    screen.UpdateLineQuality();
    screen.ClockStarted();
    gui.OwnNetworkId = [] { return std::string("B1042"); };
    screen.ShowAgreement("*DUPONT#POISSONNERIE DUPONT", 1, 0, 1230, "B1042");
    gui.LotDisplay->SetDirection(2);
    screen.SetLedCount(3);
    shots.Take("07_agreement");

    logic.PriceChange(1, 99999999, 1);
    gui.LotDisplay->SetBadPress(true);
    shots.Take("08_widest_price");

    screen.ClockClosed(1);
    shots.Take("09_closed");

    settings.SlaveMode = true;
    gui.hide();
    gui.show();
    BuyerLot(screen, values);
    screen.ShowOwnBuyer();
    for (const char* line : {"003 DUPONT ( B0042 )", "012 MAREE SARL ( B0107 )", "027 LEGRAND ( B0311 )"})
        gui.lblocalbuyers->addItem(line);
    logic.PriceChange(1, 1234, 5);
    gui.LotDisplay->SetDirection(1);
    screen.SetLedCount(3);
    shots.Take("10_slave");

    client::RegInst = nullptr;
    std::printf("pictures in %s\n", qPrintable(QDir(folder).absolutePath()));
    return 0;
}
