#include "engine/KoperInfo.h"

#include "platform/MonotonicClock.h"

#include <algorithm>

namespace engine {

TBuyerID SplitBuyerID(std::string_view BuyerID)
{
    const size_t hash = BuyerID.find('#');
    if (hash == std::string_view::npos) return {std::string(BuyerID), {}};
    return {std::string(BuyerID.substr(0, hash)), std::string(BuyerID.substr(hash + 1))};
}

// The frequency is read here as well as at each reset, so that a delay measured before the first
// reset does not divide by zero.
TKoperLijst::TKoperLijst() : frequency_(platform::QueryPerformanceFrequency()) {}

TkoperInfo* TKoperLijst::AddKoper(const std::string& KoperID, bool IsZaal) { return AddKoper(KoperID, {}, {}, IsZaal); }

TkoperInfo* TKoperLijst::AddKoper(const std::string& KoperID, const std::string& KoperCode,
                                  const std::string& KoperExtra, bool IsZaal)
{
    RemoveKoper(KoperID);
    auto koper = std::make_unique<TkoperInfo>();
    koper->KoperID = KoperID;
    koper->KoperCode = KoperCode;
    koper->KoperExtra = KoperExtra;
    koper->IsZaal = IsZaal;
    koper->Lijst = this;
    // The id is in place before the notice: the engine answers a new buyer at that id.
    if (!SetBadQuality(*koper, !IsZaal)) return nullptr;
    koper->ListIndex = Count();
    koper->MatrixIndex = matrix_.Occupy(KoperID);
    kopers_.push_back(std::move(koper));
    return kopers_.back().get();
}

void TKoperLijst::RemoveKoper(std::string_view KoperID)
{
    const auto found =
        std::find_if(kopers_.begin(), kopers_.end(), [&](const auto& k) { return k->KoperID == KoperID; });
    if (found == kopers_.end()) return;
    matrix_.Release((*found)->MatrixIndex, RingSize(), Now());
    kopers_.erase(found);
}

TkoperInfo* TKoperLijst::FindKoper(std::string_view KoperID) const
{
    for (const auto& koper : kopers_)
        if (koper->KoperID == KoperID) return koper.get();
    return nullptr;
}

TkoperInfo* TKoperLijst::GetKoper(int Index) const
{
    return Index >= 0 && Index < Count() ? kopers_[Index].get() : nullptr;
}

TkoperInfo* TKoperLijst::FindKoperByCode(std::string_view KoperCode) const
{
    for (const auto& koper : kopers_)
        if (!koper->IsZaal && SameKoperCode(koper->KoperCode, KoperCode)) return koper.get();
    return nullptr;
}

bool TKoperLijst::IsExcluded(const TkoperInfo& Koper) const
{
    if (Koper.IsZaal) return false;
    // A buyer whose last report named another lot does not take part in this one.
    return Koper.BadQuality || Koper.Excluded || StapLot(Koper.MsgIdentification) != StapLot(ring_.HuidigeKey());
}

bool TKoperLijst::SetBadQuality(TkoperInfo& Koper, bool Value)
{
    if (Koper.BadQuality == Value) return true;
    Koper.BadQuality = Value;
    // A copy: the buyer may go with the list.
    const std::string koperId = Koper.KoperID;
    return Notify(OnBadPress, koperId, Value);
}

TkoperInfo* TKoperLijst::GetInitieleKoper() const
{
    return initieleKoperIndex_ < 0 ? nullptr : FindKoper(initieleKoperID_);
}

void TKoperLijst::ResetKopers()
{
    frequency_ = platform::QueryPerformanceFrequency();
    WaitForPress = false;
    initielePrijs_ = 0;
    initieleKoperIndex_ = -1;
    initieleKoperID_.clear();
    for (const auto& koper : kopers_) {
        koper->ButtonPress = dsReleased;
        koper->Delay = 0;
        if (!SetBadQuality(*koper, false)) return;
    }
}

} // namespace engine
