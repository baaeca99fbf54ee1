#pragma once
// The shape of a protocol component's configuration and catalogue as data. The catalogue
// generator writes one such table per component from its .tbl file; the component builds its
// connections, application types and message groups from it.

#include "messaging/ZMTTypes.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace protocols {

struct TConnectionRow {
    int32_t ConnectionID;
    const char* Name;
    zmt::TZMTConnectiontype ConnectionType;
    int32_t NetworkPort;
};

struct TActivationRow {
    const char* ConnectionName;
    const char* ApplicationType;
};

struct TSendRouteRow {
    const char* ApplicationType;
    const char* ConnectionName;
};

struct TRoutingRow {
    const char* MessageGroup;
    std::span<const TSendRouteRow> SendRoutes;
};

struct TAppTypeRow {
    const char* Name;
    std::span<const TActivationRow> Activations;
    std::span<const TRoutingRow> Routing;
};

struct TPartRow {
    std::string_view Name;
    zmt::TFieldType FieldType;
    const char* Description;
    // The value never reaches a log.
    bool Secret;
};

struct TDefinitionRow {
    const char* Group;
    const char* Name;
    const char* Trigger;
    const char* Description;
    const char* UserLevelLogMessage;
    std::span<const TPartRow> Parts;
};

struct TGroupRow {
    const char* Name;
    std::span<const TDefinitionRow> Definitions;
};

struct TComponentTable {
    // The component's class, as its reports name it.
    const char* ClassName;
    std::span<const TConnectionRow> Connections;
    std::span<const TAppTypeRow> ApplicationTypes;
    std::span<const TGroupRow> Groups;
};

} // namespace protocols
