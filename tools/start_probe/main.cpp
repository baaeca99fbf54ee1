// Runs the program's start as the program does, with no parts: takes the command line, then the
// main block. While its message loop runs it prints "running" and whether it took the password
// that START_PROBE_PASSWORD names (never the password itself), and ends when its input ends.
// A copy refused by another writes the box to standard error and ends with 1.
#include "client/app/MainBlock.h"
#include "client/settings/StartCommandLine.h"

#include <QGuiApplication>

#include <cstdlib>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const client::StartParameters given = client::TakeCommandLine(argc, argv);
    QGuiApplication app(argc, argv);
    const char* expected = std::getenv("START_PROBE_PASSWORD");
    const bool taken = expected && given.Password == std::string(expected);
    return client::RunMainBlock({}, [taken] {
        std::cout << "running, password " << (taken ? "taken" : "missing") << std::endl;
        for (std::string line; std::getline(std::cin, line);) {}
        return 0;
    });
}
