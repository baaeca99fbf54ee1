/*
 * Merges the switches already in the environment with the client's own and writes them back to the
 * same variable, which the engine reads at its start.
 */
#include "client/web/WebEngineSetup.h"

#include <QList>

#include <unistd.h>

namespace client {

namespace {

constexpr const char* kSwitchesVariable = "QTWEBENGINE_CHROMIUM_FLAGS";

void AddSwitch(QByteArray& Switches, const QByteArray& Switch)
{
    // Whole words are compared, so a switch already given is not added twice.
    if (Switches.split(' ').contains(Switch)) return;
    if (!Switches.isEmpty()) Switches += ' ';
    Switches += Switch;
}

} // namespace

QByteArray WebEngineSwitches(const QByteArray& Given, bool RunsAsRoot)
{
    QByteArray switches = Given.trimmed();
    AddSwitch(switches, "--disable-background-networking");
    if (RunsAsRoot) AddSwitch(switches, "--no-sandbox");
    return switches;
}

void PrepareWebEngine()
{
    // The static's initialiser runs once per process; later calls change nothing.
    static const bool prepared = [] {
        qputenv(kSwitchesVariable, WebEngineSwitches(qgetenv(kSwitchesVariable), geteuid() == 0));
        return true;
    }();
    (void)prepared;
}

} // namespace client
