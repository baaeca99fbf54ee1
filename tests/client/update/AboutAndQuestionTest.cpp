#include "client/update/About.h"
#include "client/widgets/AskYesNo.h"

#include "tests/support/RecordingMessageBoxes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace clienttest {
namespace {

using platform::MessageReply;

TEST(AboutBoxTest, ShowingTwiceShowsTheVersionOnce)
{
    client::TAboutBox box;
    const QString name = QString::fromUtf8("Criée de Ostrevan - Ardelis");
    EXPECT_EQ(box.lblProductName1->text(), name);
    EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(client::TAboutBox::GetVersion(), "2.0.0.1");

    for (int showing = 0; showing < 2; ++showing) {
        box.show();
        EXPECT_EQ(box.lblProductName1->text(), name + " 2.0.0.1") << showing;
        box.OKButton->click();
        EXPECT_FALSE(box.isVisible());
        EXPECT_EQ(box.lblProductName1->text(), name);
    }
}

TEST(AskYesNoTest, YesIs6NoIs7AndAClosedDialogIs2)
{
    const std::pair<MessageReply, int> cases[] = {
        {MessageReply::Yes, 6},
        {MessageReply::No, 7},
        {MessageReply::Cancel, 2}, // the box closed through its system menu
    };
    for (const auto& [reply, answer] : cases) {
        RecordingMessageBoxes boxes;
        boxes.replies.push_back(reply);
        EXPECT_EQ(client::AskYesNo("Nouvelle version: installer?", "Oui", "Non"), answer);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Nouvelle version: installer?");
        EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Question);
        EXPECT_EQ(boxes.shown[0].captions.yes, "Oui");
        EXPECT_EQ(boxes.shown[0].captions.no, "Non");
    }
}

// The program's own dialog, as the buyer answers it: its buttons carry the texts given, Yes is the
// default and Escape the no; closed through its title bar it answers neither.
TEST(AskYesNoTest, TheDialogShowsTheGivenTextsAndAnswersAsTheButtonsSay)
{
    struct Case {
        const char* name;
        std::function<void(QMessageBox&)> answer;
        int expected;
    };
    const auto key = [](int Key) {
        return [Key](QMessageBox& box) {
            QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier);
            QCoreApplication::sendEvent(&box, &press);
        };
    };
    const Case cases[] = {
        {"Oui clicked", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, 6},
        {"Non clicked", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, 7},
        {"Enter", key(Qt::Key_Return), 6},
        {"Escape", key(Qt::Key_Escape), 7},
        {"closed", [](QMessageBox& box) { box.close(); }, 2},
    };
    for (const Case& c : cases) {
        QStringList captions;
        QTimer buyer;
        QObject::connect(&buyer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible()) return;
            buyer.stop();
            for (QAbstractButton* button : box->buttons()) captions << button->text();
            c.answer(*box);
        });
        buyer.start(5);
        EXPECT_EQ(client::AskYesNo("Installer la nouvelle version\xe9?", "Oui", "Non"), c.expected) << c.name;
        captions.sort();
        EXPECT_EQ(captions, (QStringList{"Non", "Oui"})) << c.name;
    }
}

} // namespace
} // namespace clienttest
