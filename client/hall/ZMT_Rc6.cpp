/*
 * Each winners text takes one path: WinnersText captions it, WinnersReceived parses it into
 * pressed_ and moves the old list to previous_, ChooseDesk picks a desk by mode_ and Koop reports
 * it. The two lists, buyingDesk_ and lastRandomDesk_ carry over between texts, so a choice can
 * depend on the step before. Captions run the owner's handler, which may free the component; the
 * guard's scope tells whether to go on.
 */
#include "client/hall/ZMT_Rc6.h"

#include "client/settings/RegInstUnit.h"

#include "platform/WholeNumber.h"

#include <algorithm>
#include <chrono>
#include <string_view>
#include <utility>

namespace client {
namespace {

// The seed is the milliseconds since midnight UTC, at most 86,399,999, so it fits 32 bits. Two
// components created within the same millisecond draw the same sequence.
std::mt19937 TimeOfDaySeeded()
{
    using namespace std::chrono;
    const auto sinceMidnight = duration_cast<milliseconds>(system_clock::now().time_since_epoch() % days{1});
    return std::mt19937(static_cast<uint32_t>(sinceMidnight.count()));
}

} // namespace

TZMT_48DI::TZMT_48DI() : TZMT_48DI(RegInst != nullptr && RegInst->SlaveMode) {}

TZMT_48DI::TZMT_48DI(bool SlaveMode, const std::string& ReceiverDevice) : generator_(TimeOfDaySeeded())
{
    Draw = [this](int Count) { return std::uniform_int_distribution<int>(0, Count - 1)(generator_); };
    if (!SlaveMode) return;
    receiver_ = std::make_unique<TRc6>(0);
    receiver_->SetWinnersHook([this](const std::string& Text) { WinnersText(Text); });
    receiver_->SetClock(1);
    receiver_->SetPower(10);
    receiver_->SetRc6Power(10);
    receiver_->SetMaxError(1);
    receiver_->SetSpeed(10);
    // Refused (below 30), so the clock speed stays 230: 23 receiver steps to a clock step.
    receiver_->SetClockSpeed(10);
    receiver_->Combine();
    receiver_->SetNoPressLed(true);
    // The opening commands, queued by now, go out in their order from the first on.
    if (!ReceiverDevice.empty()) receiver_->SetDevice(ReceiverDevice);
}

TZMT_48DI::~TZMT_48DI() = default;

void TZMT_48DI::SetEnabled(bool Value)
{
    if (!receiver_ || Value == enabled_) return;
    enabled_ = Value;
    if (Value) {
        // Start refuses to run without a clock, and CLOCK=2 has to be queued ahead of the R that
        // starts the receiver.
        receiver_->SetClock(2);
        receiver_->Start();
    } else {
        receiver_->Stop();
    }
}

void TZMT_48DI::SetMode(int Mode)
{
    if (Mode == 1) {
        previous_.clear();
        buyingDesk_ = -1;
        lastRandomDesk_ = 0;
        aantalGedrukt_ = 0;
    }
    mode_ = Mode;
}

void TZMT_48DI::WinnersText(const std::string& Text)
{
    const platform::CallbackGuard::Scope scope = guard_.Enter();
    Caption(Text);
    if (scope.Alive()) WinnersReceived(Text, scope);
}

void TZMT_48DI::WinnersReceived(const std::string& Text, const platform::CallbackGuard::Scope& scope)
{
    // The old list moves on even for ".", so two such texts in a row leave both lists empty.
    previous_ = std::exchange(pressed_, {});
    if (Text != ".") {
        std::string_view desks(Text);
        // Strips the colon and the line end: ":12/7\r\n" becomes "12/7" and gives desks 12 and 7.
        // The limits matter for shorter texts, since removing more characters than there are is
        // undefined.
        desks.remove_prefix(std::min<std::size_t>(1, desks.size()));
        desks.remove_suffix(std::min<std::size_t>(2, desks.size()));
        for (;;) {
            const std::size_t slash = desks.find('/');
            // A part that is no number counts as desk 0.
            const int desk = platform::WholeNumber<int32_t>(desks.substr(0, slash)).value_or(0);
            if (pressed_.size() < kMaxPressedDesks) pressed_.push_back(desk);
            if (buyingDesk_ == -1) buyingDesk_ = desk;
            if (slash == desks.npos) break;
            desks.remove_prefix(slash + 1);
        }
    }
    Caption(std::to_string(pressed_.size()));
    if (!scope.Alive()) return;
    aantalGedrukt_ = static_cast<int>(pressed_.size());
    ChooseDesk();
}

void TZMT_48DI::ChooseDesk()
{
    if (mode_ == 1 && !pressed_.empty()) {
        const int desk = DrawFrom(pressed_);
        if (buyingDesk_ == -1) buyingDesk_ = desk;
        return Koop(desk);
    }
    if (mode_ != 2) return;
    if (pressed_.empty()) {
        // Nobody presses now: the hall keeps one of the desks that pressed at the last step.
        if (previous_.empty()) return Koop(-1);
        // previous_ reaches back one step only: after desks 12 and 7, one "." draws from those two
        // again and a second "." reports -1.
        int desk = DrawFrom(previous_);
        if (desk <= 0) desk = lastRandomDesk_;
        buyingDesk_ = desk;
        return Koop(desk);
    }
    int desk = DrawFrom(pressed_);
    // A single press leaves lastRandomDesk_ alone: it holds the last desk chosen among several,
    // for use when a later draw gives 0 or less.
    if (pressed_.size() > 1) {
        if (desk <= 0) desk = pressed_.front();
        lastRandomDesk_ = desk;
    }
    buyingDesk_ = desk;
    Koop(desk);
}

int TZMT_48DI::DrawFrom(const std::vector<int>& Desks)
{
    // Desks must not be empty. A single desk uses up no draw, and at() throws if a replaced Draw
    // returns an index outside the list.
    if (Desks.size() == 1) return Desks.front();
    return Desks.at(static_cast<std::size_t>(Draw(static_cast<int>(Desks.size()))));
}

void TZMT_48DI::Koop(int Desk)
{
    if (OnKoop) OnKoop(this, Desk);
}

void TZMT_48DI::Caption(const std::string& Text)
{
    if (OnCaption) OnCaption(Text);
}

} // namespace client
