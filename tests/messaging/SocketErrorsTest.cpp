/*
 * Checks the texts given for socket error codes with a table of expected results, a sweep over a
 * range of codes and a recorded display. A code without a text yields an empty string, and for
 * such a code no box appears.
 */
#include "messaging/ZMTSocketErrors.h"
#include "tests/support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>

using zmt::SocketErrorMessage;

TEST(SocketErrorsTest, KnownCodesHaveTheirTextOthersNone)
{
    const std::pair<int, std::string> cases[] = {
        {10061, " Connection refused."},
        {10004, " Interrupted system call."},
        {10035, " Operation would block."},
        {10053, " Software caused connection abort."},
        {10055, " No buffer space available."},
        {10074, " Winsock not loaded yet."},
        {11004, " Valid name, no data record {check DNS setup)."},
        {10054, ""},
        {10075, ""},
        {11000, ""},
        {11005, ""},
        {0, ""},
        {-10061, ""},
    };
    for (const auto& [code, text] : cases) EXPECT_EQ(SocketErrorMessage(code), text) << code;
}

TEST(SocketErrorsTest, EveryTextBeginsWithABlankAndEndsWithAFullStop)
{
    // Counts the codes that have a text, so that one added or lost within the range fails the test
    // even when each text is well formed.
    int withText = 0;
    for (int code = 10000; code <= 11010; ++code) {
        const std::string text = SocketErrorMessage(code);
        if (text.empty()) continue;
        ++withText;
        EXPECT_EQ(text.front(), ' ') << code;
        EXPECT_EQ(text.back(), '.') << code;
    }
    EXPECT_EQ(withText, 49);
}

TEST(SocketErrorsTest, AKnownCodeIsShownInAnOkBoxAnUnknownOneNotAtAll)
{
    RecordingMessageBoxes boxes;
    zmt::ShowSocketError(10054);
    zmt::ShowSocketError(10061);
    // Stops the test when the record differs, since shown[0] below needs an entry.
    ASSERT_EQ(boxes.Texts(), std::vector<std::string>{" Connection refused."});
    EXPECT_EQ(boxes.shown[0].buttons, platform::MessageButtons::Ok);
}
