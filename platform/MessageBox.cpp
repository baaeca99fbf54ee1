#include "platform/MessageBox.h"

#include "platform/Latin1.h"

#include <QCoreApplication>

#include <iostream>
#include <optional>

namespace platform {
namespace {

DialogShow& Dialogs()
{
    static DialogShow show = nullptr;
    return show;
}

class ProgramMessageBoxes : public MessageBoxes {
public:
    MessageReply Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                      MessageIcon icon) override
    {
        return Box(text, caption, buttons, icon, {});
    }
    MessageReply Ask(const std::string& text, const std::string& caption, const QuestionButtons& buttons,
                     MessageIcon icon) override
    {
        return Box(text, caption, MessageButtons::YesNo, icon, buttons);
    }

private:
    static MessageReply Box(const std::string& text, const std::string& caption, MessageButtons buttons,
                            MessageIcon icon, const QuestionButtons& captions)
    {
        const QString title = caption.empty() ? QCoreApplication::applicationName() : FromLatin1(caption);
        if (const DialogShow show = Dialogs())
            if (const std::optional<MessageReply> reply = show(FromLatin1(text), title, buttons, icon, captions))
                return *reply;
        std::cerr << title.toLocal8Bit().constData() << ": " << FromLatin1(text).toLocal8Bit().constData() << '\n';
        return DefaultReply(buttons);
    }
};

MessageBoxes*& Installed()
{
    // Not owned: installed boxes must outlive their use here, or be taken out with
    // SetMessageBoxes(nullptr) first.
    static MessageBoxes* boxes = nullptr;
    return boxes;
}

} // namespace

MessageReply DefaultReply(MessageButtons buttons)
{
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageReply::Ok : MessageReply::Yes;
}

void SetMessageBoxes(MessageBoxes* boxes) { Installed() = boxes; }

void SetDialogShow(DialogShow show) { Dialogs() = show; }

MessageBoxes& CurrentMessageBoxes()
{
    static ProgramMessageBoxes program;
    return Installed() != nullptr ? *Installed() : program;
}

MessageReply ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons, MessageIcon icon)
{
    return CurrentMessageBoxes().Show(text, caption, buttons, icon);
}

MessageReply AskQuestion(const std::string& text, const std::string& caption, const QuestionButtons& buttons,
                         MessageIcon icon)
{
    return CurrentMessageBoxes().Ask(text, caption, buttons, icon);
}

} // namespace platform
