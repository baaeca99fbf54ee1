#include "tools/catalogue_gen/CatalogueWriter.h"

#include <map>
#include <vector>

namespace catalogue_gen {
namespace {

std::string ClassOf(const Table& T) { return T.ClassName + "Messages"; }

// Quotes the text for C++ source, putting a backslash before quotes and backslashes: a\b becomes
// "a\\b". Line breaks are not handled; text read by ReadTable has none, as it comes from single
// lines.
std::string Literal(const std::string& Text)
{
    std::string out = "\"";
    for (char c : Text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The keys of both maps must cover the types the table reader accepts, because at() throws on a
// missing one. A new type is added in all three places.
const std::map<std::string, std::string> kFieldTypes = {
    {"text", "ftString"}, {"int", "ftInteger"}, {"bool", "ftBoolean"}, {"float", "ftFloat"}};
const std::map<std::string, std::string> kEventTypes = {
    {"text", "const std::string&"}, {"int", "int32_t"}, {"bool", "bool"}, {"float", "double"}};

// The pointers lead into T, which must outlive the list and stay unchanged. This order is the
// numbering that all callers share.
std::vector<const Definition*> Definitions(const Table& T)
{
    std::vector<const Definition*> all;
    for (const Group& g : T.Groups)
        for (const Definition& d : g.Definitions) all.push_back(&d);
    return all;
}

// ", <type> <part>" for every part.
std::string TypedParts(const Definition& D)
{
    std::string text;
    // The leading comma is right because a network id parameter always comes first. Parts User
    // (text) and Pin (int) give ", const std::string& User, int32_t Pin".
    for (const Part& p : D.Parts) text += ", " + kEventTypes.at(p.Type) + " " + p.Name;
    return text;
}

// Same order as TypedParts, so the arguments of a generated call line up with the parameters of
// the method around it.
std::string PartNames(const Definition& D)
{
    std::string text;
    for (const Part& p : D.Parts) text += ", " + p.Name;
    return text;
}

// Used for both the declaration and the definition of a send method, so the two cannot drift
// apart.
std::string SendParameters(const Definition& D)
{
    return std::string(D.ExplicitSender ? "const std::string& SenderNetworkId, " : "") +
           "const std::string& Clientnetworkid" + TypedParts(D);
}

// Used in the class declaration, while the variant below is used in the definitions. The types of
// both must stay identical, or the generated definitions match no declared method; parameter names
// may differ.
const char* const kReceiveParameters =
    "int32_t Aconnectionid, const std::string& SenderNetworkId, const std::string& ClientNetworkid, "
    "zmt::TZMTMessagePartsCollection& MsgStruc, const std::string& TriggerName, const std::string& sourceAddress, "
    "int32_t SourcePort";
// The template reads neither the trigger nor the port.
const char* const kReceiveParametersUsed =
    "int32_t Aconnectionid, const std::string& SenderNetworkId, const std::string& ClientNetworkid, "
    "zmt::TZMTMessagePartsCollection& MsgStruc, const std::string& /*TriggerName*/, const std::string& sourceAddress, "
    "int32_t /*SourcePort*/";

// A span of rows: the array's name, or an empty span where there are none (C++ has no empty arrays).
std::string SpanOf(bool Any, const std::string& Name) { return Any ? Name : "{}"; }

void WriteConfiguration(const Table& T, std::ostream& Out)
{
    Out << "constexpr TConnectionRow kConnections[] = {\n";
    for (const Connection& c : T.Connections)
        Out << "    {" << c.Id << ", " << Literal(c.Name) << ", zmt::TZMTConnectiontype::" << c.Type << ", " << c.Port
            << "},\n";
    Out << "};\n\n";
    for (std::size_t a = 0; a < T.AppTypes.size(); ++a) {
        const AppType& type = T.AppTypes[a];
        const std::string id = std::to_string(a);
        if (!type.Activations.empty()) {
            Out << "constexpr TActivationRow kActivations" << id << "[] = {\n";
            for (const Activation& act : type.Activations)
                Out << "    {" << Literal(act.ConnectionName) << ", " << Literal(act.ApplicationType) << "},\n";
            Out << "};\n";
        }
        for (std::size_t r = 0; r < type.Routing.size(); ++r) {
            if (type.Routing[r].SendRoutes.empty()) continue;
            Out << "constexpr TSendRouteRow kSendRoutes" << id << "_" << r << "[] = {\n";
            for (const SendRoute& s : type.Routing[r].SendRoutes)
                Out << "    {" << Literal(s.ApplicationType) << ", " << Literal(s.ConnectionName) << "},\n";
            Out << "};\n";
        }
        if (!type.Routing.empty()) {
            Out << "constexpr TRoutingRow kRouting" << id << "[] = {\n";
            for (std::size_t r = 0; r < type.Routing.size(); ++r)
                Out << "    {" << Literal(type.Routing[r].Group) << ", "
                    << SpanOf(!type.Routing[r].SendRoutes.empty(), "kSendRoutes" + id + "_" + std::to_string(r))
                    << "},\n";
            Out << "};\n";
        }
        Out << "\n";
    }
    Out << "constexpr TAppTypeRow kAppTypes[] = {\n";
    for (std::size_t a = 0; a < T.AppTypes.size(); ++a) {
        const std::string id = std::to_string(a);
        Out << "    {" << Literal(T.AppTypes[a].Name) << ", "
            << SpanOf(!T.AppTypes[a].Activations.empty(), "kActivations" + id) << ", "
            << SpanOf(!T.AppTypes[a].Routing.empty(), "kRouting" + id) << "},\n";
    }
    Out << "};\n\n";
}

void WriteCatalogue(const Table& T, std::ostream& Out)
{
    const auto all = Definitions(T);
    for (std::size_t n = 0; n < all.size(); ++n) {
        // Leaves gaps in the numbering on purpose: if message 0 has no parts and message 1 has
        // some, the first array is kParts1, matching the name built for the definition row.
        if (all[n]->Parts.empty()) continue;
        Out << "constexpr TPartRow kParts" << n << "[] = {\n";
        for (const Part& p : all[n]->Parts)
            Out << "    {" << Literal(p.Name) << ", zmt::TFieldType::" << kFieldTypes.at(p.Type) << ", "
                << Literal(p.Description) << ", " << (p.Secret ? "true" : "false") << "},\n";
        Out << "};\n";
    }
    Out << "\n// Every definition in catalogue order: the position is the one of its methods and event.\n";
    Out << "constexpr TDefinitionRow kDefinitions[] = {\n";
    for (std::size_t n = 0; n < all.size(); ++n) {
        const Definition& d = *all[n];
        Out << "    {" << Literal(d.Group) << ", " << Literal(d.Name) << ", " << Literal(d.Trigger) << ", "
            << Literal(d.Description) << ",\n     " << Literal(d.Template) << ", "
            << SpanOf(!d.Parts.empty(), "kParts" + std::to_string(n)) << "},\n";
    }
    Out << "};\n\n";
    Out << "constexpr TGroupRow kGroups[] = {\n";
    // Offset of the group's first definition in the flat array. Groups of 3 and 2 messages give
    // kDefinitions + 0 with 3 and kDefinitions + 3 with 2; an empty group takes no room and gets a
    // length of 0.
    std::size_t first = 0;
    for (const Group& g : T.Groups) {
        Out << "    {" << Literal(g.Name) << ", std::span<const TDefinitionRow>(kDefinitions + " << first << ", "
            << g.Definitions.size() << ")},\n";
        first += g.Definitions.size();
    }
    Out << "};\n\n";
    // Names the connection, application type and group arrays, so it can only come after all of
    // them.
    Out << "constexpr TComponentTable kTable = {" << Literal(T.ClassName) << ", kConnections, kAppTypes, kGroups};\n\n";
    Out << "constexpr TReceiveMethod<" << ClassOf(T) << "> kReceiveMethods[] = {\n";
    // Entry n must be the receive method of kDefinitions[n], because InitialiseEvents hands both
    // arrays to BindReceiveMethods.
    for (const Definition* d : all) Out << "    &" << ClassOf(T) << "::Process" << d->Name << ",\n";
    Out << "};\n";
}

} // namespace

void WriteHeader(const Table& T, const std::string& TableName, std::ostream& Out)
{
    const std::string cls = ClassOf(T);
    Out << "#pragma once\n// Generated from " << TableName << " by catalogue_gen: edit the table, not this file.\n\n"
        << "#include \"protocols/ProtocolComponent.h\"\n\n#include <cstdint>\n#include <functional>\n#include "
           "<string>\n\n"
        << "namespace protocols {\n\n";
    Out << "enum " << T.IndexEnum << " : uint8_t {\n";
    for (std::size_t a = 0; a < T.AppTypes.size(); ++a)
        Out << "    " << T.IndexPrefix << T.AppTypes[a].Name << " = " << a << ",\n";
    Out << "};\n\n";
    const auto all = Definitions(T);
    for (const Definition* d : all)
        Out << "using TOn" << d->Name
            << "Event = std::function<void(const std::string& Sendernetworkid, const std::string& Clientnetworkid"
            << TypedParts(*d) << ")>;\n";
    Out << "\nclass " << cls << " : public TTypedProtocolComponent<" << T.IndexEnum << "> {\npublic:\n"
        << "    explicit " << cls << "(platform::RegistryStore* registry);\n\n"
        << "    // ---- Events, in catalogue order ----\n";
    for (const Definition* d : all) Out << "    TOn" << d->Name << "Event On" << d->Name << ";\n";
    Out << "\n    // ---- Receive methods: bound to their definitions by InitialiseEvents ----\n";
    for (const Definition* d : all) Out << "    virtual void Process" << d->Name << "(" << kReceiveParameters << ");\n";
    Out << "\n    // ---- Send methods ----\n";
    for (const Definition* d : all) Out << "    virtual void Send" << d->Name << "(" << SendParameters(*d) << ");\n";
    Out << "\n    void InitialiseEvents() override;\n};\n\n} // namespace protocols\n";
}

void WriteSource(const Table& T, const std::string& TableName, const std::string& BaseName, std::ostream& Out)
{
    const std::string cls = ClassOf(T);
    Out << "// Generated from " << TableName << " by catalogue_gen: edit the table, not this file.\n\n"
        << "#include \"protocols/" << BaseName << ".h\"\n\n#include \"protocols/TypedMessages.h\"\n\n"
        << "namespace protocols {\nnamespace {\n\n";
    WriteConfiguration(T, Out);
    WriteCatalogue(T, Out);
    Out << "\n} // namespace\n\n"
        << cls << "::" << cls
        << "(platform::RegistryStore* registry) : TTypedProtocolComponent(kTable, registry) {}\n\n"
        << "void " << cls << "::InitialiseEvents() { BindReceiveMethods(*this, kDefinitions, kReceiveMethods); }\n";
    const auto all = Definitions(T);
    for (std::size_t n = 0; n < all.size(); ++n) {
        const Definition& d = *all[n];
        const std::string row = "kDefinitions[" + std::to_string(n) + "]";
        Out << "\nvoid " << cls << "::Process" << d.Name << "(" << kReceiveParametersUsed << ")\n{\n"
            << "    ReceiveTyped(*this, " << row
            << ", {Aconnectionid, SenderNetworkId, ClientNetworkid, sourceAddress}, MsgStruc, On" << d.Name
            << ");\n}\n";
        Out << "\nvoid " << cls << "::Send" << d.Name << "(" << SendParameters(d) << ")\n{\n"
            << "    SendTyped(*this, " << row << ", " << (d.ExplicitSender ? "SenderNetworkId" : "MasterNetworkId")
            << ", Clientnetworkid" << PartNames(d) << ");\n}\n";
    }
    Out << "\n} // namespace protocols\n";
}

} // namespace catalogue_gen
