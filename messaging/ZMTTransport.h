#pragma once
// The transport component behind a connection (socket or serial line), created on its first open.

#include <string>

namespace zmt {

class TZMTTransport {
public:
    virtual ~TZMTTransport() = default;
    // Multicast only: "+" followed by a group address joins it, "-" followed by it leaves it.
    virtual void SetMulticastGroup(const std::string& GroupCommand) { (void)GroupCommand; }
};

} // namespace zmt
