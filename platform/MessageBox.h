#pragma once
// The one way every message box of the program is shown, so that a test can read and answer them.
// Texts are the system's single-byte (Latin-1) texts; they become Qt text only on the screen.

#include <QString>

#include <optional>
#include <string>

namespace platform {

enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageReply { Ok, Cancel, Yes, No };

// The captions of a question's two buttons, as system texts; an empty one keeps the platform's own.
struct QuestionButtons {
    std::string yes;
    std::string no;
};

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows one box and returns the button that closed it.
    virtual MessageReply Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                              MessageIcon icon) = 0;
    // Asks a question with a yes and a no button under the captions given: Yes, No, or Cancel when
    // the box was closed without an answer. Boxes that know no captions show a YesNo box.
    virtual MessageReply Ask(const std::string& text, const std::string& caption, const QuestionButtons&,
                             MessageIcon icon)
    {
        return Show(text, caption, MessageButtons::YesNo, icon);
    }
};

// The reply of a box that nobody can answer: its first button (Ok or Yes).
MessageReply DefaultReply(MessageButtons buttons);

// Puts boxes in place of the program's own; nullptr restores the program's own. The program's own
// show a modal dialog (as plain text, never markup) while a widget application runs, and
// otherwise write the box to standard error and give DefaultReply.
void SetMessageBoxes(MessageBoxes* boxes);
MessageBoxes& CurrentMessageBoxes();

// A modal dialog for the program's own boxes: the reply, or nullopt when no widget application
// runs. The widgets layer (platform/widgets) sets it when it is linked into the program.
// Captions (non-empty) replace the texts of a YesNo box's two buttons.
using DialogShow = std::optional<MessageReply> (*)(const QString& text, const QString& title, MessageButtons buttons,
                                                   MessageIcon icon, const QuestionButtons& captions);
void SetDialogShow(DialogShow show);

// Shows a box through the current boxes; an empty caption shows the application's name.
MessageReply ShowMessage(const std::string& text, const std::string& caption = {},
                         MessageButtons buttons = MessageButtons::Ok, MessageIcon icon = MessageIcon::None);
// Asks a question through the current boxes (see MessageBoxes::Ask).
MessageReply AskQuestion(const std::string& text, const std::string& caption, const QuestionButtons& buttons,
                         MessageIcon icon = MessageIcon::Question);

} // namespace platform
