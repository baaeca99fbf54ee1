/*
 * Converts texts by their length, not up to a terminator, so embedded zero characters survive.
 */
#include "platform/Latin1.h"

namespace platform {

std::string ToLatin1(const QString& text) { return ToBytes(text.toLatin1()); }

QString FromLatin1(const std::string& text)
{
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace platform
