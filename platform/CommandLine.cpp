/*
 * Keeps one process-wide argument list, which SetCommandLine replaces whole; until then it is
 * empty, so ParamCount gives 0 and ParamStr gives empty text.
 */
#include "platform/CommandLine.h"

namespace platform {
namespace {
std::vector<std::string>& Arguments()
{
    static std::vector<std::string> arguments;
    return arguments;
}
} // namespace

void SetCommandLine(std::vector<std::string> arguments) { Arguments() = std::move(arguments); }

int ParamCount() { return Arguments().empty() ? 0 : static_cast<int>(Arguments().size()) - 1; }

std::string ParamStr(int i)
{
    return i >= 0 && i < static_cast<int>(Arguments().size()) ? Arguments()[i] : std::string();
}

} // namespace platform
