// The program's own message boxes as modal dialogs, set up when this library is linked in.

#include "platform/MessageBox.h"

#include "platform/Latin1.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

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

// Knows whether it was closed through its title bar rather than by one of its buttons.
class Box : public QMessageBox {
public:
    using QMessageBox::QMessageBox;
    bool closed = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        closed = true;
        QMessageBox::closeEvent(event);
    }
};

void Caption(QMessageBox& box, QMessageBox::StandardButton button, const std::string& caption)
{
    if (!caption.empty()) box.button(button)->setText(FromLatin1(caption));
}

std::optional<MessageReply> ShowDialog(const QString& text, const QString& title, MessageButtons buttons,
                                       MessageIcon icon, const QuestionButtons& captions)
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
    Box box(QtIcon(icon), title, text, QtButtons(buttons));
    // A text from a peer must not be read as markup (links, images of local files).
    box.setTextFormat(Qt::PlainText);
    if (buttons == MessageButtons::YesNo) {
        Caption(box, QMessageBox::Yes, captions.yes);
        Caption(box, QMessageBox::No, captions.no);
        // Escape is the no button; closing the box answers neither.
        box.setDefaultButton(QMessageBox::Yes);
        box.setEscapeButton(QMessageBox::No);
    }
    const int button = box.exec();
    if (box.closed && buttons == MessageButtons::YesNo) return MessageReply::Cancel;
    return ReplyOf(button, buttons);
}

// Linked in whole (see CMakeLists.txt), so that every program with widgets shows its boxes.
[[maybe_unused]] const bool kInstalled = (SetDialogShow(&ShowDialog), true);

} // namespace
} // namespace platform
