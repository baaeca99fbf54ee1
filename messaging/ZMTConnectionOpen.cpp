#include "ZMT_Messagemanager.h"
#include "ZMTTransport.h"

namespace zmt {

// Sets up and opens the connection's transport by its type; until then only the bare component exists.
bool TZMTMessageManager::OpenConnection(int32_t ConnectionId)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) return false;
    if (!connection->Transport()) connection->SetTransport(std::make_unique<TZMTTransport>());
    return true;
}

// Closes the transport by its type and forgets the connection's peers.
bool TZMTMessageManager::CloseConnection(int32_t ConnectionId)
{
    TZMTConnectionInfo* connection = Connections().ConnectionById(ConnectionId);
    if (!connection) return false;
    connection->RemoteHosts.Clear();
    connection->ClientConnections.Clear();
    connection->TcpClients.Clear();
    return true;
}

} // namespace zmt
