// The engine's message group in the manager: its definitions, the dispatch by trigger and from
// registered peers only, the send route, the route walk of the senders and the step key.
#include "tests/engine/EngineFixture.h"
#include "tests/engine/GroupTable.h"

#include "engine/OmhoogDraaiGroup.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace engine;
using namespace enginetest;

namespace {

using OmhoogDraaiGroupTest = EngineFixture;

// The definitions are compared by position, so a message or part that is added or moved has to
// take the same place in GroupTable() as in the group.
TEST_F(OmhoogDraaiGroupTest, DefinesTheGroupAsTheTableReads)
{
    const zmt::TZMTMessageGroupInfo* group = manager->MessageGroupByName("OmhoogDraaiGroup");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->Name(), "OmhoogDraaiGroup");
    const std::vector<GroupDefinitionRow> table = GroupTable();
    // Both sizes are asserted first, because the loop indexes table and group with the same d; the
    // part counts below are asserted for the same reason.
    ASSERT_EQ(table.size(), 17u);
    ASSERT_EQ(group->Messages.Count(), 17);
    for (int d = 0; d < 17; ++d) {
        const GroupDefinitionRow& row = table[static_cast<std::size_t>(d)];
        const zmt::TZMTMessagesCollectionItem& item = *group->Messages.GetItem(d);
        SCOPED_TRACE(row.trigger);
        EXPECT_EQ(item.Trigger, row.trigger);
        EXPECT_EQ(item.name(), row.name);
        EXPECT_TRUE(item.Ontrigger);
        EXPECT_EQ(item.Description, "");
        EXPECT_EQ(item.UserLevelLogMessage(), "");
        EXPECT_FALSE(item.CertifiedMessagingSettings.IsCertified);
        ASSERT_EQ(item.messageparts.Count(), static_cast<int>(row.parts.size()));
        for (int p = 0; p < item.messageparts.Count(); ++p) {
            EXPECT_EQ(item.messageparts.GetItem(p)->name, row.parts[static_cast<std::size_t>(p)].name);
            EXPECT_EQ(item.messageparts.GetItem(p)->FieldType, row.parts[static_cast<std::size_t>(p)].type);
        }
    }
    // Stated apart from the table, so a part left out of both the table and the group is still
    // noticed.
    EXPECT_EQ(group->MessageByTrigger("ODS")->messageparts.Count(), 22);
}

// Some triggers begin with another one, as ODBS does with ODB and OLCA with OLC, so matching by
// prefix would give the wrong number. Lower case, a trailing blank, an empty text and the unlisted
// LI give 0.
TEST(TriggerIndexTest, NumbersTheTriggersExactly)
{
    const std::vector<std::pair<std::string, int>> cases = {
        {"ODB", 1},  {"ODZ", 2},  {"ODS", 3},   {"ODW", 4},   {"ODL", 5},  {"ODT", 6},   {"ODC", 7},
        {"ODN", 8},  {"ODBS", 9}, {"ODRT", 10}, {"ODRS", 11}, {"ODF", 12}, {"ODDK", 13}, {"OGM", 14},
        {"OBC", 15}, {"OLC", 16}, {"OLCA", 17}, {"ods", 0},   {"ODS ", 0}, {"", 0},      {"LI", 0}};
    for (const auto& [trigger, index] : cases) EXPECT_EQ(TriggerIndex(trigger), index) << trigger;
}

// The direction becomes a sign (- for 0, D for 1, U for 2), followed by the lot and the
// zero-padded price. Eight digits is a minimum width: 5000 becomes 00005000, while 123456789 keeps
// its nine digits.
TEST(StepKeyTest, DirectionLotAndEightDigitPrice)
{
    struct Case {
        uint8_t direction;
        std::string lot;
        int32_t price;
        std::string key;
    };
    const std::vector<Case> cases = {
        {2, "77", 123456789, "U77123456789"},
        {0, "", 0, "-00000000"},
        {1, "1234", 5000, "D123400005000"},
        {1, "9", 99999999, "D999999999"},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeMsgIdentification(c.direction, c.lot, c.price), c.key) << c.key;
}

TEST_F(OmhoogDraaiGroupTest, DispatchesByTheExactTrigger)
{
    std::vector<std::string> lots;
    engine->OnOmhoogDraaiLot = [&](const std::string& sender, const std::string& auction, const std::string& lot,
                                   const std::string& data) {
        lots.push_back(sender + "|" + auction + "|" + lot + "|" + data);
    };
    Receive("odl;GW;KVA;12;data;");
    EXPECT_TRUE(lots.empty());
    Receive("ODL;GW;KVA;12;data;");
    EXPECT_EQ(lots, (std::vector<std::string>{"GW|KVA|12|data"}));
    EXPECT_EQ(engine->LotData, "data");
    EXPECT_EQ(engine->AuctionParameters().LotNumber, "12");
}

