// The loaded components against their tables: catalogue, configuration, stored settings, binding.
#include "tests/protocols/TableFile.h"

#include "platform/RegistryStore.h"
#include "protocols/Qlx2VaDoRi.h"
#include "protocols/Qlx2Vadori_Local.h"

#include <gtest/gtest.h>

#include <map>

using namespace protocols;
using namespace zmt;

namespace {

const std::string kTables = RB_CATALOGUE_DIR;

TFieldType FieldTypeOf(const std::string& word)
{
    static const std::map<std::string, TFieldType> types = {{"text", TFieldType::ftString},
                                                            {"int", TFieldType::ftInteger},
                                                            {"bool", TFieldType::ftBoolean},
                                                            {"float", TFieldType::ftFloat}};
    // Throws std::out_of_range for a word that is not in the map, so a misspelt type in a table
    // fails the test and is not taken for some default type.
    return types.at(word);
}

void ExpectCatalogue(TZMTMessageManager& manager, const tabletest::Table& table)
{
    // Groups, messages and parts are compared by position, so the order in the table counts too.
    // The counts are asserted because the loops index the table by the component's count and would
    // run past its end on a mismatch. A failed assertion leaves only this function; the calling
    // test goes on with its next check.
    ASSERT_EQ(manager.MessageGroups().Count(), static_cast<int>(table.groups.size()));
    for (int g = 0; g < manager.MessageGroups().Count(); ++g) {
        const TZMTMessageGroupInfo& group = *manager.MessageGroups().GetItem(g);
        const tabletest::Group& expected = table.groups[static_cast<std::size_t>(g)];
        EXPECT_EQ(group.Name(), expected.name);
        ASSERT_EQ(group.Messages.Count(), static_cast<int>(expected.messages.size())) << expected.name;
        EXPECT_EQ(group.Messages.MessageDelimiter, ";");
        for (int m = 0; m < group.Messages.Count(); ++m) {
            const TZMTMessagesCollectionItem& item = *group.Messages.GetItem(m);
            const tabletest::Message& want = expected.messages[static_cast<std::size_t>(m)];
            // Adds the message's name to each failure below, where most checks print only the two
            // values.
            SCOPED_TRACE(want.name);
            EXPECT_EQ(item.name(), want.name);
            EXPECT_EQ(item.Trigger, want.trigger);
            EXPECT_EQ(item.Description, want.description);
            EXPECT_EQ(item.UserLevelLogMessage(), tabletest::ExpectedTemplate(want));
            // Loading has to bind both handlers to each definition;
            // EveryDefinitionReachesItsOwnReceiveMethod checks for two of them that the bound
            // method is the right one.
            EXPECT_TRUE(item.Ontrigger);
            EXPECT_TRUE(item.OnUserLevelLog);
            const TZMTCertifiedMessagingSettings& cm = item.CertifiedMessagingSettings;
            EXPECT_FALSE(cm.IsCertified || cm.AckOnUniCastSend || cm.AutoResendOnMultiCast || cm.AutoResendonUniCast);
            EXPECT_EQ(cm.CertificationLevel, TZMTCertificationLevel::clnone);
            EXPECT_EQ(cm.TTL, 200);
            EXPECT_EQ(cm.QueueCapacity(), 1000);
            ASSERT_EQ(item.messageparts.Count(), static_cast<int>(want.parts.size()));
            // Positions of the parts the table marks as secret, counted from 0 and in ascending
            // order, which is the form SecretParts must have.
            std::vector<int> secret;
            for (int p = 0; p < item.messageparts.Count(); ++p) {
                const TZMTMessagePartsCollectionitem& part = *item.messageparts.GetItem(p);
                const tabletest::Part& wantPart = want.parts[static_cast<std::size_t>(p)];
                EXPECT_EQ(part.name, wantPart.name);
                EXPECT_EQ(part.FieldType, FieldTypeOf(wantPart.type)) << wantPart.name;
                EXPECT_EQ(part.Description, wantPart.description);
                if (wantPart.secret) secret.push_back(p);
            }
            const auto marked = manager.SecretParts.find(want.trigger);
            // A trigger without an entry counts as an empty list, so a message with no secret part
            // passes, and a mark the table does not have fails. For LI the list is {3}, the
            // position of PassWord.
            EXPECT_EQ(marked == manager.SecretParts.end() ? std::vector<int>() : marked->second, secret);
        }
    }
}

void ExpectConfiguration(TZMTMessageManager& manager, const tabletest::Table& table)
{
    ASSERT_EQ(manager.Connections().Count(), static_cast<int>(table.connections.size()));
    for (int c = 0; c < manager.Connections().Count(); ++c) {
        const TZMTConnectionInfo& connection = *manager.Connections().GetItem(c);
        const auto& want = table.connections[static_cast<std::size_t>(c)];
        EXPECT_EQ(std::to_string(connection.ConnectionID()), want[0]);
        EXPECT_EQ(connection.Name, want[1]);
        EXPECT_EQ(connection.NetworkPort, std::stoi(want[3]));
        EXPECT_TRUE(connection.NetworkAddress.empty() && connection.HostNetworkId.empty());
        EXPECT_EQ(connection.Baud + connection.ConnectionTimeout + connection.CheckaliveInterval, 0);
    }
    ASSERT_EQ(manager.ApplicationTypes().Count(), static_cast<int>(table.types.size()));
    for (int t = 0; t < manager.ApplicationTypes().Count(); ++t) {
        const TZMTapptypeInfo& type = *manager.ApplicationTypes().GetItem(t);
        const tabletest::AppType& want = table.types[static_cast<std::size_t>(t)];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(type.Name, want.name);
        std::vector<std::pair<std::string, std::string>> activations;
        for (const auto& a : type.ActivateTheseConnections)
            activations.emplace_back(a->connectionName, a->ApplicationType);
        EXPECT_EQ(activations, want.activations);
        ASSERT_EQ(type.MessageRouting.Count(), static_cast<int>(want.routing.size()));
        for (int r = 0; r < type.MessageRouting.Count(); ++r) {
            const TZMTMessageRoutingInfo& routing = *type.MessageRouting.GetItem(r);
            EXPECT_EQ(routing.MessageGroup, want.routing[static_cast<std::size_t>(r)].first);
            EXPECT_EQ(routing.ReceiveRoutes.Count(), 0);
            std::vector<std::pair<std::string, std::string>> routes;
            for (const auto& s : routing.SendRoutes) routes.emplace_back(s->ApplicationType, s->ConnectionName);
            EXPECT_EQ(routes, want.routing[static_cast<std::size_t>(r)].second);
        }
    }
}

class CatalogueTest : public ::testing::Test {
protected:
    // One in-memory store serves both components. It is declared first because they are created
    // with a plain pointer to it and must be destroyed before it.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    std::unique_ptr<TQLX2VaDoRi> clock = CreateLoaded<TQLX2VaDoRi>(registry.get());
    std::unique_ptr<TQlx2Vadori_Local> hall = CreateLoaded<TQlx2Vadori_Local>(registry.get());
};

TEST_F(CatalogueTest, BuiltAsTheTablesSay)
{
    const auto clockTable = tabletest::ReadTable(kTables + "/Qlx2VaDoRi.tbl");
    const auto hallTable = tabletest::ReadTable(kTables + "/Qlx2Vadori_Local.tbl");
    // Each component is checked against its own table twice, first for its messages and then for
    // its connections, application types and routes.
    ExpectCatalogue(*clock, clockTable);
    ExpectConfiguration(*clock, clockTable);
    ExpectCatalogue(*hall, hallTable);
    ExpectConfiguration(*hall, hallTable);
}

// Straight from the catalogue, so that a table and a build that agree on a fault are caught too.
TEST_F(CatalogueTest, SpotChecks)
{
    TZMTMessageGroupCollection& groups = clock->MessageGroups();
    ASSERT_EQ(groups.Count(), 26);
    int definitions = 0;
    for (const auto& g : groups) definitions += g->Messages.Count();
    EXPECT_EQ(definitions, 71);
    EXPECT_EQ(groups.GetItem(1)->Name(), "ClockMessagesToRemoteBuyers");
    EXPECT_EQ(groups.GetItem(1)->Messages.Count(), 12);
    EXPECT_EQ(groups.GetItem(25)->Name(), "CommpcToVE");

    const TZMTMessagesCollectionItem* login = groups.MessageByTrigger("LI");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->name(), "RemoteBuyerLogin");
    ASSERT_EQ(login->messageparts.Count(), 8);
    EXPECT_EQ(login->messageparts.GetItem(3)->name, "PassWord");
    EXPECT_EQ(login->messageparts.GetItem(3)->FieldType, TFieldType::ftString);
    EXPECT_EQ(groups.MessageByTrigger("Li")->name(), "ClockLogin");
    EXPECT_EQ(groups.MessageByTrigger("li"), nullptr);

