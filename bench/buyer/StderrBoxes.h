#pragma once
// Message boxes in a benchmark run: written to standard error and answered with their first
// button, as nobody is there to answer them.

#include "platform/MessageBox.h"

#include <cstdio>
#include <string>

namespace bench {

class StderrBoxes : public platform::MessageBoxes {
public:
    StderrBoxes() { platform::SetMessageBoxes(this); }
    ~StderrBoxes() override { platform::SetMessageBoxes(nullptr); }
    StderrBoxes(const StderrBoxes&) = delete;
    StderrBoxes& operator=(const StderrBoxes&) = delete;

    platform::MessageReply Show(const std::string& text, const std::string&, platform::MessageButtons buttons,
                                platform::MessageIcon) override
    {
        std::fprintf(stderr, "message box: %s\n", text.c_str());
        return platform::DefaultReply(buttons);
    }
};

} // namespace bench
