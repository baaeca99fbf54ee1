/*
 * Holds the scripted replies by trigger. FromText adds each line's message to its trigger's list
 * in file order, while Set replaces the whole list. RepliesTo fills "$sender" into copies, so the
 * stored texts serve the next sender too.
 */
#include "tools/auction_house/PeerScript.h"

#include "tools/auction_house/HouseFile.h"

#include <sstream>
#include <stdexcept>

namespace auction_house {

PeerScript PeerScript::FromFile(const std::string& path) { return FromText(ReadWholeFile(path)); }

PeerScript PeerScript::FromText(const std::string& text)
{
    PeerScript script;
    std::istringstream lines(text);
    std::string line;
    // Blank and comment lines are counted too, so the number in an error matches the file.
    for (int number = 1; std::getline(lines, line); ++number) {
        // Lines ending in CR LF keep the CR after getline; it would otherwise end up in the
        // message.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        std::istringstream words(line);
        std::string on, trigger, send;
        words >> on >> trigger >> send;
        std::string message;
        // Takes the rest of the line, inner spaces included.
        std::getline(words >> std::ws, message);
        if (on != "on" || send != "send" || trigger.empty() || message.empty())
            throw std::runtime_error("script line " + std::to_string(number) + ": on <trigger> send <message text>");
        script.replies_[trigger].push_back(message);
    }
    return script;
}

void PeerScript::Set(const std::string& trigger, std::vector<std::string> replies)
{
    replies_[trigger] = std::move(replies);
}

std::vector<std::string> PeerScript::RepliesTo(const std::string& trigger, const std::string& sender) const
{
    const auto found = replies_.find(trigger);
    if (found == replies_.end()) return {};
    std::vector<std::string> replies = found->second;
    const std::string placeholder = "$sender";
    // The search resumes behind the inserted sender, so a sender that contains "$sender" is not
    // expanded again without end.
    for (std::string& reply : replies)
        for (auto at = reply.find(placeholder); at != std::string::npos;
             at = reply.find(placeholder, at + sender.size()))
            reply.replace(at, placeholder.size(), sender);
    return replies;
}

} // namespace auction_house