    const TZMTMessagesCollectionItem* aci = groups.MessageByTrigger("ACI");
    ASSERT_EQ(aci->messageparts.Count(), 17);
    EXPECT_EQ(aci->messageparts.GetItem(16)->name, "Stack12");
    EXPECT_EQ(groups.MessageByTrigger("La")->PartByName("MultiCastPort")->FieldType, TFieldType::ftInteger);
    EXPECT_EQ(groups.MessageByTrigger("LA")->PartByName("MultiCastPort")->FieldType, TFieldType::ftString);
    EXPECT_EQ(groups.MessageByTrigger("OS")->messageparts.Count(), 0);
    EXPECT_EQ(groups.MessageByTrigger("LA")->UserLevelLogMessage().find("WebPassword"), std::string::npos);
    EXPECT_EQ(groups.MessageByTrigger("Lu")->UserLevelLogMessage(),
              "ClockLogout ClusterID : #ClusterID# ClockId : #ClockId# ");
    EXPECT_EQ(clock->SecretParts, (std::map<std::string, std::vector<int>>{{"LA", {9, 10}}, {"LI", {3}}}));

    ASSERT_EQ(hall->MessageGroups().Count(), 1);
    const TZMTMessageGroupInfo& hallGroup = *hall->MessageGroups().GetItem(0);
    EXPECT_EQ(hallGroup.Name(), "zaalberichten");
    EXPECT_EQ(hallGroup.Messages.Count(), 9);
    EXPECT_EQ(hallGroup.MessageByTrigger("SBC"), nullptr);
    EXPECT_EQ(hallGroup.MessageByTrigger("CLU")->PartByName("FreeCreditLimit")->FieldType, TFieldType::ftFloat);
    EXPECT_EQ(hallGroup.MessageByTrigger("PR")->UserLevelLogMessage(), "Price Clockid : #Clockid# Price : #Price# ");
    EXPECT_EQ(hallGroup.MessageByTrigger("CLR")->UserLevelLogMessage(), "");
}

