// A price step on screen: the price changing by one step on the real clock screen, shown in its
// window with a lot on offer, until the window is repainted; against a bare QLabel window of the
// same size and font repainted with the same texts. Both are counted in instructions by callgrind
// in one run: without arguments the binary runs itself under callgrind once per side, and prints
// the "figure" lines and the "target" line (the step at most 1.3 times the bare label).
//
//   screen_bench [steps]            both sides under callgrind (default 200 steps each)
//   screen_bench screen|label N     one side, collecting only from each step to its repaint
#include "bench/CallgrindCount.h"

#include "client/screen/KlokSchermLogic.h"
#include "client/screen/UnClockinfo.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/widgets/FitLabel.h"
#include "client/widgets/ScreenFonts.h"
#include "client/widgets/WidgetColours.h"

#include "platform/RegistryStore.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define RB_HAS_CALLGRIND 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace {

constexpr int kDefaultSteps = 200;
constexpr int kWarmUpSteps = 20;
constexpr double kOnScreenLimit = 1.3;
// A clock running down from 20.00 by 0.05: every text as wide as the one before.
constexpr int kStartPrice = 2000;
constexpr int kStep = 5;

const char* const kLot = "Ostrevan#BV#12#Vente du matin#4711#L'ESPERANCE II#x#950#1230#CABILLAUD#3#y#VID#"
                         "30.010#10#CAISSE 40#250###EXTRA####Peche du jour#####Calibre 2/3";

void ToggleCollect()
{
#ifdef RB_HAS_CALLGRIND
    CALLGRIND_TOGGLE_COLLECT;
#endif
}

// Until the window has painted what the step changed, as the event loop does after a step.
void Repaint()
{
    for (int pass = 0; pass < 3; ++pass) QApplication::processEvents();
}

int PriceAt(int Step) { return kStartPrice - (Step % 300) * kStep; }

QString PriceText(int Price) { return QString::number(Price / 100.0, 'f', 2); }

class Engine : public client::IKlokSchermEngine {
public:
    void SetDrukToets(uint16_t) override {}
    void SetKoperID(const std::string&) override {}
    int32_t BuyerDisplayType() const override { return 0; }
};

std::string NextLots()
{
    std::string text;
    for (int i = 1; i <= client::kNextLotRows; ++i) {
        if (i > 1) text += "|";
        text += std::to_string(4711 + i) + "#NAVIRE " + std::to_string(i) + "#MERLAN#" + std::to_string(i % 8 + 1) +
                "#E#VID#" + std::to_string(i * 3) + "#" + std::to_string(i * 7) + ",5";
    }
    return text;
}

// The clock screen in a stand-in main window at the program's size, a lot on offer, running.
class ClockScreenRig {
public:
    ClockScreenRig()
    {
        client::RegInst = &settings_;
        auto* area = new QMdiArea(&main_);
        main_.setCentralWidget(area);
        logic_ = std::make_unique<client::TfrmKloklogic>(*area, values_, engine_, "2.0.0.1");
        client::TfrmGUI& gui = *logic_->Screen();
        gui.ClockName = [](int32_t) { return std::string("Ostrevan"); };
        main_.resize(800, 680);
        main_.show();
        values_.ClockBuyers[1] = {"1042", "1042#POISSONNERIE DUPONT", false};
        client::IKlokScherm& screen = gui;
        screen.SetServerStatus("OK");
        screen.SelectClock(1);
        screen.ShowOwnBuyer();
        screen.ShowLotData(1, 0, kLot);
        screen.ShowLotData(1, -1, NextLots());
        screen.ClockStarted();
        gui.LotDisplay->SetDirection(1);
        Repaint();
    }
    ~ClockScreenRig()
    {
        logic_.reset();
        client::RegInst = nullptr;
    }

    void Step(int Price) { logic_->PriceChange(1, Price, kStep); }
    QString Shown() const { return logic_->Screen()->LotDisplay->Projection()->pnlprice->text(); }
    QSize PriceSize() const { return logic_->Screen()->LotDisplay->Projection()->pnlprice->size(); }

private:
    std::unique_ptr<platform::RegistryStore> store_ = platform::RegistryStore::InMemory();
    client::TRegInst settings_{*store_, [] { return std::string("127.0.0.1"); }};
    client::TClockValues values_;
    Engine engine_;
    QMainWindow main_;
    std::unique_ptr<client::TfrmKloklogic> logic_;
};

// The plain baseline: a QLabel window of the price's size and font, showing the same texts.
class BareLabel {
public:
    explicit BareLabel(QSize Size)
    {
        label_.setFont(client::ScreenFont(85));
        label_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        client::SetBackground(&label_, client::kNavy);
        client::SetTextColour(&label_, Qt::white);
        label_.resize(Size);
        label_.show();
        Repaint();
    }
    void Step(int Price) { label_.setText(PriceText(Price)); }
    QString Shown() const { return label_.text(); }

private:
    QLabel label_;
};

// Counts Steps steps of one side; false when it did not show the texts it was given.
template <typename Side>
bool CountSteps(Side& Shown, int Steps)
{
    for (int i = 0; i < kWarmUpSteps; ++i) {
        Shown.Step(PriceAt(i));
        Repaint();
    }
    for (int i = kWarmUpSteps; i < kWarmUpSteps + Steps; ++i) {
        ToggleCollect();
        Shown.Step(PriceAt(i));
        Repaint();
        ToggleCollect();
        if (Shown.Shown() != PriceText(PriceAt(i))) {
            std::fprintf(stderr, "step %d shows %s\n", i, qPrintable(Shown.Shown()));
            return false;
        }
    }
    return true;
}

int RunSide(const std::string& Side, int Steps)
{
    if (Side == "screen") {
        ClockScreenRig rig;
        return CountSteps(rig, Steps) ? 0 : 1;
    }
    // The bare label takes the size the price has on the screen.
    QSize size;
    {
        ClockScreenRig rig;
        size = rig.PriceSize();
    }
    BareLabel label(size);
    return CountSteps(label, Steps) ? 0 : 1;
}

int RunBoth(int Steps)
{
    const QString self = QCoreApplication::applicationFilePath();
    const std::optional<uint64_t> screen = bench::CallgrindInstructions(self, {"screen", QString::number(Steps)});
    const std::optional<uint64_t> label = bench::CallgrindInstructions(self, {"label", QString::number(Steps)});
    if (!screen || !label || *label == 0) {
        std::fprintf(stderr, "screen_bench: no count (valgrind missing or a side failed)\n");
        return 0;
    }
    const double perScreen = static_cast<double>(*screen) / Steps;
    const double perLabel = static_cast<double>(*label) / Steps;
    const double ratio = perScreen / perLabel;
    std::printf("figure on_screen.step instructions_per_step=%.0f bare_label_per_step=%.0f steps=%d "
                "counter=callgrind\n",
                perScreen, perLabel, Steps);
    std::printf("target on_screen.step ratio=%.2f limit=%.2f holds=%s\n", ratio, kOnScreenLimit,
                ratio <= kOnScreenLimit ? "yes" : "no");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::string first = argc > 1 ? argv[1] : "";
    if (first == "screen" || first == "label") return RunSide(first, argc > 2 ? std::max(1, std::atoi(argv[2])) : 1);
    return RunBoth(argc > 1 ? std::max(1, std::atoi(argv[1])) : kDefaultSteps);
}
