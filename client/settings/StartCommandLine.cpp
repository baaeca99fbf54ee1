#include "client/settings/StartCommandLine.h"

#include "client/settings/HandedPassword.h"
#include "client/settings/RegInstUnit.h"
#include "messaging/ZMTUtil.h"
#include "platform/CommandLine.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace client {
namespace {

// One upper-cased parameter split at its first "="; no value when it has no "=".
struct KeyAndValue {
    std::string Key;
    std::optional<std::string> Value;
};

KeyAndValue Split(const std::string& parameter)
{
    std::string upper = zmt::UpperCase(parameter);
    const auto equals = upper.find('=');
    if (equals == std::string::npos) return {std::move(upper), std::nullopt};
    return {upper.substr(0, equals), upper.substr(equals + 1)};
}

// The setting each key with "=" fills.
struct ValueKey {
    const char* Key;
    std::optional<std::string> StartParameters::*Field;
};

constexpr ValueKey kValueKeys[] = {
    {"DORXIP", &StartParameters::ServerAddress}, {"CLUSTERID", &StartParameters::BuyerNetworkId},
    {"PASSWORD", &StartParameters::Password},    {"ASTAIP", &StartParameters::DataServerAddress},
    {"SLAVE", &StartParameters::SlaveClusterId},
};

std::string& TakenPassword()
{
    static std::string password;
    return password;
}

bool IsPasswordParameter(const char* parameter)
{
    const KeyAndValue split = Split(parameter);
    return split.Value && split.Key == "PASSWORD";
}

} // namespace

StartParameters ReadStartParameters(const std::vector<std::string>& parameters)
{
    StartParameters given;
    for (const std::string& parameter : parameters) {
        KeyAndValue split = Split(parameter);
        if (!split.Value) {
            given.DebugMode = given.DebugMode || split.Key == "DEBUG";
            continue;
        }
        for (const ValueKey& key : kValueKeys)
            if (split.Key == key.Key) given.*key.Field = std::move(split.Value);
    }
    return given;
}

void ApplyStartParameters(const StartParameters& given, TRegInst& settings)
{
    if (given.ServerAddress) {
        settings.PrivateAddress = *given.ServerAddress;
        settings.PublicAddress = *given.ServerAddress;
    }
    if (given.BuyerNetworkId) settings.BuyerNetworkId = *given.BuyerNetworkId;
    if (given.Password) settings.Password = *given.Password;
    if (given.DataServerAddress) settings.DataServerAddress = *given.DataServerAddress;
    settings.SlaveMode = given.SlaveClusterId.has_value();
    if (given.SlaveClusterId) {
        settings.SlaveClusterId = *given.SlaveClusterId;
        settings.SlaveClockNumber = 1;
    }
}

bool SlaveSettingsAsked() { return zmt::ParamIndexOf("SLAVE") > 0; }

StartParameters TakeCommandLine(int argc, char** argv)
{
    std::vector<std::string> parameters(argv + std::min(argc, 1), argv + argc);
    StartParameters given = ReadStartParameters(parameters);
    if (std::optional<std::string> handed = TakeHandedPassword()) given.Password = std::move(handed);
    TakenPassword() = given.Password.value_or("");
    for (int i = 1; i < argc; ++i) {
        if (!IsPasswordParameter(argv[i])) continue;
        char* value = std::strchr(argv[i], '=') + 1;
        std::memset(value, 0, std::strlen(value));
        // The copy held the password too: wipe it before it is replaced.
        std::string& copy = parameters[static_cast<std::size_t>(i - 1)];
        std::fill(copy.begin(), copy.end(), '\0');
        copy = argv[i];
    }
    if (argc > 0) parameters.insert(parameters.begin(), argv[0]);
    platform::SetCommandLine(std::move(parameters));
    return given;
}

const std::string& StartPassword() { return TakenPassword(); }

} // namespace client
