#pragma once
// The auction hall's protocol component: one multicast connection and the nine hall messages
// with which a slave clock drives the hall's display clocks; per message a typed event, a receive
// method and a send method, generated from protocols/catalogue/Qlx2Vadori_Local.tbl.

#include "protocols/Qlx2Vadori_LocalMessages.h"

namespace protocols {

class TQlx2Vadori_Local : public TQlx2Vadori_LocalMessages {
public:
    // Neither configuration nor message set until Loaded (see CreateLoaded); no delimiter yet:
    // the stored properties give it.
    explicit TQlx2Vadori_Local(platform::RegistryStore* registry = nullptr);

    // What the clock data module stores for its instance: the common settings, version 0.
    void ApplyStoredProperties();
};

} // namespace protocols
