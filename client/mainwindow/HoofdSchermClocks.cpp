// The main window's clocks: their names and commands, switching between them, their tool-bar
// images; and the raw-data window.
#include "client/mainwindow/HoofdScherm.h"

#include "client/clock/IKlokScherm.h"
#include "client/clock/KlokDataMod.h"
#include "client/mainwindow/ToolbarImages.h"
#include "client/screen/KlokSchermLogic.h"
#include "client/screen/UnClockinfo.h"
#include "client/screen/WBN_GUI.h"

#include "platform/Latin1.h"
#include "platform/MonotonicClock.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace client {

namespace {

// Callers index mnuKlok with the number straight after a true result, so the range is tested as
// well as the tag list.
bool HasButton(const std::vector<int32_t>& Tags, int32_t Clock)
{
    return ValidClock(Clock) && std::find(Tags.begin(), Tags.end(), Clock) != Tags.end();
}

} // namespace

// Records the names, captions the clock's item and, while the screen has no clock selected, makes
// this clock the selected one through SwitchClock. Without a screen it stops after the captions.
void TfrmHoofdScherm::SetClockNames(int32_t ClockNo, const std::string& AuctionName, const std::string& ShortName)
{
    // Slot 0 stays unused. The pair holds the short name first, the reverse of the parameter
    // order.
    if (ClockNo >= 1 && ClockNo <= MaxClockNumber)
        ClockNames[static_cast<std::size_t>(ClockNo)] = {ShortName, AuctionName};
    // Clocks without a tool button only get their names recorded.
    if (!HasButton(module_.ClockButtonTags, ClockNo)) return;
    QAction* item = mnuKlok[static_cast<std::size_t>(ClockNo)];
    item->setText(platform::FromLatin1(AuctionName));
    item->setToolTip(platform::FromLatin1(AuctionName));
    IKlokScherm* screen = module_.Screen();
    if (!screen) return;
    const int32_t selected = screen->GetClockId();
    // Clock id 0 means that nothing is selected yet, so the first announced clock with a button is
    // taken. setChecked marks the item without triggering it, hence the explicit switch.
    if (selected == 0) {
        item->setChecked(true);
        SwitchClock(ClockNo);
        if ((screen = module_.Screen())) screen->SelectClock(ClockNo);
        return;
    }
    // The announcement concerns another clock while the lot display's Direction is 0. The clock
    // change then names the selected clock as both old and new, so the selection stays as it is.
    const TClockInfo* display = frmGUI ? frmGUI->LotDisplay : nullptr;
    if (selected != ClockNo && display && display->Values().Direction == 0) {
        module_.EngineEventsOn = false;
        module_.QLX2Ovu1->SendClockChange(module_.Login.ServerNetworkId, module_.Login.OwnNetworkId, selected, selected,
                                          true);
        screen->RefreshHeader();
    }
}

// A press held on the old clock is released there before the clock changes: the old gateway
// would otherwise keep the buyer pressing on a clock the screen no longer shows. The engine then
// follows the new clock's gateway.
void TfrmHoofdScherm::SwitchClock(int32_t NewClock)
{
    IKlokScherm* screen = module_.Screen();
    if (!screen) return;
    const int32_t old = screen->GetClockId();
    // A first selection (old is 0) or a repeat of the same clock leaves the press alone.
    if (old != 0 && NewClock != old) module_.ReleaseHeldPress();
    screen->SelectClock(NewClock);
    // Read back from the screen: the steps below go by the clock it reports, not by the one
    // requested.
    const int32_t now = screen->GetClockId();
    // Runs at the first selection and not at later switches; the stamp is set before the
    // keep-alive starts.
    if (old == 0 && now != 0) {
        module_.LineCheckStamp = platform::MonotonicMilliseconds();
        module_.StartKeepAlive();
    }
    // Reselecting the current clock ends here, so its lot stays on the screen and nothing is sent.
    if (now == old) return;
    if (frmKloklogic) {
        frmKloklogic->SpaceBlocked = false;
        frmKloklogic->ClearLot();
    }
    // The old clock's gateway is looked up by its own number, and 0 has no gateway. Going from 1
    // to 2, presence goes to the cluster of 1, the clock change names 1 and 2, and the engine then
    // follows 2.
    if (old != 0)
        module_.QLX2Ovu1->SetPresence(1, module_.Login.OwnNetworkId, protocols::atGEngine,
                                      module_.ClockCluster[TClockValues::Index(old)]);
    module_.EngineEventsOn = false;
    module_.QLX2Ovu1->SendClockChange(module_.Login.ServerNetworkId, module_.Login.OwnNetworkId, old, now, true);
    // The new clock's gateway as announced at the login: a house need not announce it again.
    module_.FollowClock(now);
    // The screen is fetched again instead of relying on the pointer taken before the calls above.
    if ((screen = module_.Screen())) screen->RefreshHeader();
}

