#pragma once
// One line raised through a log event of the message manager, as tests record and compare it.

#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

struct LogLine {
    zmt::TZMTDataDirection direction;
    std::string source;
    int32_t port;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const LogLine& l)
{
    return out << "{" << static_cast<int>(l.direction) << " " << l.source << ":" << l.port << " '" << l.text << "'}";
}

// A log event that appends every line it is raised with to lines.
inline zmt::TZMTLogEvent RecordInto(std::vector<LogLine>& lines)
{
    return
        [&lines](zmt::TZMTDataDirection direction, const std::string& source, int32_t port, const std::string& text) {
            lines.push_back({direction, source, port, text});
        };
}
