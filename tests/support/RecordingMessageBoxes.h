/*
 * Code under test that asks platform for the current message boxes reaches this object, so no
 * window opens and nothing waits for a user. Show and Ask both append to shown and then take their
 * answer from Reply. A test fills replies before the code runs and reads shown or Texts()
 * afterwards.
 */
#pragma once
// A stand-in for the program's message boxes: installs itself while it lives, records every box
// and answers from a queue of replies (then with the box's first button).

#include "platform/MessageBox.h"

#include <deque>
#include <string>
#include <vector>

class RecordingMessageBoxes : public platform::MessageBoxes {
public:
    struct Shown {
        std::string text;
        std::string caption;
        platform::MessageButtons buttons;
        platform::MessageIcon icon;
        // A question's button captions (Ask only).
        platform::QuestionButtons captions = {};
    };

    // The former boxes are read before this object replaces them. Nested recorders must end in
    // reverse order, or the wrong one is put back.
    RecordingMessageBoxes() : previous_(&platform::CurrentMessageBoxes()) { platform::SetMessageBoxes(this); }
    ~RecordingMessageBoxes() override { platform::SetMessageBoxes(previous_); }
    RecordingMessageBoxes(const RecordingMessageBoxes&) = delete;
    RecordingMessageBoxes& operator=(const RecordingMessageBoxes&) = delete;

    platform::MessageReply Show(const std::string& text, const std::string& caption, platform::MessageButtons buttons,
                                platform::MessageIcon icon) override
    {
        shown.push_back({text, caption, buttons, icon});
        return Reply(buttons);
    }
    platform::MessageReply Ask(const std::string& text, const std::string& caption,
                               const platform::QuestionButtons& captions, platform::MessageIcon icon) override
    {
        shown.push_back({text, caption, platform::MessageButtons::YesNo, icon, captions});
        // A question counts as a yes/no box, so its queued reply or default is a yes/no one
        // whatever its captions say.
        return Reply(platform::MessageButtons::YesNo);
    }

    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const Shown& box : shown) texts.push_back(box.text);
        return texts;
    }

    std::vector<Shown> shown;
    // Used up from the front: with one reply queued and two boxes shown, the second gets its
    // default.
    std::deque<platform::MessageReply> replies;

private:
    platform::MessageReply Reply(platform::MessageButtons buttons)
    {
        // A queued reply is returned as it is, without a check that the box has such a button.
        if (replies.empty()) return platform::DefaultReply(buttons);
        const platform::MessageReply reply = replies.front();
        replies.pop_front();
        return reply;
    }

    // Not owned; it must outlive this object.
    platform::MessageBoxes* previous_;
};