void TfrmHoofdScherm::mnuKlokClick(int32_t Clock)
{
    if (!ValidClock(Clock)) return;
    mnuKlok[static_cast<std::size_t>(Clock)]->setChecked(true);
    SwitchClock(Clock);
}

// Hiding a clock also clears its mark, and showing it again does not bring the mark back. The
// screen's selected clock is not changed here.
void TfrmHoofdScherm::UpdateClockItem(int32_t ClockNo, bool Available)
{
    if (!ValidClock(ClockNo)) return;
    QAction* item = mnuKlok[static_cast<std::size_t>(ClockNo)];
    item->setVisible(Available);
    item->setEnabled(Available);
    if (!Available) item->setChecked(false);
}

// Highlighting clock 2 stores and shows image 42; removing the highlight returns to image 2.
void TfrmHoofdScherm::MarkClockButton(int32_t ClockNo, bool Highlight)
{
    if (!HasButton(module_.ClockButtonTags, ClockNo)) return;
    const int32_t image = Highlight ? ClockNo + kHighlightOffset : ClockNo;
    ClockButtonImages[static_cast<std::size_t>(ClockNo)] = image;
    mnuKlok[static_cast<std::size_t>(ClockNo)]->setIcon(ToolbarImage(image));
}

// ---- Raw-data window ----

void TfrmHoofdScherm::DEBUG1Click()
{
    // The item is checkable: a click has toggled its mark already, as the window follows it.
    zmt::TZMTMessageManager& manager = *module_.QLX2Ovu1;
    if (DEBUG1->isChecked()) {
        // Built at the first use and kept: closing merely hides it, so earlier lines are still
        // there when it is shown again. As a child of the main window it is freed by Qt.
        if (!DebugWindow) {
            DebugWindow = new QWidget(this, Qt::Window | Qt::WindowStaysOnTopHint);
            DebugWindow->setObjectName("DebugWindow");
            DebugWindow->setGeometry(50, 150, 650, 300);
            DebugMemo = new QPlainTextEdit(DebugWindow);
            DebugMemo->setObjectName("memo1");
            DebugMemo->setReadOnly(true);
            auto* layout = new QVBoxLayout(DebugWindow);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(DebugMemo);
        }
        DebugWindow->show();
        savedRawLog_ = manager.OnRawdataLog;
        savedErrorLog_ = manager.OnErrorlog;
        // Each wrapper holds its own copy of the earlier handler and calls it first, so the
        // existing log keeps running beside the window. An empty handler is skipped, since calling
        // an empty std::function throws.
        const auto toWindow = [this](const auto& saved) {
            return [this, saved](zmt::TZMTDataDirection Direction, const std::string& Address, int32_t Port,
                                 const std::string& Text) {
                if (saved) saved(Direction, Address, Port, Text);
                RawDataToWindow(Address, Text, Port);
            };
        };
        manager.OnRawdataLog = toWindow(savedRawLog_);
        manager.OnErrorlog = toWindow(savedErrorLog_);
        return;
    }
    // Puts back the handlers saved when the item was checked, which also drops the wrappers and
    // their pointer to this window.
    manager.OnRawdataLog = savedRawLog_;
    manager.OnErrorlog = savedErrorLog_;
    savedRawLog_ = nullptr;
    savedErrorLog_ = nullptr;
    if (DebugWindow) DebugWindow->close();
}

// Lines that arrive before the memo has been made are dropped.
void TfrmHoofdScherm::RawDataToWindow(const std::string& Address, const std::string& Text, int32_t Port)
{
    if (!DebugMemo) return;
    DebugMemo->appendPlainText(QTime::currentTime().toString("HH:mm:ss.zzz") +
                               " RAWDATA:Addr:" + platform::FromLatin1(Address) + " Msg:" + platform::FromLatin1(Text) +
                               " Port:" + QString::number(Port));
}

} // namespace client
