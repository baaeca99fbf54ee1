#pragma once
// The hall keypad component: in slave mode it owns the keypad receiver, turns each winners text
// into the list of pressed desks and chooses the buying desk by its mode. Outside slave mode it
// has no receiver and everything that needs one does nothing.

#include "client/hall/unRc6.h"

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace client {

class TZMT_48DI;

// A desk buys; -1 is a release.
using TKoopinfo = std::function<void(TZMT_48DI* Sender, int Desk)>;

class TZMT_48DI {
public:
    static constexpr std::size_t kMaxPressedDesks = 512;
    static constexpr std::size_t kDeskCount = 240;

    // Slave mode from the settings (off while there are none).
    TZMT_48DI();
    // With a receiver when SlaveMode is on: on the serial line of ReceiverDevice, or on port 0
    // (nothing sent) while that is empty.
    explicit TZMT_48DI(bool SlaveMode, const std::string& ReceiverDevice = {});
    ~TZMT_48DI();
    TZMT_48DI(const TZMT_48DI&) = delete;
    TZMT_48DI& operator=(const TZMT_48DI&) = delete;

    bool Enabled() const { return enabled_; }
    // On: the receiver takes clock 2 and starts; off: it stops. Without a receiver, or with the
    // value unchanged, nothing happens.
    void SetEnabled(bool Value);

    // 1 starts a new cycle: the previous desks go and no desk buys yet.
    void SetMode(int Mode);
    int Mode() const { return mode_; }
    void SetDesk(int Desk) { buyingDesk_ = Desk; }
    int BuyingDesk() const { return buyingDesk_; }
    int LastRandomDesk() const { return lastRandomDesk_; }

    // The receiver's winners notification: ":a/b/c" with a carriage return and line feed, or ".".
    void WinnersText(const std::string& Text);

    int AantalGedrukt() const { return aantalGedrukt_; }
    bool InSimulation() const { return false; }
    const std::vector<int>& PressedDesks() const { return pressed_; }
    const std::vector<int>& PreviousDesks() const { return previous_; }
    // Banks of 8 keys, rounded up.
    int Banks() const { return (AantalKnoppen + 7) / 8; }
    TRc6* Receiver() const { return receiver_.get(); }

    int AantalKnoppen = 0;
    std::string ErrorMsg;
    // One "0" or "1" per desk; written by slave mode, stored only.
    std::string ActieveBanken = std::string(kDeskCount, '0');

    TKoopinfo OnKoop;
    // The main window's caption: the winners text, then the number of pressed desks.
    std::function<void(const std::string& Caption)> OnCaption;
    // An index from 0 to Count - 1 (Count at least 1), equally likely; seeded at creation.
    std::function<int(int Count)> Draw;

private:
    void WinnersReceived(const std::string& Text, const platform::CallbackGuard::Scope& scope);
    void ChooseDesk();
    void Koop(int Desk);
    int DrawFrom(const std::vector<int>& Desks);
    void Caption(const std::string& Text);

    std::unique_ptr<TRc6> receiver_;
    bool enabled_ = false;
    int mode_ = 0;
    int buyingDesk_ = -1;
    int lastRandomDesk_ = 0;
    int aantalGedrukt_ = 0;
    std::vector<int> pressed_;
    std::vector<int> previous_;
    std::mt19937 generator_;
    platform::CallbackGuard guard_;
};

} // namespace client
