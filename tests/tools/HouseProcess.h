#pragma once
// The house as its own process on loopback ports the system chooses, every message logged, with
// its output and error log kept for the test to read.

#include "tests/support/ProcessEvents.h"

#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <regex>
#include <string>

class HouseProcess {
public:
    // Program and Before: a command that starts the house as its last argument (a limit put on it).
    explicit HouseProcess(const QStringList& Options, const QString& Program = RB_AUCTION_HOUSE,
                          const QStringList& Before = {})
    {
        QObject::connect(&process_, &QProcess::readyReadStandardOutput,
                         [this] { out += process_.readAllStandardOutput().toStdString(); });
        QObject::connect(&process_, &QProcess::readyReadStandardError,
                         [this] { errors += process_.readAllStandardError().toStdString(); });
        process_.start(Program, Before + QStringList{"--server-port", "0", "--gateway-port", "0", "--log"} + Options);
    }
    ~HouseProcess()
    {
        process_.kill();
        process_.waitForFinished();
    }

    bool Listening()
    {
        return ProcessEventsUntil([&] { return Port("server") && Port("clock 1 gateway"); }, 20000);
    }
    uint16_t Port(const std::string& Role) const
    {
        std::smatch found;
        return std::regex_search(out, found, std::regex(Role + " listening on [0-9.]+:([0-9]+)"))
                   ? static_cast<uint16_t>(std::stoi(found[1]))
                   : 0;
    }
    // Moves the house's manual time on and waits until it has done what came due.
    bool Advance(int64_t Ms)
    {
        const std::size_t before = Count(out, "time ");
        process_.write(("advance " + std::to_string(Ms) + "\n").c_str());
        return ProcessEventsUntil([&] { return Count(out, "time ") > before; });
    }
    qint64 Pid() const { return process_.processId(); }

    static std::size_t Count(const std::string& Text, const std::string& What)
    {
        std::size_t count = 0;
        for (auto at = Text.find(What); at != std::string::npos; at = Text.find(What, at + 1)) ++count;
        return count;
    }

    std::string out;
    std::string errors;

private:
    QProcess process_;
};
