#include "MessageBox.h"

#include "Latin1.h"

#include <QApplication>
#include <QMessageBox>

#include <iostream>

namespace platform {
namespace {

QMessageBox::StandardButtons QtButtons(MessageButtons buttons)
{
    switch (buttons) {
    case MessageButtons::Ok: return QMessageBox::Ok;
    case MessageButtons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::Icon QtIcon(MessageIcon icon)
{
    switch (icon) {
    case MessageIcon::None: return QMessageBox::NoIcon;
    case MessageIcon::Information: return QMessageBox::Information;
    case MessageIcon::Warning: return QMessageBox::Warning;
    case MessageIcon::Error: return QMessageBox::Critical;
    case MessageIcon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

MessageReply ReplyOf(int button, MessageButtons buttons)
{
    switch (button) {
    case QMessageBox::Ok: return MessageReply::Ok;
    case QMessageBox::Yes: return MessageReply::Yes;
    case QMessageBox::No: return MessageReply::No;
    case QMessageBox::Cancel: return MessageReply::Cancel;
    default: return buttons == MessageButtons::YesNo ? MessageReply::No : MessageReply::Cancel;
    }
}

class ProgramMessageBoxes : public MessageBoxes {
public:
    MessageReply Show(const std::string& text, const std::string& caption, MessageButtons buttons,
                      MessageIcon icon) override
    {
        const QString title = caption.empty() ? QCoreApplication::applicationName() : FromLatin1(caption);
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            std::cerr << title.toLocal8Bit().constData() << ": " << FromLatin1(text).toLocal8Bit().constData()
                      << '\n';
            return DefaultReply(buttons);
        }
        QMessageBox box(QtIcon(icon), title, FromLatin1(text), QtButtons(buttons));
        // A text from a peer must not be read as markup (links, images of local files).
        box.setTextFormat(Qt::PlainText);
        return ReplyOf(box.exec(), buttons);
    }
};

MessageBoxes*& Installed()
{
    static MessageBoxes* boxes = nullptr;
    return boxes;
}

} // namespace

MessageReply DefaultReply(MessageButtons buttons)
{
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageReply::Ok
                                                                                : MessageReply::Yes;
}

void SetMessageBoxes(MessageBoxes* boxes) { Installed() = boxes; }

MessageBoxes& CurrentMessageBoxes()
{
    static ProgramMessageBoxes program;
    return Installed() != nullptr ? *Installed() : program;
}

MessageReply ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                         MessageIcon icon)
{
    return CurrentMessageBoxes().Show(text, caption, buttons, icon);
}

} // namespace platform
