#pragma once
// The program's command line: "debug" alone, and "dorxip", "clusterid", "password", "astaip" and
// "slave" each followed by "=" and a value. Every parameter is upper-cased as a whole, value
// included, before it is matched; a later parameter overrides an earlier one.

#include <optional>
#include <string>
#include <vector>

namespace client {

class TRegInst;

// What the command line asks for; a key that was not given stays empty.
struct StartParameters {
    // For the clock data module; nothing reads it.
    bool DebugMode = false;
    // "dorxip": both server addresses.
    std::optional<std::string> ServerAddress;
    // "clusterid": the buyer's network id.
    std::optional<std::string> BuyerNetworkId;
    std::optional<std::string> Password;
    // "astaip": kept, read by nothing.
    std::optional<std::string> DataServerAddress;
    // "slave": slave mode following this clock.
    std::optional<std::string> SlaveClusterId;

    bool operator==(const StartParameters&) const = default;
};

// Reads the parameters that follow the program path.
StartParameters ReadStartParameters(const std::vector<std::string>& parameters);

// Sets on the settings what the command line gave, as the main window's creation does: slave mode
// is on exactly when a "slave" parameter was given (following clock 1; the clock data module's
// looser test is undone), the other keys set their fields, and fields of keys not given are kept.
void ApplyStartParameters(const StartParameters& given, TRegInst& settings);

// The clock data module's own, looser test: some parameter contains "slave" in any case.
bool SlaveSettingsAsked();

// The first thing main() does: reads the command line, then blanks the value of every password
// parameter in argv itself, so that the process's visible command line (ps, /proc) no longer
// shows it, and hands the blanked line to the rest of the program (platform::ParamStr). A
// password handed on by the run before (client/HandedPassword.h) takes the place of the line's.
// The password lives on only in the result and in StartPassword.
StartParameters TakeCommandLine(int argc, char** argv);

// The password TakeCommandLine took, for the restart after an update to hand on; empty when none.
const std::string& StartPassword();

} // namespace client
