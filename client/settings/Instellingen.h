#pragma once
// The settings' access to the registry: a key path, opened (and created) at construction, whose
// values are read and written as tagged values.

#include "client/settings/RegValue.h"

#include <string>

namespace platform {
class RegistryStore;
}

namespace client {

// The store holds the current user's keys as they are; another predefined root is kept in the
// same store as the first segment of its keys.
class TInstellingen {
public:
    // Opens the path; whether that succeeded shows only in what the reads and writes find.
    TInstellingen(platform::RegistryStore& Store, const std::string& Path);

    // Opens the key path, creating missing keys; true when every key opened. A segment counts only
    // when a "\" ends it; a first segment that names a predefined root (letter case included)
    // selects that root, any other begins under the current user.
    bool OpenPath(const std::string& Path);
    // Null when the value does not exist; a text or an integer as stored.
    TRegValue ReadValue(const std::string& Name);
    // Integers and Booleans (0 or 1) as 32-bit numbers, texts as text; any other kind throws.
    void WriteValue(const std::string& Name, const TRegValue& Value);

private:
    platform::RegistryStore& store_;
    // The open key as the store names it; empty for the current user's root.
    std::string key_;
};

} // namespace client
