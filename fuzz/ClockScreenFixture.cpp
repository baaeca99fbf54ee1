#include "fuzz/ClockScreenFixture.h"

#include "fuzz/FuzzTarget.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QMdiArea>
#include <QStandardPaths>

namespace fuzzing {

ClockScreenFixture& ClockScreenFixture::Get()
{
    // Never freed, as the widget application it lives in.
    static ClockScreenFixture* fixture = new ClockScreenFixture;
    return *fixture;
}

ClockScreenFixture::ClockScreenFixture()
{
    // The screen cleans the log folder when it is made: never the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // A blinking cursor would repaint the screen whenever its moment came, not when an input asks.
    QApplication::setCursorFlashTime(0);
    client::RegInst = &settings;
    auto* area = new QMdiArea;
    main.setCentralWidget(area);
    logic = std::make_unique<client::TfrmKloklogic>(*area, values, engine, "2.0.0.1");
    Screen().OnErrorlog = [this](const std::string& Text) { errors.push_back(Text); };
    main.resize(800, 680);
    main.show();
    main.activateWindow();
    Interface().SelectClock(1);
    const QDeadlineTimer deadline(5000);
    while (!Screen().IsActiveForm()) {
        if (deadline.hasExpired()) Fail("the clock screen never became the active window");
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    Reset();
}

void ClockScreenFixture::Settle()
{
    QApplication::processEvents();
    FreeDeferredObjects();
    engine.keys.clear();
    errors.clear();
}

void ClockScreenFixture::Reset()
{
    values = {};
    values.ClockBuyers[1] = {"1042", "1042#DUPONT", false};
    values.ClockBuyers[2] = {"2077", "2077#MAREE", false};
    values.ClockBuyers[3] = {"3001", "3001#PORT", false};
    logic->LineQuality = 0;
    logic->LastPrice = 0;
    // Set directly: selecting the clock anew would draw the whole lot display several times.
    Screen().ClockNumber = 1;
    Screen().Price = 0;
    Screen().Blocked = false;
    Settle();
}

} // namespace fuzzing
