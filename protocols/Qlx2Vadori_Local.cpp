/*
 * Leaves the stored settings to a separate call, so construction alone does not apply them.
 */
#include "protocols/Qlx2Vadori_Local.h"

namespace protocols {

TQlx2Vadori_Local::TQlx2Vadori_Local(platform::RegistryStore* registry) : TQlx2Vadori_LocalMessages(registry)
{
    SetMessageDelimiter("");
}

void TQlx2Vadori_Local::ApplyStoredProperties() { ApplyStoredSettings(0); }

} // namespace protocols
