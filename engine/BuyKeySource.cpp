/*
 * Keeps one program-wide maker function and calls it for each new key source.
 */
#include "engine/BuyKeySource.h"

namespace engine {
namespace {

TBuyKeySourceMaker& Maker()
{
    // Being local, it is ready even for a call during static initialisation.
    static TBuyKeySourceMaker maker = nullptr;
    return maker;
}

} // namespace

void SetBuyKeySourceMaker(TBuyKeySourceMaker Maker) { engine::Maker() = Maker; }

std::unique_ptr<TBuyKeySource> MakeBuyKeySource(const TBuyKeyFlags& Flags)
{
    return Maker() ? Maker()(Flags) : nullptr;
}

} // namespace engine
