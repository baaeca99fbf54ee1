#pragma once
// Where the processor's counter cannot be read: instructions counted by running a program under
// callgrind, which collects only where the program toggles collection.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace bench {

// The instructions Program collected when run under callgrind with Arguments; nullopt when
// valgrind or Program is missing or the run failed.
std::optional<uint64_t> CallgrindInstructions(const QString& Program, const QStringList& Arguments);

// Instructions per read of LA; nullopt when valgrind or parse_bench is missing or failed.
std::optional<double> CallgrindParseInstructions(int reads);

} // namespace bench
