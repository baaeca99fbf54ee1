#pragma once
// A registry value as the settings hand it around: a tagged value that is empty (Null), an
// integer, a Boolean, a float or a text.

#include <cstdint>
#include <string>
#include <variant>

namespace client {

using TRegValue = std::variant<std::monostate, int32_t, bool, double, std::string>;

// A text converts by its number: plain decimal with an optional sign and nothing else. An integer
// is itself. Anything else (Null among them) throws.
int32_t ToInteger(const TRegValue& Value);
// On when its number is not 0; throws where ToInteger throws.
bool ToBoolean(const TRegValue& Value);
// A text is itself, an integer its decimal text; anything else throws.
std::string ToText(const TRegValue& Value);

} // namespace client
