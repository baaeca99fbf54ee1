#pragma once
// The clock system's protocol component: the configuration every program of the clock system
// shares, the catalogue of 71 messages in 26 groups, and per message a typed event, a receive
// method and a send method, generated from protocols/catalogue/Qlx2VaDoRi.tbl.

#include "protocols/Qlx2VaDoRiMessages.h"

namespace protocols {

class TQLX2VaDoRi : public TQLX2VaDoRiMessages {
public:
    // Neither configuration nor catalogue until Loaded (see CreateLoaded); the delimiter is ";".
    explicit TQLX2VaDoRi(platform::RegistryStore* registry = nullptr);

    // What the clock data module stores for its instance: the common settings, version 2001.
    void ApplyStoredProperties();
};

} // namespace protocols
