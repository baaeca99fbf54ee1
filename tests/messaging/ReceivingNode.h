#pragma once
// A message manager set up as one node of a test: the own node "OWN1", a group that holds the
// definition "HELLO" with the parts A and B, and a record of everything its events report.

#include "messaging/ZMTTransport.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"
#include "tests/support/LogLine.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace linktest {

using namespace zmt;

using Logged = LogLine;

// One call of a connection's OnDataIn or of the definition's Ontrigger.
struct Delivered {
    int32_t connectionId;
    std::string sender;
    std::string client;
    std::string text; // OnDataIn: the message text; Ontrigger: the values of A and B, "|" between
    std::string address;
    int32_t port;
    bool operator==(const Delivered&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Delivered& d)
{
    return out << "{" << d.connectionId << " " << d.sender << "->" << d.client << " '" << d.text << "' " << d.address
               << ":" << d.port << "}";
}

class Node {
public:
    explicit Node(TZMTProtocolstructure layout = TZMTProtocolstructure::psOvuce)
            : manager(std::make_unique<TZMTMessageManager>(registry.get()))
    {
        TZMTMessageManager& m = *manager;
        m.LeaveWaitMs = 0;
        m.SetProtocolstructure(layout);
        m.MasterNetworkId = "OWN1";
        own = m.NetworkInfo().Add();
        own->Networkid = "OWN1";
        own->Applicationtype = "InternetBuyer";
        // Known, activating nothing: a scan the node's own protocol starts opens no TCP link.
        m.ApplicationTypes().Add()->Name = "InternetBuyer";
        group = m.MessageGroups().Add();
        group->SetName("General");
        hello = group->Messages.Add();
        hello->Setname("Hello");
        hello->Trigger = "HELLO";
        hello->messageparts.Add()->name = "A";
        hello->messageparts.Add()->name = "B";
        m.SetMessageDelimiter(";");
        hello->Ontrigger = [this](int32_t id, const std::string& sender, const std::string& client,
                                  TZMTMessagePartsCollection& parts, const std::string&, const std::string& address,
                                  int32_t port) {
            triggered.push_back(
                {id, sender, client, parts.GetItem(0)->Value + "|" + parts.GetItem(1)->Value, address, port});
        };
        m.OnRawdataLog = RecordInto(raw);
        m.OnProcesseddataLog = RecordInto(processed);
        m.OnErrorlog = RecordInto(errors);
    }
    // Closing the connections raises events, which record into this node: the manager goes first.
    ~Node() { manager.reset(); }
    // The events point at this node.
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    TZMTConnectionInfo& AddConnection(TZMTConnectiontype type, int32_t port, const std::string& name = "Link")
    {
        TZMTConnectionInfo& connection = *manager->Connections().Add();
        connection.SetConnectionID(manager->Connections().Count());
        connection.ConnectionType = type;
        connection.NetworkPort = port;
        connection.Name = name;
        connection.OnDataIn = [this](int32_t id, const std::string& sender, const std::string& client,
                                     const std::string& text, const std::string& address, uint16_t ownPort,
                                     bool& handled) {
            dataIn.push_back({id, sender, client, text, address, ownPort});
            handled = handleDataIn;
        };
        return connection;
    }

    // A "HELLO" with the values a and b as the connection would send it.
    std::string Hello(const TZMTConnectionInfo& connection, const std::string& a, const std::string& b,
                      const std::string& client = "OWN1", const std::string& sender = "PEER1", int32_t serial = 1)
    {
        TZMTMessageStruc message;
        message.ConnectionId = connection.ConnectionID();
        message.MessageName = "HELLO";
        message.Data = a + ";" + b + ";";
        message.SenderNetworkId = sender;
        message.ClientNetworkId = client;
        message.GlobalSerialnumber = serial;
        message.Address = "10.1.1.1";
        message.Port = 4711;
        return Frame(message);
    }

    std::string Frame(const TZMTMessageStruc& message)
    {
        std::string frame;
        manager->BuildSendString(message, frame);
        return frame;
    }

    // The values of A and B of every message that reached the definition, in order.
    std::vector<std::string> Values() const
    {
        std::vector<std::string> values;
        for (const Delivered& d : triggered) values.push_back(d.text);
        return values;
    }

    void Forget()
    {
        raw.clear();
        processed.clear();
        errors.clear();
        dataIn.clear();
        triggered.clear();
    }

    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<TZMTMessageManager> manager;
    TZMTNetworkInfo* own = nullptr;
    TZMTMessageGroupInfo* group = nullptr;
    TZMTMessagesCollectionItem* hello = nullptr;
    bool handleDataIn = false;

    std::vector<Logged> raw;
    std::vector<Logged> processed;
    std::vector<Logged> errors;
    std::vector<Delivered> dataIn;
    std::vector<Delivered> triggered;
};

// The error-log line of a failure caught in the named operation.
inline std::string ErrorLine(const std::string& message, const std::string& procedure)
{
    return "ERROR : " + message + " Module : ZMTMessageManager!  //  Procedure : " + procedure;
}

} // namespace linktest
