#pragma once
// The client's settings: read from the current user's registry once, at start-up, and written
// back only by Save. Besides the stored settings the object carries run-time values that the
// program's parts share; those never reach the registry.

#include "platform/LocalAddress.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {
class RegistryStore;
}

namespace client {

class TRegInst {
public:
    // Server addresses used as defaults; a stored old public address is replaced on reading.
    static constexpr const char* DefaultPrivateAddress = "10.10.0.1";
    static constexpr const char* DefaultPublicAddress = "198.51.100.20";
    static constexpr const char* OldPublicAddress = "198.51.100.10";
    // Organisation-local groups, so that the hall's datagrams stay inside the auction house.
    static constexpr const char* DefaultHallClock1Group = "239.192.22.1";
    static constexpr const char* DefaultHallClock2Group = "239.192.22.2";
    // The hall PC's first serial port, where the keypad receiver is cabled.
    static constexpr const char* DefaultKeypadPort = "/dev/ttyS0";

    // Reads every stored setting from the store, which must outlive the object; a value that is
    // missing or unreadable takes its default, which is written back.
    explicit TRegInst(platform::RegistryStore& Store,
                      const std::function<std::string()>& OwnAddressOf = platform::LocalIPv4Address);

    // Writes the stored settings; a failed write throws.
    void Save();

    bool LanBuyer = false;
    std::string DorxNetworkId;
    // 1 French, 2 English, 3 German, 4 Spanish.
    int32_t Language = 1;
    bool SlaveMode = false;
    bool AutoLogin = false;
    // The start-up dialog's countdown, in parts of 100 ms.
    int32_t AutoLoginParts = 15;
    std::string PrivateAddress;
    std::string PublicAddress;
    std::string BuyerNetworkId;
    // The current login's password: kept in memory only.
    std::string Password;
    std::string LoginBuyerNetworkId;
    std::string OwnAddress;
    std::string DataServerAddress;
    std::string UseModem;
    std::string UseDialUpConnection;
    std::string UseModemEntry;
    std::string SlaveClusterId;
    int32_t SlaveClockNumber = 0;
    // The multicast groups of the hall's display clocks 1 and 2, and the address of the hall
    // network's interface (empty: the system's choice): the installation's, else defaults.
    std::string HallClock1Group;
    std::string HallClock2Group;
    std::string HallInterface;
    // The serial device of the hall's keypad receiver (slave mode); empty: none, its commands
    // only queue up. The installation's "KEYPAD_PORT", else the default.
    std::string KeypadPort;
    // Hex of the Ed25519 public key that a new program file must be signed for: the
    // installation's "UPDATE_PUBLIC_KEY", else the build's key. Only an installation stores it.
    std::string UpdatePublicKey;

private:
    platform::RegistryStore& store_;
};

// The program's one settings object: nullptr until CreateRegInst and after FreeRegInst.
extern TRegInst* RegInst;
// Creates RegInst on the user's store, unless it exists; the first thing the program does.
void CreateRegInst();
// Frees RegInst and the user's store; the last thing the program does.
void FreeRegInst();

} // namespace client
