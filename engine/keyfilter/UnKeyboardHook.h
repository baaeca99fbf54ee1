#pragma once
// The buy key: an application-wide key filter stands in for a keyboard hook of the GUI thread.
// It sees the key's down and up, with the auto-repeat flag and the modifiers, before any window
// does, and always lets the key through to them.

#include "engine/BuyKeySource.h"

#include <QObject>

#include <cstdint>

class QKeyEvent;

namespace engine {

// The virtual-key code of a Qt key: space, digits and letters keep their code, the function keys
// F1 to F24 and Return theirs; 0 for any other key, which no press key matches.
uint16_t VirtualKeyCode(int QtKey);

class TBuyKeyFilter : public QObject, public TBuyKeySource {
public:
    // Installs itself on the application; Flags must outlive the filter.
    explicit TBuyKeyFilter(const TBuyKeyFlags& Flags);
    // Removes itself from the application first: no key reaches what the callback belongs to.
    ~TBuyKeyFilter() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void KeyEvent(const QKeyEvent& Event, bool Down);
    // The key cannot come up where the program would see it: it is released now.
    void ReleaseHeldKey();
    void Report(TDrukKnopState State);

    const TBuyKeyFlags& flags_;
    // The press key is down as the filter saw it, and with a modifier.
    bool down_ = false;
    bool downAll_ = false;
};

} // namespace engine
