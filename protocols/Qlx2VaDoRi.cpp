/*
 * Sets the delimiter at construction; the stored settings wait for the separate
 * ApplyStoredProperties call.
 */
#include "protocols/Qlx2VaDoRi.h"

namespace protocols {

TQLX2VaDoRi::TQLX2VaDoRi(platform::RegistryStore* registry) : TQLX2VaDoRiMessages(registry)
{
    SetMessageDelimiter(";");
}

void TQLX2VaDoRi::ApplyStoredProperties() { ApplyStoredSettings(2001); }

} // namespace protocols
