#include "client/app/MainBlock.h"

#include <vector>

namespace client {
namespace {

// The parts made so far, freed last made first, also when a maker throws.
class MadeParts {
public:
    MadeParts() = default;
    MadeParts(const MadeParts&) = delete;
    MadeParts& operator=(const MadeParts&) = delete;
    ~MadeParts()
    {
        while (!parts_.empty()) parts_.pop_back();
    }

    void Make(const ProgramParts::Maker& maker)
    {
        if (!maker) return;
        if (std::unique_ptr<QObject> part = maker()) parts_.push_back(std::move(part));
    }

private:
    std::vector<std::unique_ptr<QObject>> parts_;
};

} // namespace

int RunMainBlock(const ProgramParts& parts, const std::function<int()>& messageLoop,
                 const StartSurroundings& surroundings)
{
    SingleInstanceGuard guard(surroundings.LockFolder);
    if (!guard.Take()) return 1;
    // A small screen still gets its windows; the program then ends at once.
    const bool screenLargeEnough = CheckScreenSize(surroundings.Screen);
    MadeParts made;
    for (const ProgramParts::Maker* maker :
         {&parts.ClockDataModule, &parts.DataServerModule, &parts.MainWindow, &parts.ClockScreenLogic,
          &parts.ConnectWindow, &parts.StartupDialog, &parts.AboutBox})
        made.Make(*maker);
    return screenLargeEnough && messageLoop ? messageLoop() : 0;
}

} // namespace client