// Whatever the SenderID part claims, a frame whose sender is no registered peer raises nothing
// and leaves one error line.
TEST_F(OmhoogDraaiGroupTest, ActsOnlyOnFramesOfRegisteredPeers)
{
    int raised = 0;
    engine->OnOmhoogDraaiBlockStatus = [&](const std::string&, const std::string&, int32_t, const std::string&) {
        ++raised;
    };
    for (const std::string sender : {"INTRUDER", ""}) {
        errors.clear();
        // The text claims the real gateway's id and is still refused, because the check goes by
        // the sender given beside the text.
        Receive(std::string("ODBS;") + kGatewayId + ";KVA;3;;", sender);
        EXPECT_EQ(raised, 0);
        // Mode 3 sets this flag when accepted, so the refusal has to come before the handler
        // stores anything.
        EXPECT_FALSE(engine->BlockedForLot());
        ASSERT_EQ(errors.size(), 1u) << sender;
        EXPECT_NE(errors[0].find("not from a registered peer"), std::string::npos) << errors[0];
    }
    errors.clear();
    // The reverse case: an unfamiliar id in the text, but the fixture's default sender, which is
    // registered.
    Receive("ODBS;ANYONE;KVA;3;;");
    EXPECT_EQ(raised, 1);
    EXPECT_TRUE(engine->BlockedForLot());
    EXPECT_TRUE(errors.empty());
}

TEST_F(OmhoogDraaiGroupTest, AddSendRouteKeepsOneRoutePerConnectionAndType)
{
    // Answers -1 while the type has no routing entry for the group, which a plain 0 would not tell
    // apart from an entry without routes.
    const auto routes = [&]() -> int {
        const zmt::TZMTMessageRoutingInfo* routing = manager->ApplicationTypes()
                                                         .AppTypeByName("InternetBuyer")
                                                         ->MessageRouting.RoutingByGroup("OmhoogDraaiGroup");
        return routing ? routing->SendRoutes.Count() : -1;
    };
    engine->AddSendRoute(7, "InternetBuyer", "GEngine");
    engine->AddSendRoute(2, "NoSuchType", "GEngine");
    EXPECT_EQ(routes(), -1);
    engine->AddSendRoute(2, "InternetBuyer", "GEngine");
    // Repeating a call adds nothing, which matters because a message goes out once per matching
    // route. Another destination type over the same connection is a route of its own.
    engine->AddSendRoute(2, "InternetBuyer", "GEngine");
    EXPECT_EQ(routes(), 1);
    engine->AddSendRoute(2, "InternetBuyer", "Clock");
    EXPECT_EQ(routes(), 2);
    const zmt::TZMTSEndRouteInfo& route = *manager->ApplicationTypes()
                                               .AppTypeByName("InternetBuyer")
                                               ->MessageRouting.RoutingByGroup("OmhoogDraaiGroup")
                                               ->SendRoutes.GetItem(0);
    // Added by connection number 2, but kept by the connection's name.
    EXPECT_EQ(route.ConnectionName, "GatewayCon");
    EXPECT_EQ(route.ApplicationType, "GEngine");
}

TEST_F(OmhoogDraaiGroupTest, NothingGoesOutWithoutRouteOrRegisteredDestination)
{
    // Three silent ways to send nothing: no route yet, a destination that is not registered, and
    // CLOCK1, whose type no route leads to. None of them leaves an error line.
    engine->SendBlockStatus(kGatewayId, "KVA", 0, "");
    EXPECT_TRUE(sent.empty());
    engine->AddSendRoute(2, "InternetBuyer", "GEngine");
    engine->SendBlockStatus("UNKNOWN", "KVA", 0, "");
    manager->SetApplicationData(kOwn, protocols::atClock, "CLOCK1", "127.0.0.1", "", 0, 0);
    engine->SendBlockStatus("CLOCK1", "KVA", 0, "");
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(errors.empty());
    // The first call again, now with a route, which shows that the silence above came from the
    // conditions and not from the set-up. The empty last part still gets its semicolon.
    engine->SendBlockStatus(kGatewayId, "KVA", 0, "");
    EXPECT_EQ(sent, (std::vector<SentCopy>{{2, "ODBS;BUYER1;KVA;0;;"}}));
}

// A route whose connection is missing sends over the connection of the route before it; before
// any, there is none, and Send reports it.
TEST_F(OmhoogDraaiGroupTest, ARouteWithoutConnectionTakesThePreviousOne)
{
    // Built by hand, since AddSendRoute adds no route for a connection it does not know.
    zmt::TZMTMessageRoutingInfo& routing =
        *manager->ApplicationTypes().AppTypeByName("InternetBuyer")->MessageRouting.Add();
    routing.MessageGroup = "OmhoogDraaiGroup";
    // The first Gone has nothing before it and gives the one error; GatewayCon sends over
    // connection 2 and the last Gone over 2 again, which makes two copies.
    for (const char* connection : {"Gone", "GatewayCon", "Gone"}) {
        zmt::TZMTSEndRouteInfo& route = *routing.SendRoutes.Add();
        route.ConnectionName = connection;
        route.ApplicationType = "GEngine";
    }
    engine->SendClockStatus(kGatewayId, "KVA", true);
    EXPECT_EQ(sent, (std::vector<SentCopy>{{2, "ODC;BUYER1;KVA;T;"}, {2, "ODC;BUYER1;KVA;T;"}}));
    EXPECT_EQ(std::ranges::count_if(errors, [](const std::string& e) { return e.find("Connection = nil") != e.npos; }),
              1);
}

