#include "client/widgets/AskYesNo.h"

#include "platform/MessageBox.h"

namespace client {

int AskYesNo(const std::string& Question)
{
    using platform::MessageReply;
    switch (platform::ShowMessage(Question, {}, platform::MessageButtons::YesNo, platform::MessageIcon::Question)) {
    case MessageReply::Yes: return kAnswerYes;
    case MessageReply::No: return kAnswerNo;
    case MessageReply::Ok:
    case MessageReply::Cancel: break;
    }
    return kAnswerClosed;
}

} // namespace client
