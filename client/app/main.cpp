// The remote-buyer program.
#include "client/app/RemoteBuyerProgram.h"
#include "client/settings/RegInstUnit.h"

#include "platform/MessageBox.h"
#include "platform/widgets/AccessibilityCalls.h"

#include <QApplication>

#include <exception>

int main(int argc, char** argv)
{
    // First of all: a password on the command line is blanked before anything else runs.
    const client::StartParameters given = client::TakeCommandLine(argc, argv);
    QApplication app(argc, argv);
    platform::CheckAccessibilityCalls();
    int code = 1;
    try {
        client::CreateRegInst();
        client::TRemoteBuyerProgram program(*client::RegInst, given);
        code = client::RunMainBlock(program.Parts(), program.MessageLoop());
    } catch (const std::exception& error) {
        platform::ShowMessage(error.what(), {}, platform::MessageButtons::Ok, platform::MessageIcon::Error);
    }
    client::FreeRegInst();
    return code;
}
