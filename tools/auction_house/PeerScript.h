#pragma once
// The replies a test peer plays: after a message with a trigger arrives, the message texts
// listed for that trigger go back to its sender, in the order of the script.
//
// Script lines:   on <trigger> send <message text>
// for example     on LI send LA;1;mask;8002;group;2001;2001;1.2.3.4;10.0.0.1;http://x/new.exe;web;pw;;
// In a message text "$sender" stands for the network id of the node that sent the trigger.
// Empty lines and lines that begin with "#" are passed over.

#include <map>
#include <string>
#include <vector>

namespace auction_house {

class PeerScript {
public:
    // Throws std::runtime_error naming the first line it cannot read.
    static PeerScript FromFile(const std::string& path);
    static PeerScript FromText(const std::string& text);

    // Replaces the replies to a trigger.
    void Set(const std::string& trigger, std::vector<std::string> replies);

    // The replies to a trigger with the sender filled in; none when the script has none.
    std::vector<std::string> RepliesTo(const std::string& trigger, const std::string& sender) const;

private:
    std::map<std::string, std::vector<std::string>> replies_;
};

} // namespace auction_house
