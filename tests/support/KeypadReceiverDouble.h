#pragma once
// A keypad receiver on the far end of a pseudo terminal: it takes the commands written to it, each
// ended by a carriage return, and answers each with the prompt ">" unless told to stay silent. It
// looks at the line from the event loop, so tests drive it with ProcessEventsUntil.

#include "tests/support/PseudoLine.h"

#include <QTimer>

#include <string>
#include <utility>
#include <vector>

class KeypadReceiverDouble {
public:
    explicit KeypadReceiverDouble(int portNumber) : line_(portNumber)
    {
        poll_.setInterval(1);
        QObject::connect(&poll_, &QTimer::timeout, [this] { Take(line_.ReadWaiting()); });
        poll_.start();
    }
    KeypadReceiverDouble(const KeypadReceiverDouble&) = delete;
    KeypadReceiverDouble& operator=(const KeypadReceiverDouble&) = delete;

    bool Ready() const { return line_.Ready(); }
    // Characters as the receiver sends them: step marks, press lines, prompts.
    void Send(const std::string& text) { line_.Write(text); }

    std::vector<std::string> commands;
    bool answerPrompt = true;

private:
    void Take(const std::string& bytes)
    {
        for (const char c : bytes) {
            if (c != '\r') {
                partial_ += c;
                continue;
            }
            commands.push_back(std::exchange(partial_, {}));
            if (answerPrompt) line_.Write(">");
        }
    }

    PseudoLine line_;
    QTimer poll_;
    std::string partial_;
};
