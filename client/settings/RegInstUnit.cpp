#include "client/settings/RegInstUnit.h"

#include "client/settings/Instellingen.h"

#include "client/AppVersionConfig.h"

#include <exception>
#include <stdexcept>

namespace client {

namespace {

const char* const kSettingsPath = "HKEY_CURRENT_USER\\Software\\Varnek\\PZK\\RemoteBuyer\\";
const char* const kLanBuyer = "LAN_BUYER";
const char* const kDorxNetworkId = "DORX_NETWORKID";
const char* const kLanguage = "LANGUAGE";
const char* const kPrivateAddress = "DORX_PRIVATE_ADRES";
const char* const kPublicAddress = "DORX_PUBLIC_ADRES";
const char* const kUseDialUpConnection = "USE_DIALUPCONNECTION";
const char* const kUseModemEntry = "USE_MODEMENTRY";
const char* const kBuyerNetworkId = "BuyerNetworkid";
const char* const kUseModem = "USE_MODEM";
const char* const kUpdatePublicKey = "UPDATE_PUBLIC_KEY";
const char* const kHallClock1Group = "HALL_CLOCK1_GROUP";
const char* const kHallClock2Group = "HALL_CLOCK2_GROUP";
const char* const kHallInterface = "HALL_INTERFACE";
const char* const kKeypadPort = "KEYPAD_PORT";

void StoreDefault(TInstellingen& Reg, const std::string& Name, const TRegValue& Value)
{
    // At start-up nothing can show the failure yet: the default stays in memory only.
    try {
        Reg.WriteValue(Name, Value);
    } catch (const std::exception&) {
    }
}

// One setting under its own guard: whatever goes wrong reading or converting it yields the
// default, which is stored again; the other settings are not affected.
template <typename T>
T ReadSetting(TInstellingen& Reg, const std::string& Name, T (*Convert)(const TRegValue&), const T& Default,
              const TRegValue& StoredDefault)
{
    try {
        return Convert(Reg.ReadValue(Name));
    } catch (const std::exception&) {
        StoreDefault(Reg, Name, StoredDefault);
        return Default;
    }
}

std::string ReadText(TInstellingen& Reg, const std::string& Name, const std::string& Default)
{
    return ReadSetting<std::string>(Reg, Name, ToText, Default, Default);
}

// Readers index tables with the language, so a number outside 1..4 counts as unreadable.
int32_t ToLanguage(const TRegValue& Value)
{
    const int32_t language = ToInteger(Value);
    if (language < 1 || language > 4) throw std::out_of_range("No language " + std::to_string(language));
    return language;
}

std::string ReadAddress(TInstellingen& Reg, const std::string& Name, const std::string& Default)
{
    std::string address = ReadText(Reg, Name, Default);
    if (address != TRegInst::OldPublicAddress) return address;
    StoreDefault(Reg, Name, std::string(TRegInst::DefaultPublicAddress));
    return TRegInst::DefaultPublicAddress;
}

// The build's default is not written back: a later build's key then holds where the installation
// stored none of its own.
std::string ReadInstallationText(TInstellingen& Reg, const std::string& Name, const std::string& Default)
{
    try {
        return ToText(Reg.ReadValue(Name));
    } catch (const std::exception&) {
        return Default;
    }
}

} // namespace

TRegInst::TRegInst(platform::RegistryStore& Store, const std::function<std::string()>& OwnAddressOf) : store_(Store)
{
    TInstellingen reg(store_, kSettingsPath);
    LanBuyer = ReadSetting<bool>(reg, kLanBuyer, ToBoolean, false, std::string("0"));
    DorxNetworkId = ReadText(reg, kDorxNetworkId, "2201VE01");
    Language = ReadSetting<int32_t>(reg, kLanguage, ToLanguage, 1, 1);
    PrivateAddress = ReadAddress(reg, kPrivateAddress, DefaultPrivateAddress);
    PublicAddress = ReadAddress(reg, kPublicAddress, DefaultPublicAddress);
    UseDialUpConnection = ReadText(reg, kUseDialUpConnection, "0");
    UseModemEntry = ReadText(reg, kUseModemEntry, "0");
    OwnAddress = OwnAddressOf();
    BuyerNetworkId = ReadText(reg, kBuyerNetworkId, "PZK-");
    UpdatePublicKey = ReadInstallationText(reg, kUpdatePublicKey, kDefaultUpdatePublicKey);
    HallClock1Group = ReadInstallationText(reg, kHallClock1Group, DefaultHallClock1Group);
    HallClock2Group = ReadInstallationText(reg, kHallClock2Group, DefaultHallClock2Group);
    HallInterface = ReadInstallationText(reg, kHallInterface, "");
    KeypadPort = ReadInstallationText(reg, kKeypadPort, DefaultKeypadPort);
}

void TRegInst::Save()
{
    TInstellingen reg(store_, kSettingsPath);
    reg.WriteValue(kLanBuyer, LanBuyer);
    reg.WriteValue(kDorxNetworkId, DorxNetworkId);
    reg.WriteValue(kLanguage, Language);
    reg.WriteValue(kPrivateAddress, PrivateAddress);
    reg.WriteValue(kPublicAddress, PublicAddress);
    reg.WriteValue(kUseModem, UseModem);
    reg.WriteValue(kBuyerNetworkId, BuyerNetworkId);
    reg.WriteValue(kUseDialUpConnection, UseDialUpConnection);
    reg.WriteValue(kUseModemEntry, UseModemEntry);
}

} // namespace client
