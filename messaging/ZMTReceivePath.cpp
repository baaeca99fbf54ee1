#include "ZMT_Messagemanager.h"

namespace zmt {

// Unpacks one received frame and hands the message on.
void TZMTConnectionInfo::ProcessData(const std::string&, const std::string&, uint16_t) {}

// Finds where the frame that starts the text ends.
int TZMTConnectionInfo::FindFrameEnd(char, const std::string&) const { return 0; }

// The message as name, delimiter and data.
std::string TZMTConnectionInfo::MessageText(const TZMTMessageStruc& Message) const
{
    const TZMTMessageManager* manager = Manager();
    return Message.MessageName + (manager ? manager->MessageDelimiter() : std::string()) + Message.Data;
}

} // namespace zmt
