#pragma once
// What the in-test house says to the test buyer and how the buyer's module is set up against it:
// the messages the house's scripts answer with, the test buyer's settings and the module's timers
// in milliseconds. Needs the clock data module alone.

#include "client/clock/KlokDataMod.h"
#include "client/settings/RegInstUnit.h"
#include "platform/RegistryStore.h"

#include "tests/support/HallListener.h"
#include "tests/support/HousePeer.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <memory>
#include <string>
#include <vector>

namespace clienttest {

inline const std::string kGatewayId = "2201GE07";
inline const std::string kPassword = "S3CRET9";

// A login answer: result, versions and the new version's address; data servers as given.
inline std::string LoginAnswer(int Result, int CurrentVersion = 2001, int WorkVersion = 2001,
                               const std::string& Url = "")
{
    return "LA;" + std::to_string(Result) + ";255.255.255.0;8002;239.1.1.1;" + std::to_string(CurrentVersion) + ";" +
           std::to_string(WorkVersion) + ";127.0.0.1:1234;10.0.0.9:99;" + Url + ";web7;webpw7;;";
}

// The announcement of a clock whose gateway is the test's.
inline std::string ClockAnnouncement(int Clock, const std::string& ClusterId = kGatewayId,
                                     const std::string& Address = "127.0.0.2")
{
    return "LgU;" + std::to_string(Clock) + ";Ostrevan " + std::to_string(Clock) + ";OST" + std::to_string(Clock) +
           ";T;" + Address + ";10.0.0.2;F;" + ClusterId + ";;";
}

// Groups of the tests' own for the hall's display clocks.
inline const std::string kHallClock1Group = "239.255.42.1";
inline const std::string kHallClock2Group = "239.255.42.2";

// The test buyer's settings, against the in-test house.
inline void SetTestBuyer(client::TRegInst& Settings)
{
    Settings.PublicAddress = "127.0.0.1";
    Settings.DorxNetworkId = "DORX01";
    Settings.BuyerNetworkId = "buyer7";
    Settings.LoginBuyerNetworkId = "buyer7";
    Settings.Password = kPassword;
    Settings.Language = 2;
    // Never the machine's own serial line: a slave test names its pseudo terminal.
    Settings.KeypadPort.clear();
}

// The module's timers in milliseconds and its links to the house's ports; its error log goes to
// Errors and its end of the program counts in Ended. A slave login's hall datagrams stay on this
// host.
inline void TuneModule(client::TdmKlok& Module, uint16_t ServerPort, uint16_t GatewayPort,
                       std::vector<std::string>& Errors, int& Ended)
{
    client::TKlokIntervals intervals;
    intervals.CheckAliveMs = 150;
    intervals.AnswerMs = 30;
    intervals.ServerPort = ServerPort;
    intervals.GatewayPort = GatewayPort;
    intervals.ConnectionTimeoutMs = 2000;
    Module.SetIntervals(intervals);
    Module.QLX2Ovu1->LeaveWaitMs = 0;
    Module.QLX2Ovu1->OnErrorlog = [&Errors](zmt::TZMTDataDirection, const std::string&, int32_t,
                                            const std::string& Text) { Errors.push_back(Text); };
    Module.EndProgram = [&Ended] { ++Ended; };
    Module.HallRelay->Network = {kHallClock1Group, kHallClock2Group, "127.0.0.1", HallListener::FreePort(), 0};
}

// The settings of the test buyer's program, the in-test house, and what a test records of the
// program: its boxes, its error log and its ends.
struct InTestHouse {
    std::string Errors() const
    {
        std::string all;
        for (const std::string& e : errors) all += e + "\n";
        return all;
    }

    std::unique_ptr<platform::RegistryStore> settingsStore = platform::RegistryStore::InMemory();
    client::TRegInst settings{*settingsStore, [] { return std::string("127.0.0.1"); }};
    std::unique_ptr<platform::RegistryStore> managerStore = platform::RegistryStore::InMemory();
    // The server's engine group lets it send what only a gateway may.
    HousePeer server{"DORX01", protocols::atVEngine, "127.0.0.1", true};
    HousePeer gateway{kGatewayId, protocols::atGEngine, "127.0.0.2", true};
    RecordingMessageBoxes boxes;
    std::vector<std::string> errors;
    int ended = 0;
};

} // namespace clienttest