TEST_F(CatalogueTest, ConfigurationSpotChecks)
{
    ASSERT_EQ(clock->Connections().Count(), 2);
    EXPECT_EQ(clock->Connections().ConnectionById(0)->ConnectionType, TZMTConnectiontype::ctMultiCast);
    EXPECT_EQ(clock->Connections().ConnectionById(1)->ConnectionType, TZMTConnectiontype::ctUDPUnicast);
    EXPECT_EQ(clock->Connections().ConnectionByName("UnicastGeneral")->NetworkPort, 8001);

    const std::vector<std::pair<std::string, std::pair<int, int>>> shape = {
        {"GEngine", {6, 13}},  {"VEngine", {10, 12}},   {"InternetBuyer", {2, 5}},
        {"ISDNBuyer", {5, 2}}, {"GMonitor", {4, 3}},    {"VMonitor", {2, 3}},
        {"Clock", {4, 6}},     {"AudioSwitch", {2, 3}}, {"Commpc", {1, 2}}};
    ASSERT_EQ(clock->ApplicationTypes().Count(), 9);
    for (int t = 0; t < 9; ++t) {
        const TZMTapptypeInfo& type = *clock->ApplicationTypes().GetItem(t);
        EXPECT_EQ(type.Name, shape[t].first);
        EXPECT_EQ(clock->AppTypeName(t), shape[t].first);
        EXPECT_EQ(type.ActivateTheseConnections.Count(), shape[t].second.first) << type.Name;
        EXPECT_EQ(type.MessageRouting.Count(), shape[t].second.second) << type.Name;
    }
    EXPECT_EQ(clock->AppTypeName(9), "");
    EXPECT_EQ(clock->AppTypeName(-1), "");

    // The own type of this program: exactly these entries.
    const TZMTapptypeInfo& buyer = *clock->ApplicationTypes().AppTypeByName("InternetBuyer");
    EXPECT_EQ(buyer.ActivateTheseConnections.GetItem(0)->ApplicationType, "VEngine");
    EXPECT_EQ(buyer.ActivateTheseConnections.GetItem(1)->ApplicationType, "GEngine");
    const std::vector<std::pair<std::string, std::string>> buyerRoutes = {{"RemoteBuyerToVEMessages", "VEngine"},
                                                                          {"BuyMessageUC", "GEngine"},
                                                                          {"RemoteBuyerToClock", "GEngine"},
                                                                          {"CheckAliveMessage", "VEngine"},
                                                                          {"LineCheckMessage", "GEngine"}};
    for (int r = 0; r < 5; ++r) {
        const TZMTMessageRoutingInfo& routing = *buyer.MessageRouting.GetItem(r);
        EXPECT_EQ(routing.MessageGroup, buyerRoutes[r].first);
        ASSERT_EQ(routing.SendRoutes.Count(), 1);
        EXPECT_EQ(routing.SendRoutes.GetItem(0)->ApplicationType, buyerRoutes[r].second);
        EXPECT_EQ(routing.SendRoutes.GetItem(0)->ConnectionName, "UnicastGeneral");
    }

    ASSERT_EQ(hall->Connections().Count(), 1);
    EXPECT_EQ(hall->Connections().GetItem(0)->Name, "McZaal");
    EXPECT_EQ(hall->Connections().GetItem(0)->NetworkPort, 8350);
    EXPECT_EQ(hall->ApplicationTypes().AppTypeByName("LocalBuyer")->MessageRouting.Count(), 0);
    EXPECT_EQ(hall->AppTypeName(hatClock), "Clock");
}

