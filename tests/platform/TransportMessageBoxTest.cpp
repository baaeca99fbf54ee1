/*
 * Checks message boxes without a screen: a recording double catches what is shown while it lives,
 * and the program's own handler answers when no double is there. ShowMessage is the one entry for
 * both, so the lifetime of the double decides where a box goes.
 */
#include "platform/MessageBox.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

using platform::MessageButtons;
using platform::MessageIcon;
using platform::MessageReply;

TEST(TransportMessageBoxTest, TheDoubleRecordsEveryBoxAndAnswersFromItsQueue)
{
    RecordingMessageBoxes boxes;
    // One reply for three boxes: the first takes No, and the others find the queue empty and get
    // their first button, Yes and then Ok.
    boxes.replies = {MessageReply::No};
    EXPECT_EQ(
        platform::ShowMessage("Nouvelle version\xe9", "RemoteBuyer", MessageButtons::YesNo, MessageIcon::Question),
        MessageReply::No);
    EXPECT_EQ(platform::ShowMessage("second", {}, MessageButtons::YesNoCancel), MessageReply::Yes);
    EXPECT_EQ(platform::ShowMessage("third"), MessageReply::Ok);

    // The byte 0xe9 is not valid UTF-8 alone, so the text must be recorded without conversion.
    EXPECT_EQ(boxes.Texts(), (std::vector<std::string>{"Nouvelle version\xe9", "second", "third"}));
    ASSERT_EQ(boxes.shown.size(), 3u);
    EXPECT_EQ(boxes.shown[0].caption, "RemoteBuyer");
    EXPECT_EQ(boxes.shown[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(boxes.shown[0].icon, MessageIcon::Question);
    EXPECT_EQ(boxes.shown[2].buttons, MessageButtons::Ok);
    EXPECT_EQ(boxes.shown[2].icon, MessageIcon::None);
}

TEST(TransportMessageBoxTest, AnInnerDoubleGivesWayToTheOuterOneWhenItEnds)
{
    RecordingMessageBoxes outer;
    {
        // The newest double takes the boxes; its end must put the outer one back, not the
        // program's own handler.
        RecordingMessageBoxes inner;
        platform::ShowMessage("inner");
        EXPECT_EQ(inner.Texts(), std::vector<std::string>{"inner"});
    }
    platform::ShowMessage("outer");
    EXPECT_EQ(outer.Texts(), std::vector<std::string>{"outer"});
}

// The test program runs without widgets: the program's own boxes give the first button.
TEST(TransportMessageBoxTest, WithoutWidgetsABoxGivesItsFirstButton)
{
    // No double lives in this test, so ShowMessage reaches the program's own handler.
    const std::pair<MessageButtons, MessageReply> cases[] = {{MessageButtons::Ok, MessageReply::Ok},
                                                             {MessageButtons::OkCancel, MessageReply::Ok},
                                                             {MessageButtons::YesNo, MessageReply::Yes},
                                                             {MessageButtons::YesNoCancel, MessageReply::Yes}};
    for (const auto& [buttons, reply] : cases) {
        EXPECT_EQ(platform::DefaultReply(buttons), reply);
        EXPECT_EQ(platform::ShowMessage("no screen", "test", buttons), reply);
    }
}