TEST(MessageManagerCheckTest, EverySenderAndInitNeedAManager)
{
    TOmhoogDraaiEngine engine;
    const auto expectMissing = [](const std::function<void()>& call) {
        try {
            call();
            ADD_FAILURE() << "no exception";
        } catch (const EOmhoogDraaiEngine& e) {
            EXPECT_STREQ(e.what(), "Message Manager not assigned!");
        }
    };
    expectMissing([&] { engine.AddSendRoute(2, "InternetBuyer", "GEngine"); });
    expectMissing([&] { engine.SendBuyerLineCheck("GW", "C", "B", 0); });
    expectMissing([&] { engine.CheckMessageManager(); });
    // Init has to refuse a null manager itself, with the same text, and not leave it to the first
    // sender.
    protocols::TProtocolComponent* none = nullptr;
    expectMissing([&] { engine.Init(none, TEngineRole::erRemoteBuyer, "KVA"); });
}

} // namespace

namespace {

// Each message the remote buyer acts on by storing values and raising its event: the event's
// values, and texts cut to 255 characters where the handler cuts them.
TEST_F(OmhoogDraaiGroupTest, TheRemoteBuyersHandlersRaiseTheirEvents)
{
    std::vector<std::string> raised;
    // One recorder fits events of differing signatures: texts are taken as they are, numbers and
    // flags go through to_string, so true reads 1, and a | follows each value.
    const auto join = [&raised](auto&&... values) {
        std::string text;
        ((text +=
          [](const auto& v) {
              if constexpr (std::is_convertible_v<decltype(v), std::string>)
                  return std::string(v);
              else
                  return std::to_string(v);
          }(values) +
          "|"),
         ...);
        raised.push_back(text);
    };
    engine->OnOmhoogDraaiNextLots = join;
    engine->OnOmhoogDraaiFourchettes = join;
    engine->OnOmhoogDraaiClockStatus = join;
    engine->OnOmhoogDraaiTransactie = join;
    engine->OnOmhoogdraaiWinnaar = join;
    engine->OnOmhoogDraaiDrukkendeKopers = join;
    engine->OnOmhoogDraaiGeneralMessage = join;
    engine->OnOmhoogDraaiRealTimeLogging = join;
    engine->OnRealTimeLoggingStatus = join;
    engine->OnOmhoogDraaiBlockStatus = join;
    const std::string longText(300, 'x');
    const std::string cut(255, 'x');
    // An event can differ from its message: ODC and ODRS leave out the sender, ODRS also swaps
    // address and cluster, ODDK drops SECOND, and the x in the numeric last part of ODW arrives as
    // 0.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"ODN;GW;KVA;a|b;", "GW|KVA|a|b|"},
        {"ODF;GW;KVA;100/1*;", "GW|KVA|100/1*|"},
        {"ODC;GW;" + longText + ";T;", cut + "|1|"},
        {"ODT;GW;KVA;" + longText + ";t1;", "GW|KVA|" + cut + "|t1|"},
        {"ODW;GW;KVA;L1;CL1;B1#e;950;x;", "GW|KVA|L1|CL1|B1#e|950|0|"},
        {"ODDK;GW;KVA;3;4;SECOND;L;", "GW|KVA|3|4|L|"},
        {"OGM;GW;KVA;" + longText + ";2;77;", "GW|KVA|" + cut + "|2|77|"},
        {"ODRT;GW;KVA;@;D1;1;5;T;K;", "GW|KVA|@|D1|1|5|1|K|"},
        {"ODRS;GW;1.2.3.4;CL;F;", "CL|1.2.3.4|0|"},
        {"ODBS;GW;KVA;1;K7;", "GW|KVA|1|K7|"},
    };
    for (const auto& [text, expected] : cases) {
        raised.clear();
        Receive(text);
        // Comparing the whole vector also checks the count, so a message that raises two of these
        // events, or none, fails.
        EXPECT_EQ(raised, (std::vector<std::string>{expected})) << text.substr(0, 20);
    }
    // The values stay in the engine after the events. This one also proves that a|b is a single
    // value, which the recorder's own | cannot show.
    EXPECT_EQ(engine->NextLotData, "a|b");
    EXPECT_EQ(engine->FourchettesDesPrixData(), "100/1*");
    // Price 50 falls in the band 100/1 received above, so its step is 1.
    EXPECT_EQ(engine->GetStepSize(50), 1);
    EXPECT_EQ(engine->GeneralMessageText(), cut);
    // Mode 1 from the last case sets the auction's block and leaves alone the lot's block, which
    // mode 3 sets.
    EXPECT_TRUE(engine->BlockedByAuction());
    EXPECT_FALSE(engine->BlockedForLot());
}

} // namespace
