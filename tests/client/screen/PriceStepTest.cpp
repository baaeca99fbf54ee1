// A price step on the shown clock screen, as the event loop carries it to the window: it lays out
// no panel again and repaints nothing beyond the price, with or without a buyer shown.
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/UnClockinfo.h"
#include "client/screen/WBN_GUI.h"
#include "client/settings/RegInstUnit.h"
#include "client/widgets/FitLabel.h"

#include "platform/Locale.h"
#include "platform/RegistryStore.h"

#include "tests/client/screen/ScreenInWindow.h"
#include "tests/support/ProcessEvents.h"

#include <QApplication>
#include <QMainWindow>
#include <QMdiArea>
#include <QPaintEvent>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace clienttest {
namespace {

// What reaches the widgets of one window: the requests to lay out a panel again (a widget without
// a layout has nothing to lay out), and the painted regions in the window's coordinates.
class WindowWatch : public QObject {
public:
    explicit WindowWatch(QWidget& Window) : window_(Window) { qApp->installEventFilter(this); }
    ~WindowWatch() override { qApp->removeEventFilter(this); }

    std::vector<std::string> layoutRequests;
    QRegion painted;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        auto* widget = qobject_cast<QWidget*>(Watched);
        if (widget == nullptr || widget->window() != &window_) return false;
        if (Event->type() == QEvent::LayoutRequest && widget->layout() != nullptr)
            layoutRequests.push_back(widget->objectName().toStdString());
        if (Event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(Event)->region().translated(widget->mapTo(&window_, QPoint()));
        return false;
    }

private:
    QWidget& window_;
};

class PriceStepTest : public ::testing::Test, protected ScreenInWindow {
protected:
    void SetUp() override
    {
        Make();
        values.ClockBuyers[1] = {"1042", "1042#DUPONT", false};
        client::IKlokScherm& screen = *logic->ClockScreen();
        screen.SelectClock(1);
        screen.ShowLotData(1, 0, "Ostrevan#BV#12#Vente#4711#L'ESPERANCE#x#950#1230#CABILLAUD#3#y#VID#30.010#10#CAISSE");
        screen.ClockStarted();
        Settle();
    }
    void TearDown() override { Dismantle(); }

    // A change of size travels up the panels one layout per pass of the loop.
    static void Settle()
    {
        for (int pass = 0; pass < 30; ++pass) QApplication::processEvents();
    }
    QLabel& Price() { return *logic->Screen()->LotDisplay->Projection()->pnlprice; }
    QRect PriceInWindow() { return QRect(Price().mapTo(&main, QPoint()), Price().size()); }
};

TEST_F(PriceStepTest, LaysOutNothingAndRepaintsOnlyThePrice)
{
    for (const char* buyer : {"", "DUPONT"}) {
        SCOPED_TRACE(buyer);
        logic->Screen()->LotDisplay->SetBuyer(buyer);
        Settle();
        const QRect before = PriceInWindow();
        for (const int price : {2000, 1995, 1990, 995}) {
            SCOPED_TRACE(price);
            WindowWatch watch(main);
            logic->PriceChange(1, price, 5);
            Settle();
            EXPECT_EQ(Price().text(), QString::number(price / 100.0, 'f', 2));
            EXPECT_EQ(watch.layoutRequests, std::vector<std::string>());
            EXPECT_FALSE(watch.painted.isEmpty());
            EXPECT_EQ(watch.painted - PriceInWindow(), QRegion());
            EXPECT_EQ(PriceInWindow(), before);
        }
    }
}

} // namespace
} // namespace clienttest
