#pragma once
// A protocol component's table as the catalogue generator reads it from its .tbl file.

#include <string>
#include <vector>

namespace catalogue_gen {

struct Connection {
    std::string Id, Name, Type, Port;
};

struct Activation {
    std::string ConnectionName, ApplicationType;
};

struct SendRoute {
    std::string ApplicationType, ConnectionName;
};

struct RoutingEntry {
    std::string Group;
    std::vector<SendRoute> SendRoutes;
};

struct AppType {
    std::string Name;
    std::vector<Activation> Activations;
    std::vector<RoutingEntry> Routing;
};

struct Part {
    std::string Name, Type, Description;
    bool Secret = false;
};

struct Definition {
    std::string Group, Name, Trigger, Description, Template;
    // The send method takes the sending network id before the destination.
    bool ExplicitSender = false;
    std::vector<Part> Parts;
};

struct Group {
    std::string Name;
    std::vector<Definition> Definitions;
};

struct Table {
    std::string ClassName, IndexEnum, IndexPrefix;
    std::vector<Connection> Connections;
    std::vector<AppType> AppTypes;
    std::vector<Group> Groups;
};

// Reads a table; throws std::runtime_error naming the line of the first fault.
Table ReadTable(const std::string& Path);

} // namespace catalogue_gen
