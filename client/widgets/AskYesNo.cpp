/*
 * Maps the message box's reply to the answer numbers that callers compare.
 */
#include "client/widgets/AskYesNo.h"

#include "platform/MessageBox.h"

namespace client {

int AskYesNo(const std::string& Question, const std::string& Yes, const std::string& No)
{
    using platform::MessageReply;
    switch (platform::AskQuestion(Question, {}, {Yes, No})) {
    case MessageReply::Yes: return kAnswerYes;
    case MessageReply::No: return kAnswerNo;
    // Neither reply is a yes or a no, so both count as closed.
    case MessageReply::Ok:
    case MessageReply::Cancel: break;
    }
    return kAnswerClosed;
}

} // namespace client
