#include "engine/keyfilter/UnKeyboardHook.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <QWindow>

namespace engine {
namespace {

std::unique_ptr<TBuyKeySource> MakeFilter(const TBuyKeyFlags& Flags) { return std::make_unique<TBuyKeyFilter>(Flags); }

// Linked in whole (see CMakeLists.txt), so that every program with the filter hears the key.
[[maybe_unused]] const bool kInstalled = (SetBuyKeySourceMaker(&MakeFilter), true);

} // namespace

uint16_t VirtualKeyCode(int QtKey)
{
    if (QtKey == Qt::Key_Space || (QtKey >= Qt::Key_0 && QtKey <= Qt::Key_9) ||
        (QtKey >= Qt::Key_A && QtKey <= Qt::Key_Z))
        return static_cast<uint16_t>(QtKey);
    if (QtKey >= Qt::Key_F1 && QtKey <= Qt::Key_F24) return static_cast<uint16_t>(0x70 + (QtKey - Qt::Key_F1));
    if (QtKey == Qt::Key_Return || QtKey == Qt::Key_Enter) return 0x0D;
    return 0;
}

TBuyKeyFilter::TBuyKeyFilter(const TBuyKeyFlags& Flags) : flags_(Flags)
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

TBuyKeyFilter::~TBuyKeyFilter()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool TBuyKeyFilter::eventFilter(QObject* Watched, QEvent* Event)
{
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // A key event goes to the window first, then to the focus widget and its parents, and
        // the filter sees every delivery: only the window's is the key's one appearance.
        if (Watched->isWindowType()) KeyEvent(static_cast<const QKeyEvent&>(*Event), Event->type() == QEvent::KeyPress);
        break;
    case QEvent::ApplicationDeactivate: ReleaseHeldKey(); break;
    case QEvent::ApplicationStateChange:
        if (static_cast<const QApplicationStateChangeEvent*>(Event)->applicationState() != Qt::ApplicationActive)
            ReleaseHeldKey();
        break;
    case QEvent::Close:
        if (Watched->isWindowType() || (Watched->isWidgetType() && static_cast<QWidget*>(Watched)->isWindow()))
            ReleaseHeldKey();
        break;
    default: break;
    }
    return false;
}

void TBuyKeyFilter::KeyEvent(const QKeyEvent& Event, bool Down)
{
    // A held key repeats as presses, and on X11 as release and press pairs, all flagged as
    // repeats: none of them is a new press or a release.
    if (Key == 0 || Event.isAutoRepeat() || VirtualKeyCode(Event.key()) != Key) return;
    const bool modifier = (Event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) != 0;
    if (Down) {
        down_ = true;
        downAll_ = modifier;
        Report(modifier ? dspressedAll : dsPressed);
    } else {
        down_ = false;
        Report(modifier ? dsReleasedAll : dsReleased);
    }
}

void TBuyKeyFilter::ReleaseHeldKey()
{
    if (!down_) return;
    down_ = false;
    Report(downAll_ ? dsReleasedAll : dsReleased);
}

void TBuyKeyFilter::Report(TDrukKnopState State)
{
    if (!flags_.HookEnabled || flags_.BuyerBlocked || !OnDrukToets) return;
    // A copy: the handler may replace the callback, or free the filter, while it runs.
    const TOnDrukToets callback = OnDrukToets;
    callback(Key, State);
}

} // namespace engine
