// auction_house: the simulated auction house for the remote-buyer program, on this machine only.
// Started with no arguments it plays the auction server on 127.0.0.1:8527 and, per clock of its
// lot file, a gateway on 127.0.0.2:8528, 127.0.0.3:8528 and so on, accepting the buyers of its
// buyer list; it prints one line per lot. --help lists the options; --script <file> plays the
// scripted mode instead (see PeerScript.h). Each link prints "<role> listening on
// <address>:<port>" once it listens (a port of 0 lets the system choose).

#include "tools/auction_house/House.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <iostream>
#include <string>

#include <unistd.h>

namespace {

// "advance <ms>" lines on standard input move the house's manual time; each is answered.
void FollowTimeCommands(auction_house::THouseTime& Time, QSocketNotifier& Input)
{
    QObject::connect(&Input, &QSocketNotifier::activated, [&Time, &Input, pending = std::string()]() mutable {
        char bytes[256];
        const ssize_t got = ::read(STDIN_FILENO, bytes, sizeof bytes);
        if (got <= 0) return Input.setEnabled(false);
        pending.append(bytes, static_cast<std::size_t>(got));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line.rfind("advance ", 0) == 0) Time.Advance(std::stoll("0" + line.substr(8)));
            std::cout << "time " << Time.Now() << std::endl;
        }
    });
}

} // namespace

int main(int argc, char** argv)
{
    using namespace auction_house;
    QCoreApplication app(argc, argv);
    std::string error;
    const std::optional<THouseOptions> options =
        ParseHouseOptions(QCoreApplication::arguments(), QCoreApplication::applicationDirPath().toStdString(), error);
    if (!options) {
        std::cerr << error << " (--help lists the options)\n";
        return 2;
    }
    if (options->Help) {
        std::cout << HouseHelpText();
        return 0;
    }
    try {
        if (!options->ScriptFile.empty()) {
            TScriptedHouse house(*options, PeerScript::FromFile(options->ScriptFile), std::cout);
            if (!house.ReportListening(std::cout, std::cerr)) return 1;
            return QCoreApplication::exec();
        }
        THouse house(*options, TLotCatalogue::FromFile(options->LotsFile), TBuyerList::FromFile(options->BuyersFile),
                     std::cout, options->LogMessages ? &std::cout : nullptr, std::cerr);
        if (!house.ReportListening(std::cout, std::cerr)) return 1;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        input.setEnabled(options->ManualTime);
        if (options->ManualTime) FollowTimeCommands(house.Time(), input);
        house.Start();
        return QCoreApplication::exec();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