TEST_F(CatalogueTest, StoredSettingsAndVersionList)
{
    for (TProtocolComponent* component :
         {static_cast<TProtocolComponent*>(clock.get()), static_cast<TProtocolComponent*>(hall.get())}) {
        EXPECT_EQ(component->MessageDelimiter(), ";");
        EXPECT_EQ(component->Protocolstructure(), TZMTProtocolstructure::psOvuce);
        EXPECT_FALSE(component->UseCompression || component->UseEncryption || component->UseUserLevelLogEvent());
        EXPECT_EQ(component->GatewaySettings().Gatewayconnectionid, -1);
        EXPECT_FALSE(component->GatewaySettings().IsGateway);
        EXPECT_TRUE(component->MessageWrongApplicationVersion().empty());
    }
    EXPECT_EQ(clock->ApplicationVersion, 2001);
    EXPECT_EQ(hall->ApplicationVersion, 0);
    EXPECT_EQ(TQLX2VaDoRi(registry.get()).MessageDelimiter(), ";");
    EXPECT_EQ(TQlx2Vadori_Local(registry.get()).MessageDelimiter(), "");

    const std::vector<std::string>* list = &clock->MessageWrongApplicationVersion();
    clock->SetMessageWrongApplicationVersion({"a", "b"});
    EXPECT_EQ(&clock->MessageWrongApplicationVersion(), list);
    EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));
}

TEST_F(CatalogueTest, LoadingDiscardsWhatWasThere)
{
    // One extra entry goes into each collection of a component that is already loaded, so the
    // second load below meets both old table entries and foreign ones.
    clock->Connections().Add()->Name = "Stale";
    clock->MessageGroups().Add()->SetName("Stale");
    clock->ApplicationTypes().Add()->Name = "Stale";
    clock->NetworkInfo().Add()->Networkid = "STALE";
    clock->SetMessageWrongApplicationVersion({"stale"});
    clock->Loaded();
    // Had loading only added to what was there, this would be 5: two loaded, one stale, two loaded
    // again.
    EXPECT_EQ(clock->Connections().Count(), 2);
    EXPECT_EQ(clock->MessageGroups().Count(), 26);
    EXPECT_EQ(clock->ApplicationTypes().Count(), 9);
    // Network entries are not part of the tables, so after loading none may be left.
    EXPECT_EQ(clock->NetworkInfo().Count(), 0);
    EXPECT_EQ(clock->MessageGroupByName("Stale"), nullptr);
    EXPECT_TRUE(clock->MessageWrongApplicationVersion().empty());
}

// A descendant's receive methods are the ones bound; "Li" and "LI" reach different ones.
class RecordingClock : public TQLX2VaDoRi {
public:
    using TQLX2VaDoRi::TQLX2VaDoRi;
    // Each entry names the method and the trigger it was given, in order of the calls, so a
    // message that reaches the wrong method can be seen from the text.
    std::vector<std::string> reached;
    void ProcessClockLogin(int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                           const std::string& TriggerName, const std::string&, int32_t) override
    {
        reached.push_back("ClockLogin " + TriggerName);
    }
    void ProcessRemoteBuyerLogin(int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                                 const std::string& TriggerName, const std::string&, int32_t) override
    {
        reached.push_back("RemoteBuyerLogin " + TriggerName);
    }
};

TEST_F(CatalogueTest, EveryDefinitionReachesItsOwnReceiveMethod)
{
    auto recording = CreateLoaded<RecordingClock>(registry.get());
    // The last text has a trigger that neither group holds.
    for (const char* datagram : {"Li;a;b;T;", "LI;T;a;1;p;F;F;T;ip;", "li;x;"}) {
        // Each text is offered to both groups, and a group passes over a trigger that is not its
        // own. Six calls therefore lead to just two receive methods.
        recording->MessageGroupByName("ClockMessagesToVE")->DispatchMessage(0, "", "", "", 0, datagram);
        recording->MessageGroupByName("RemoteBuyerToVEMessages")->DispatchMessage(0, "", "", "", 0, datagram);
    }
    EXPECT_EQ(recording->reached, (std::vector<std::string>{"ClockLogin Li", "RemoteBuyerLogin LI"}));
}

} // namespace
