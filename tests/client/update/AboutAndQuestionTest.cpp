#include "client/update/About.h"
#include "client/widgets/AskYesNo.h"

#include "tests/support/RecordingMessageBoxes.h"

#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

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
        EXPECT_EQ(client::AskYesNo("Nouvelle version: installer?"), answer);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0].text, "Nouvelle version: installer?");
        EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::YesNo);
        EXPECT_EQ(boxes.shown[0].icon, platform::MessageIcon::Question);
    }
}

} // namespace
} // namespace clienttest
