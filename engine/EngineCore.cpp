// The engine's construction, initialisation and the setters with effects beyond storing.

#include "UnOmhoogDraaiEngine.h"

#include "platform/MonotonicClock.h"

#include <cmath>

namespace engine {

TOmhoogDraaiEngine::TOmhoogDraaiEngine() { koperLijst_.AddKoper(std::string(ZaalKoperID), true); }

TOmhoogDraaiEngine::~TOmhoogDraaiEngine() { *self_ = nullptr; }

void TOmhoogDraaiEngine::InitWith(TManagerSource MessageManager, TEngineRole Role, const std::string& Auction)
{
    role_ = Role;
    SetAuction(Auction);
    params_.Auction = Auction;
    managerSource_ = std::move(MessageManager);
    DefineMessages();
}

void TOmhoogDraaiEngine::SetAuction(const std::string& Value) { auction_ = Value; }

int64_t TOmhoogDraaiEngine::OwnClockMs() const
{
    return std::llround(static_cast<long double>(platform::QueryPerformanceCounter()) /
                        static_cast<long double>(platform::QueryPerformanceFrequency()) * 1000.0L);
}

} // namespace engine
