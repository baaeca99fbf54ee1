#pragma once
// The clock data module with the login around it, against a scripted auction house inside the
// test: the server on 127.0.0.1 and one clock's gateway on 127.0.0.2 (the buyer tells its peers
// apart by address, as in the field), every timer of the module in milliseconds, and the clock
// screen in a main window that is not shown unless a test activates it.

#include "platform/RegistryStore.h"

#include "tests/client/HouseScript.h"
#include "tests/support/HallListener.h"
#include "tests/support/HousePeer.h"
#include "tests/support/KlokModuleRig.h"
#include "tests/support/ProcessEvents.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace clienttest {

class KlokFixture : public ::testing::Test, protected InTestHouse, protected KlokModuleRig {
protected:
    // ProgramFolder holds the slave clock's data-link file.
    explicit KlokFixture(const QString& ProgramFolder = QString())
            : KlokModuleRig(settings, managerStore.get(), SetTestBuyer, ProgramFolder)
    {
        TuneModule(*module, server.ListeningPort(), gateway.ListeningPort(), errors, ended);
        module->OnClockNames = [this](int32_t Clock, const std::string& Name, const std::string&) {
            names.push_back(std::to_string(Clock) + " " + Name);
            SelectFirst(Clock);
        };
        server.Script().Set("LI", {LoginAnswer(1)});
    }
    // The module goes before the house's peers it is linked to.
    ~KlokFixture() override { Dismantle(); }

    zmt::TZMTConnectionInfo* Connection(int32_t Id) { return module->QLX2Ovu1->Connections().ConnectionById(Id); }
    // One login through the connection window, as the log-in command runs it.
    bool LogIn()
    {
        session->ConnectAndLogin();
        return module->LoggedIn;
    }
    // Logs in, then lets the messages that follow the answer arrive.
    void LogInAndWait(const std::function<bool()>& Arrived)
    {
        ASSERT_TRUE(LogIn()) << Errors();
        ASSERT_TRUE(ProcessEventsUntil(Arrived)) << Errors();
    }
    // From now on every start-up dialog is cancelled as soon as it shows; CancelledDialogs
    // counts them.
    void CancelStartupDialogs()
    {
        QObject::connect(&cancelDialogs_, &QTimer::timeout, [this] {
            if (!startup->isVisible()) return;
            ++CancelledDialogs;
            startup->cmdStop->click();
        });
        cancelDialogs_.start(5);
    }
    std::vector<std::string> names;
    int CancelledDialogs = 0;

private:
    QTimer cancelDialogs_;
};

} // namespace clienttest
