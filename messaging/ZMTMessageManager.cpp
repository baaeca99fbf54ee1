#include "messaging/ZMT_Messagemanager.h"

#include "messaging/ZMTUtil.h"
#include "platform/RegistryStore.h"

#include <exception>

namespace zmt {

namespace {

const char* const kRegistryKey = "SOFTWARE\\ZMT\\MessageManager";
const char* const kSerialValue = "GlobalSerialnumber";

// Whether the own node's application type activates the connection; throws when the own node
// or its type is missing.
bool OwnTypeActivates(TZMTMessageManager& manager, const std::string& ConnectionName)
{
    const TZMTNetworkInfo* node = manager.NetworkInfo().NetworkInfoById(manager.MasterNetworkId);
    if (!node) throw EZMTException("Own network id \"" + manager.MasterNetworkId + "\" is not registered");
    const TZMTapptypeInfo* type = manager.ApplicationTypes().AppTypeByName(node->Applicationtype);
    if (!type) throw EZMTException("Application type \"" + node->Applicationtype + "\" is not defined");
    return type->ActivateTheseConnections.ActiveConnectionByName(ConnectionName) != nullptr;
}

} // namespace

// A null registry makes the manager open and own the user store; a given one is only pointed to,
// so it must outlive its use here. A failure is reported and not rethrown, so the object exists
// even when some collections were never made.
TZMTMessageManager::TZMTMessageManager(platform::RegistryStore* registry) : registry_(registry)
{
    try {
        messageGroups_ = std::make_unique<TZMTMessageGroupCollection>(this);
        locations_ = std::make_unique<TZMTLocationCollection>();
        connections_ = std::make_unique<TZMTConnectionCollection>(this);
        gatewaySettings_ = std::make_unique<TZMTGatewaySettings>();
        applicationTypes_ = std::make_unique<TZMTAppTypeInfoCollection>();
        networkInfo_ = std::make_unique<TZMTNetworkInfoCollection>(this);
        if (!registry_) {
            ownRegistry_ = platform::RegistryStore::UserStore();
            registry_ = ownRegistry_.get();
        }
        // Comes last because it reads through the store chosen just above.
        readRegistry();
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.Create");
    }
}

// Also runs for a manager whose constructor stopped half way, hence the null test on the
// connections.
TZMTMessageManager::~TZMTMessageManager()
{
    try {
        // The connections go first and while still reachable: leaving tells joined peers through
        // the manager, which must be whole then.
        if (connections_) {
            StopScanning();
            connections_->Clear();
        }
        connections_.reset();
        messageGroups_.reset();
        locations_.reset();
        gatewaySettings_.reset();
        applicationTypes_.reset();
        networkInfo_.reset();
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.Destroy");
    }
}

void TZMTMessageManager::StartScanning()
{
    try {
        // By index: opening a TCP client lets events run, which may add connections.
        for (int i = 0; i < Connections().Count(); ++i) {
            const TZMTConnectionInfo* connection = Connections().GetItem(i);
            const bool tcp = connection->ConnectionType == TZMTConnectiontype::ctTCPServer ||
                             connection->ConnectionType == TZMTConnectiontype::ctTCPClient;
            // Only TCP connections ask the own type, so a multicast one opens even when the own
            // node is not registered. For a TCP one a missing node or type throws, which ends this
            // scan at that connection.
            if (!tcp || OwnTypeActivates(*this, connection->Name)) OpenConnection(connection->ConnectionID());
        }
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.StartScanning");
    }
}

void TZMTMessageManager::StopScanning()
{
    try {
        // Runs from the end, so an entry that left the collection while closing would not shift
        // those still to be visited.
        for (int i = Connections().Count() - 1; i >= 0; --i)
            if (const TZMTConnectionInfo* connection = Connections().GetItem(i))
                CloseConnection(connection->ConnectionID());
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.StopScanning");
    }
}

TZMTMessageGroupInfo* TZMTMessageManager::MessageGroupByName(const std::string& Name)
{
    return LookUpOr<TZMTMessageGroupInfo*>(
        nullptr, [&] { return MessageGroups().GroupByName(Name); },
        [this](const std::exception& e) { ReportError(e.what(), "TZMTMessageManager.MessageGroupByName"); });
}

// The throw for a null value is caught in here, so the caller sees no exception and the present
// collection stays.
void TZMTMessageManager::SetmessageGroups(std::unique_ptr<TZMTMessageGroupCollection> Value)
{
    try {
        // Every caller reaches the tree through MessageGroups(), so there must always be one.
        if (!Value) throw EZMTException("A message group collection is required");
        // Destroys the former collection, so pointers into it must not be used after this.
        messageGroups_ = std::move(Value);
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.SetmessageGroups");
    }
}

void TZMTMessageManager::SetMessageDelimiter(const std::string& Value)
{
    try {
        messageDelimiter_ = Value;
        // Each group's message list holds its own delimiter, which must change together with the
        // manager's.
        for (const auto& group : MessageGroups()) group->Messages.MessageDelimiter = Value;
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.SetMessageDelimiter");
    }
}

void TZMTMessageManager::SetNetworkInterface(const std::string& Address)
{
    if (Address == networkInterface_) return;
    // Stored before the scan: opening connections can let events run, and a nested call with the
    // same address then returns at once.
    networkInterface_ = Address;
    for (const auto& connection : Connections()) connection->NetworkInterface = Address;
    // An empty address still reaches the connections but opens nothing.
    if (!Address.empty()) StartScanning();
}

// True says only that the key could be opened, even when it holds no serial.
bool TZMTMessageManager::readRegistry()
{
    try {
        if (!Registry().OpenKey(kRegistryKey)) return false;
        // Going by the listed names leaves globalSerialnumber_ unchanged when the value is absent.
        for (const std::string& name : Registry().ValueNames(kRegistryKey))
            if (name == kSerialValue) globalSerialnumber_ = Registry().ReadInteger(kRegistryKey, name);
        return true;
    } catch (const std::exception& e) {
        ReportError(e.what(), "TZMTMessageManager.readRegistry");
        return false;
    }
}

void TZMTMessageManager::DoNewUdpunicastConnection(int32_t AConnectionID, const std::string& Hostnetworkid,
                                                   const std::string& ClientNetworkid)
{
    if (OnNewUdpunicastConnection) OnNewUdpunicastConnection(AConnectionID, Hostnetworkid, ClientNetworkid);
}

void TZMTMessageManager::DoConnectionProblem(int32_t Connectionid, const std::string& ProblemNetworkid, bool& TryAgain)
{
    if (OnConnectionProblem) OnConnectionProblem(Connectionid, ProblemNetworkid, TryAgain);
}

void TZMTMessageManager::DoConnectionError(int32_t ConnectionId)
{
    if (OnConnectionError) OnConnectionError(ConnectionId);
}

void TZMTMessageManager::ReportError(const std::string& Message, const std::string& Procedure)
{
    // The module name is fixed although other classes report through here too, so Procedure is
    // what identifies the source.
    ErrorLog("ERROR : " + Message + " Module : ZMTMessageManager!  //  Procedure : " + Procedure);
}

void TZMTMessageManager::ErrorLog(const std::string& Text)
{
    if (OnErrorlog) OnErrorlog(TZMTDataDirection::ddIntern, "", 0, Text);
}

// Goes to the processed-data handler, not the error one, with "INTERN" in the place of an address.
void TZMTMessageManager::InternLog(const std::string& Text)
{
    if (OnProcesseddataLog) OnProcesseddataLog(TZMTDataDirection::ddIntern, "INTERN", 0, Text);
}

} // namespace zmt
