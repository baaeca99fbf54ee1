// auction_house: the simulated auction house for the remote-buyer program, on this machine only.
// Started with no arguments it plays the auction server on 127.0.0.1:8527 and, per clock of its
// lot file, a gateway on 127.0.0.2:8528, 127.0.0.3:8528 and so on, accepting the buyers of its
// buyer list; it prints one line per lot. --help lists the options; --script <file> plays the
// scripted mode instead (see PeerScript.h). Each link prints "<role> listening on
// <address>:<port>" once it listens (a port of 0 lets the system choose).

#include "tools/auction_house/House.h"

#include <QCoreApplication>

#include <iostream>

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
        house.Start();
        return QCoreApplication::exec();
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
