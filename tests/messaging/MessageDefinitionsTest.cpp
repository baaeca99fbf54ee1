#include "messaging/ZMTMessageQueue.h"
#include "messaging/ZMTUtil.h"
#include "messaging/ZMT_Messagemanager.h"
#include "platform/Locale.h"
#include "platform/RegistryStore.h"
#include "tests/support/LogLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

using namespace zmt;

namespace {

// What stands for a delimiter inside a value, so that "B;C" travels as B, these two bytes and C.
// It is joined to other text with + because a hex digit directly after \xC9 in the same literal,
// such as that C, would be read as part of the escape.
const std::string kEscaped = "\x10\xC9";

// One call of Ontrigger. The values are copied during the call, since the parts themselves are
// overwritten by the next message.
struct Receipt {
    int32_t connectionId;
    std::string sender;
    std::string client;
    std::vector<std::string> values;
    std::string trigger;
    std::string address;
    int32_t port;
    bool operator==(const Receipt&) const = default;
};

std::vector<std::string> ValuesOf(const TZMTMessagePartsCollection& parts)
{
    std::vector<std::string> values;
    for (const auto& part : parts) values.push_back(part->Value);
    return values;
}

class MessageDefinitionsTest : public ::testing::Test {
protected:
    // The delimiter is set before a test can add a group, so every group is made with it in place.
    MessageDefinitionsTest()
    {
        manager.SetMessageDelimiter(";");
        manager.OnErrorlog = RecordInto(errors);
    }
    // The decimal separator is shared by the whole process, so it is unset again here and can't
    // carry over into another test.
    ~MessageDefinitionsTest() override { platform::SetDecimalSeparator(std::nullopt); }

    TZMTMessageGroupInfo& AddGroup(const std::string& name)
    {
        TZMTMessageGroupInfo& group = *manager.MessageGroups().Add();
        group.SetName(name);
        return group;
    }

    // A definition whose Ontrigger records every receipt.
    TZMTMessagesCollectionItem& AddDefinition(TZMTMessageGroupInfo& group, const std::string& trigger,
                                              const std::vector<std::string>& parts)
    {
        TZMTMessagesCollectionItem& item = *group.Messages.Add();
        item.Setname("Msg" + trigger);
        item.Trigger = trigger;
        for (const std::string& name : parts) item.messageparts.Add()->name = name;
        item.Ontrigger = [this](int32_t id, const std::string& sender, const std::string& client,
                                TZMTMessagePartsCollection& values, const std::string& trig, const std::string& address,
                                int32_t port) {
            receipts.push_back({id, sender, client, ValuesOf(values), trig, address, port});
        };
        return item;
    }

    static void SetValues(TZMTMessagesCollectionItem& item, const std::vector<std::string>& values)
    {
        // The values must number at least as many as the parts, as at() throws otherwise. Surplus
        // values are ignored.
        for (int i = 0; i < item.messageparts.Count(); ++i) item.messageparts.GetItem(i)->Value = values.at(i);
    }

    static void Receive(TZMTMessageGroupInfo& group, const std::string& datagram)
    {
        // Goes straight to the group, past connections and frames. The tests compare receipts and
        // log lines with these fixed sender, client, address and port values.
        group.ProcessMessage(7, "SENDER", "CLIENT", datagram, "10.0.0.1", 8001);
    }

    // Declared before the manager, which takes the raw pointer in its initializer; members are
    // built in this order and destroyed in reverse, so the registry outlives the manager.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    std::vector<LogLine> errors;
    std::vector<Receipt> receipts;
};

TEST_F(MessageDefinitionsTest, FillMessageEscapesTheDelimiterAndEndsEveryValueWithIt)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    SetValues(AddDefinition(group, "Tr", {"a", "b", "c"}), {"A", "B;C", ""});

    TZMTMessageStruc msg;
    // Old content must be replaced and not appended to.
    msg.Data = "stale";
    group.FillMessage("Tr", msg);

    EXPECT_EQ(msg.MessageName, "Tr");
    // Three parts give three closing delimiters: "A;", then B and C around the escaped delimiter
    // with its ";", then a bare ";" for the empty value.
    EXPECT_EQ(msg.Data, "A;B" + kEscaped + "C;;");
}

TEST_F(MessageDefinitionsTest, ValuesSurviveTheRoundTripThroughFillAndDispatch)
{
    // The last case holds the two escape bytes singly. Apart from each other they are ordinary
    // data and must come back unchanged.
    const std::vector<std::vector<std::string>> cases = {
        {"B;C", "end;", ""},
        {";", ";;", "x"},
        {"", "", ""},
        {"lone \x10 byte", "\xC9", "\x10"},
    };
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& item = AddDefinition(group, "Tr", {"a", "b", "c"});
    for (const auto& values : cases) {
        SetValues(item, values);
        TZMTMessageStruc msg;
        group.FillMessage("Tr", msg);
        // The parts still hold the values just sent. Overwriting them makes sure that what is
        // compared afterwards came out of the datagram.
        SetValues(item, {"old", "old", "old"});
        receipts.clear();

        // FillMessage keeps the trigger apart from the data, so the datagram is put together here:
        // "Tr", a delimiter, then the values.
        Receive(group, msg.MessageName + ";" + msg.Data);

        ASSERT_EQ(receipts.size(), 1u) << values[0];
        EXPECT_EQ(receipts[0].values, values);
        EXPECT_EQ(ValuesOf(item.messageparts), values);
    }
}

TEST_F(MessageDefinitionsTest, DispatchFillsOnlyThePartsThatFieldsReach)
{
    struct Case {
        std::string datagram;
        std::vector<std::string> expected;
    };
    // A delimiter at the very end closes the last field and opens no new one, so "Tr;x;" reaches
    // one part and "Tr;x;;" two. The first part is set even without any field, which is why a bare
    // "Tr" empties it. Parts beyond the last field keep their old value, and fields beyond the
    // last part are dropped.
    const std::vector<Case> cases = {
        {"Tr;x;", {"x", "old2", "old3"}},
        {"Tr;x;;", {"x", "", "old3"}},
        {"Tr;x;y;z;surplus;more;", {"x", "y", "z"}},
        {"Tr;", {"", "old2", "old3"}},
        {"Tr", {"", "old2", "old3"}},
        {"Tr;x;y" + kEscaped, {"x", "y;", "old3"}},
        {"Tr;" + kEscaped + "x" + kEscaped + kEscaped + ";", {";x;;", "old2", "old3"}},
    };
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& item = AddDefinition(group, "Tr", {"a", "b", "c"});
    for (const Case& c : cases) {
        SetValues(item, {"old1", "old2", "old3"});
        receipts.clear();
        Receive(group, c.datagram);
        ASSERT_EQ(receipts.size(), 1u) << c.datagram;
        EXPECT_EQ(receipts[0], (Receipt{7, "SENDER", "CLIENT", c.expected, "Tr", "10.0.0.1", 8001})) << c.datagram;
    }
}

TEST_F(MessageDefinitionsTest, TriggersMatchExactlyOnReceiptButIgnoringCaseForFill)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& lower = AddDefinition(group, "Li", {"v"});
    TZMTMessagesCollectionItem& upper = AddDefinition(group, "LI", {"v"});

    // Two definitions differ only in case. On receipt "LI" reaches just the second one, and "li"
    // reaches neither.
    Receive(group, "LI;upper;");
    Receive(group, "li;nobody;");
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0].trigger, "LI");
    EXPECT_EQ(upper.messageparts.GetItem(0)->Value, "upper");
    EXPECT_EQ(lower.messageparts.GetItem(0)->Value, "");

    lower.messageparts.GetItem(0)->Value = "lower";
    TZMTMessageStruc msg;
    // Ignoring case, "li" fits both definitions and the first one added answers. The message takes
    // over that definition's own spelling, "Li", so the receiver's exact match can succeed.
    group.FillMessage("li", msg);
    EXPECT_EQ(msg.MessageName, "Li");
    EXPECT_EQ(msg.Data, "lower;");
    EXPECT_EQ(group.MessageByTrigger("li"), nullptr);

    TZMTMessageStruc none;
    none.MessageName = "kept";
    none.Data = "stale";
    // With an unknown trigger the data is emptied but the name is left alone. A caller can't tell
    // from the name that nothing was found.
    group.FillMessage("Zz", none);
    EXPECT_EQ(none.MessageName, "kept");
    EXPECT_EQ(none.Data, "");
}

TEST_F(MessageDefinitionsTest, TheLaterOfTwoGroupsHoldingATriggerAnswers)
{
    TZMTMessageGroupInfo& first = AddGroup("First");
    TZMTMessageGroupInfo& second = AddGroup("Second");
    AddGroup("Third");
    AddDefinition(first, "Tr", {});
    // Between groups the later one wins, but inside a group the first definition does: the second
    // "Tr" added to this group stays hidden. The empty third group has no say.
    TZMTMessagesCollectionItem& winner = AddDefinition(second, "Tr", {});
    AddDefinition(second, "Tr", {});

    TZMTMessageGroupCollection& groups = manager.MessageGroups();
    EXPECT_EQ(groups.GroupByTrigger("Tr"), &second);
    EXPECT_EQ(groups.MessageByTrigger("Tr"), &winner);
    EXPECT_EQ(groups.GroupByTrigger("tr"), nullptr);
    EXPECT_EQ(groups.MessageByTrigger("tr"), nullptr);
    // Group names are matched ignoring case, unlike triggers.
    EXPECT_EQ(groups.GroupByName("sECOND"), &second);
    EXPECT_EQ(manager.MessageGroupByName("first"), &first);
}

// Triggers are found through an index: it follows definitions that come and go and triggers
// changed on a definition after it was built.
TEST_F(MessageDefinitionsTest, TriggerLookUpsFollowChangesToTheDefinitions)
{
    TZMTMessageGroupInfo& first = AddGroup("First");
    TZMTMessagesCollectionItem& a = AddDefinition(first, "A", {});
    TZMTMessageGroupCollection& groups = manager.MessageGroups();
    EXPECT_EQ(groups.MessageByTrigger("A"), &a);
    EXPECT_EQ(groups.MessageByTrigger("B"), nullptr);

    // Trigger is a plain field, so this assignment notifies nobody. The look-up has to notice by
    // itself that "A" no longer leads here and that "B" now does, although "B" was just looked up
    // without success.
    a.Trigger = "B";
    EXPECT_EQ(groups.MessageByTrigger("A"), nullptr);
    EXPECT_EQ(groups.MessageByTrigger("B"), &a);
    EXPECT_EQ(first.MessageByTrigger("B"), &a);

    TZMTMessageGroupInfo& second = AddGroup("Second");
    TZMTMessagesCollectionItem& later = AddDefinition(second, "B", {});
    EXPECT_EQ(groups.MessageByTrigger("B"), &later);
    // A group's own look-up sees only its own definitions, so the later group's "B" doesn't hide
    // this one.
    EXPECT_EQ(first.MessageByTrigger("B"), &a);
    // The reference to the removed definition is dead from here on. The look-up must fall back to
    // the first group's "B" and not return the old pointer.
    second.Messages.Remove(&later);
    EXPECT_EQ(groups.GroupByTrigger("B"), &first);
    groups.Remove(&first);
    EXPECT_EQ(groups.MessageByTrigger("B"), nullptr);
}

TEST_F(MessageDefinitionsTest, ProcessMessageLogsOffersAndDispatches)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    AddDefinition(group, "Tr", {"a"});
    std::vector<LogLine> logs;
    bool handle = false;
    int offered = 0;
    group.OnLog = RecordInto(logs);
    group.OnDataIn = [&](int32_t id, const std::string& sender, const std::string& client, const std::string& data,
                         const std::string& address, uint16_t port, bool& handled) {
        // The flag has to arrive as false each time; whatever the handler leaves in it decides
        // whether the message still goes to its definition.
        EXPECT_FALSE(handled);
        EXPECT_EQ(std::make_tuple(id, sender, client, data, address, port),
                  std::make_tuple(7, std::string("SENDER"), std::string("CLIENT"), std::string("Tr;x;"),
                                  std::string("10.0.0.1"), uint16_t{8001}));
        ++offered;
        handled = handle;
    };

    Receive(group, "Tr;x;");
    handle = true;
    // Handled by OnDataIn this time, so it is logged and offered but gives no second receipt.
    Receive(group, "Tr;x;");
    // An empty datagram is neither logged as traffic nor offered. It leaves only a line in the
    // manager's error log, which is why both counts below stay at two.
    Receive(group, "");

    EXPECT_EQ(offered, 2);
    EXPECT_EQ(receipts.size(), 1u);
    const LogLine in{TZMTDataDirection::ddIn, "SENDER (10.0.0.1)", 8001, "Tr;x;"};
    EXPECT_EQ(logs, (std::vector<LogLine>{in, in}));
    EXPECT_EQ(errors, (std::vector<LogLine>{{TZMTDataDirection::ddIn, "10.0.0.1", 8001, "POSSIBLE WRONG CC IN : "}}));
}

TEST_F(MessageDefinitionsTest, AFailingHandlerCostsOnlyTheRestOfItsMessage)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& item = AddDefinition(group, "Tr", {"a"});
    bool logFails = true;
    group.OnLog = [&](TZMTDataDirection, const std::string&, int32_t, const std::string&) {
        if (logFails) throw EZMTException("log");
    };

    // The log comes before the parts are filled, so a failure there leaves the value empty and the
    // handler uncalled.
    EXPECT_NO_THROW(Receive(group, "Tr;first;"));
    EXPECT_TRUE(receipts.empty());
    EXPECT_EQ(item.messageparts.GetItem(0)->Value, "");

    logFails = false;
    item.Ontrigger = [](int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                        const std::string&, const std::string&, int32_t) { throw std::runtime_error("handler"); };
    EXPECT_NO_THROW(Receive(group, "Tr;second;"));
    // The parts are filled before Ontrigger runs, so the new value stays even though the handler
    // failed.
    EXPECT_EQ(item.messageparts.GetItem(0)->Value, "second");

    // Only the platform's failures are absorbed.
    item.Ontrigger = [](int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                        const std::string&, const std::string&, int32_t) { throw 42; };
    EXPECT_THROW(Receive(group, "Tr;third;"), int);
}

TEST_F(MessageDefinitionsTest, UserLevelLogOnReceiptFollowsTheManagerSwitch)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& item = AddDefinition(group, "Tr", {"who"});
    std::vector<LogLine> lines;
    item.OnUserLevelLog = [&](const std::string& address, TZMTDataDirection d, const std::string& text) {
        lines.push_back({d, address, 0, text});
    };
    // "?" builds the template from the parts present now, here "MsgTr who : #who# ". It has to
    // come after the parts are added.
    item.SetUserLevelLogMessage("?");

    Receive(group, "Tr;off;");
    manager.SetUseUserLevelLogEvent(true);
    Receive(group, "Tr;on;");
    item.SetUserLevelLogMessage("");
    Receive(group, "Tr;empty;");

    // Three messages but one line: the manager's switch was off for the first, and the third found
    // an empty template.
    EXPECT_EQ(lines, (std::vector<LogLine>{{TZMTDataDirection::ddIn, "10.0.0.1", 0, "MsgTr who : on "}}));
    EXPECT_EQ(receipts.size(), 3u);
}

TEST_F(MessageDefinitionsTest, TemplatesAreGeneratedFromThePartsAndCutAtEveryHash)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& login = *group.Messages.Add();
    login.Setname("ClockLogin");
    login.SetUserLevelLogMessage("?");
    // Without parts the generated template is just the name and a space. Parts added later don't
    // appear in it until "?" is set again.
    EXPECT_EQ(login.UserLevelLogMessage(), "ClockLogin ");

    for (const char* name : {"ClusterID", "OwnIPAddress", "IsForwarded"}) login.messageparts.Add()->name = name;
    SetValues(login, {"2201C1", "here", "F"});
    login.SetUserLevelLogMessage("?");
    EXPECT_EQ(login.UserLevelLogMessage(),
              "ClockLogin ClusterID : #ClusterID# OwnIPAddress : #OwnIPAddress# IsForwarded : #IsForwarded# ");
    EXPECT_EQ(login.ExpandUserLevelLog(), "ClockLogin ClusterID : 2201C1 OwnIPAddress : here IsForwarded : F ");

    struct Case {
        std::string templ;
        std::string expanded;
    };
    // The template is cut at every "#", and each piece that equals a part's name, ignoring case,
    // is replaced by its value. "at #ownipaddress#, ##done" gives the pieces "at ",
    // "ownipaddress", ", ", an empty one and "done", so only the second changes. The hashes
    // themselves vanish, and they needn't come in pairs: "ClusterID" alone is also replaced.
    const std::vector<Case> cases = {
        {"ClusterID", "2201C1"},
        {"#clusterid#", "2201C1"},
        {"at #ownipaddress#, ##done", "at here, done"},
        {"no hashes here", "no hashes here"},
        {"#", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        login.SetUserLevelLogMessage(c.templ);
        EXPECT_EQ(login.ExpandUserLevelLog(), c.expanded) << c.templ;
    }
}

TEST_F(MessageDefinitionsTest, NewItemsTakeTheFirstFreeNumberedName)
{
    TZMTMessageGroupInfo& group = AddGroup("G");
    TZMTMessagesCollectionItem& item = *group.Messages.Add();
    TZMTMessagePartsCollection& parts = item.messageparts;
    EXPECT_EQ(item.name(), "Messages1");
    EXPECT_EQ(group.Messages.Add()->name(), "Messages2");
    EXPECT_EQ(AddGroup("").Name(), "");

    EXPECT_EQ(parts.Add()->name, "Messagepart1");
    TZMTMessagePartsCollectionitem& second = *parts.Add();
    EXPECT_EQ(second.name, "Messagepart2");
    // The search for a free number starts at the count after the add, not at 1. With three parts
    // "Messagepart3" is tried first, collides with this name and gives way to 4.
    parts.GetItem(0)->name = "MESSAGEPART3";
    EXPECT_EQ(parts.Add()->name, "Messagepart4");
    parts.Remove(&second);
    // Count after the add is 3 again: 3 and 4 are taken, ignoring case.
    EXPECT_EQ(parts.Add()->name, "Messagepart5");
}

TEST_F(MessageDefinitionsTest, DisplayNameRenamesRefuseASiblingsName)
{
    TZMTMessageGroupInfo& group = AddGroup("Alpha");
    TZMTMessageGroupInfo& beta = AddGroup("Beta");
    TZMTMessagesCollectionItem& item = *group.Messages.Add();
    group.Messages.Add();
    TZMTMessagePartsCollectionitem& part = *item.messageparts.Add();
    item.messageparts.Add();

    // Holds a rename and a way to read the name back, so that one loop can check parts,
    // definitions and groups alike.
    struct Case {
        std::function<void(const std::string&)> rename;
        std::function<std::string()> name;
        std::string sibling;
    };
    const std::vector<Case> cases = {
        {[&](const std::string& v) { part.SetDisplayName(v); }, [&] { return part.name; }, "MESSAGEPART2"},
        {[&](const std::string& v) { item.SetDisplayName(v); }, [&] { return item.name(); }, "messages2"},
        {[&](const std::string& v) { beta.SetDisplayName(v); }, [&] { return beta.Name(); }, "ALPHA"},
    };
    for (const Case& c : cases) {
        const std::string before = c.name();
        c.rename(c.sibling);
        EXPECT_EQ(c.name(), before);
        // A new name that differs from the present one only in case is ignored as well: "Beta"
        // stays "Beta" when "BETA" is asked for.
        c.rename(UpperCase(before));
        EXPECT_EQ(c.name(), before);
        c.rename("Fresh");
        EXPECT_EQ(c.name(), "Fresh");
    }

    // The published setters store anything.
    part.name = "messagepart2";
    EXPECT_EQ(part.name, "messagepart2");
}

TEST_F(MessageDefinitionsTest, NameSettersKeepTheNameTextsInStep)
{
    TZMTMessageGroupInfo& group = AddGroup("Clock");
    TZMTMessagesCollectionItem& item = *group.Messages.Add();
    // Naming a group also rewrites the label of its collection of definitions.
    EXPECT_EQ(group.Messages.CollectionName, "MessageGroups[Clock]");
    EXPECT_EQ(item.messageparts.CollectionName, "Messages[Messages1]");
    EXPECT_EQ(item.SourceCreatorSettings.DefinitionName, "Messages1");

    item.Setname("ClockLogin");
    // Setname switches the label from "Messages[...]", which a new definition starts with, to
    // "Protocol[...]", and passes the name on to the source settings.
    EXPECT_EQ(item.messageparts.CollectionName, "Protocol[ClockLogin]");
    EXPECT_EQ(item.SourceCreatorSettings.DefinitionName, "ClockLogin");

    // SetDisplayName changes the name alone; the label and the definition name keep what Setname
    // last gave them.
    item.SetDisplayName("Renamed");
    EXPECT_EQ(item.name(), "Renamed");
    EXPECT_EQ(item.messageparts.CollectionName, "Protocol[ClockLogin]");
    EXPECT_EQ(item.SourceCreatorSettings.DefinitionName, "ClockLogin");
}

TEST_F(MessageDefinitionsTest, AQuestionMarkGeneratesTheSourceCreatorNames)
{
    TZMTMessagesCollectionItem& item = *AddGroup("G").Messages.Add();
    item.Setname("ClockLogin");
    TZMTSourceCreatorSettings& names = item.SourceCreatorSettings;
    // Pointers to the setter and getter let one loop go through the properties, which differ only
    // in the text put around the definition's name.
    struct Case {
        void (TZMTSourceCreatorSettings::*set)(const std::string&);
        const std::string& (TZMTSourceCreatorSettings::*get)() const;
        std::string generated;
    };
    const std::vector<Case> cases = {
        {&TZMTSourceCreatorSettings::Setsendprocedurename, &TZMTSourceCreatorSettings::sendprocedurename,
         "SendClockLogin"},
        {&TZMTSourceCreatorSettings::SetEventname, &TZMTSourceCreatorSettings::Eventname, "OnClockLogin"},
        {&TZMTSourceCreatorSettings::SetBeforeSendProcedureName, &TZMTSourceCreatorSettings::BeforeSendProcedureName,
         "DoBeforeSendClockLogin"},
        {&TZMTSourceCreatorSettings::SetAfterSendProcedureName, &TZMTSourceCreatorSettings::AfterSendProcedureName,
         "DoAfterSendClockLogin"},
        {&TZMTSourceCreatorSettings::SetBeforeProcessProcedureName,
         &TZMTSourceCreatorSettings::BeforeProcessProcedureName, "DoBeforeProcessClockLogin"},
        {&TZMTSourceCreatorSettings::SetAfterProcessProcedureName,
         &TZMTSourceCreatorSettings::AfterProcessProcedureName, "DoAfterProcessClockLogin"},
    };
    for (const Case& c : cases) {
        (names.*c.set)("?");
        EXPECT_EQ((names.*c.get)(), c.generated);
        (names.*c.set)("??");
        // Only a single "?" asks for a generated name. Any longer text, even one made of question
        // marks, is stored as it is.
        EXPECT_EQ((names.*c.get)(), "??");
    }
}

TEST(MessagePartTest, AsBooleanReadsOnlyTheFirstCharacter)
{
    // The first character alone decides, so "1x" is true while "x1" and " T" are false; leading
    // blanks aren't skipped. Upper and lower case both count, as "yes" and "Ja" show.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"yes", true}, {"Ja", true}, {"1", true},  {"t", true},  {"Oui", true}, {"1x", true},
        {"", false},   {"0", false}, {"F", false}, {"N", false}, {" T", false}, {"x1", false},
    };
    TZMTMessagePartsCollection parts;
    TZMTMessagePartsCollectionitem& part = *parts.Add();
    for (const auto& [text, expected] : cases) {
        part.SetAsString(text);
        EXPECT_EQ(part.GetAsBoolean(), expected) << '"' << text << '"';
    }
    part.SetAsBoolean(true);
    // What SetAsBoolean writes is text that GetAsBoolean reads back to the same result.
    EXPECT_EQ(part.Value, "T");
    part.SetAsBoolean(false);
    EXPECT_EQ(part.Value, "F");
}

TEST(MessagePartTest, AsIntegerAcceptsPlainSigned32BitDecimalsOnly)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<int32_t>::min()},
        {"2147483648", 0},
        {"-2147483649", 0},
        {"99999999999", 0},
        {"", 0},
        {"abc", 0},
        {"12abc", 0},
        {" 12", 0},
        {"1.5", 0},
        {"-", 0},
        {"+", 0},
        {"+-5", 0},
        {"0x10", 0},
    };
    TZMTMessagePartsCollection parts;
    TZMTMessagePartsCollectionitem& part = *parts.Add();
    for (const auto& [text, expected] : cases) {
        part.Value = text;
        EXPECT_EQ(part.GetAsInteger(), expected) << '"' << text << '"';
    }
    part.SetAsInteger(-12);
    EXPECT_EQ(part.Value, "-12");
}

// Every case runs under both decimal separators.
class MessagePartFloatTest : public ::testing::TestWithParam<char> {
protected:
    // The separator must be in place before the test body converts anything, and TearDown unsets
    // it for the tests that follow.
    void SetUp() override { platform::SetDecimalSeparator(GetParam()); }
    void TearDown() override { platform::SetDecimalSeparator(std::nullopt); }

    // Declared before the reference below, whose initializer adds the part to this collection.
    TZMTMessagePartsCollection parts;
    TZMTMessagePartsCollectionitem& part = *parts.Add();
};

TEST_P(MessagePartFloatTest, AsFloatReadsEitherMarkButNotBoth)
{
    const std::vector<std::pair<std::string, double>> cases = {
        {"2.5", 2.5}, {"2,5", 2.5},   {"-0.25", -0.25}, {"7", 7},     {"1.5E3", 1500}, {"1,5e-2", 0.015},
        {".5", 0.5},  {"1.000,5", 0}, {"1,234.5", 0},   {"1.2.3", 0}, {"1,2,3", 0},    {"", 0},
        {"abc", 0},   {"2.5x", 0},    {" 2.5", 0},      {"1e999", 0}, {"inf", 0},      {"nan", 0},
    };
    for (const auto& [text, expected] : cases) {
        part.Value = text;
        EXPECT_DOUBLE_EQ(part.GetAsFloat(), expected) << '"' << text << '"';
    }
}

TEST_P(MessagePartFloatTest, SetAsFloatWritesTheGeneralFormWithTheSystemSeparator)
{
    // The expected texts are written with a point and changed to the separator under test.
    // GetParam is a static member, so the lambda needs no capture.
    const auto mark = [](std::string text) {
        for (char& c : text)
            if (c == '.') c = GetParam();
        return text;
    };
    // At most 15 significant digits are written: 0.1 + 0.2 becomes 0.3, and 1e15, which would need
    // 16 digits, changes to the exponent form. Small numbers change between 0.00001 and 0.000001.
    // The exponent has neither a plus sign nor padding zeros, and NaN and infinity are written as
    // 0.
    const std::vector<std::pair<double, std::string>> cases = {
        {1.5, "1.5"},
        {-2.25, "-2.25"},
        {0, "0"},
        {100, "100"},
        {0.1 + 0.2, "0.3"},
        {1.0 / 3, "0.333333333333333"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {0.00001, "0.00001"},
        {0.000001, "1E-6"},
        {-1.25e-7, "-1.25E-7"},
        {std::nan(""), "0"},
        {std::numeric_limits<double>::infinity(), "0"},
    };
    for (const auto& [value, expected] : cases) {
        part.SetAsFloat(value);
        EXPECT_EQ(part.Value, mark(expected)) << value;
        if (std::isfinite(value)) {
            // Compared with the written text and not with the original value, because the digits
            // past the fifteenth are lost: a third doesn't come back exactly. The unmarked text is
            // used, as std::stod expects a point here.
            EXPECT_DOUBLE_EQ(part.GetAsFloat(), std::stod(expected)) << value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Separators, MessagePartFloatTest, ::testing::Values('.', ','));

TEST(CertifiedMessagingSettingsTest, DefaultsAndTheMessageSerial)
{
    TZMTCertifiedMessagingSettings settings(nullptr);
    EXPECT_FALSE(settings.IsCertified);
    EXPECT_EQ(settings.TTL, 200);
    EXPECT_EQ(settings.QueueCapacity(), 1000);
    EXPECT_EQ(settings.QueueCapacityType, TZMTQueueCapacityType::ctDeleteFirst);
    EXPECT_EQ(settings.QueueCapacityDelta, 100);
    EXPECT_EQ(settings.CertificationLevel, TZMTCertificationLevel::clnone);
    EXPECT_FALSE(settings.AckOnUniCastSend || settings.AutoResendOnMultiCast || settings.AutoResendonUniCast);
    EXPECT_EQ(settings.Priority, 0);
    EXPECT_EQ(settings.ResendInterval, 10);
    EXPECT_EQ(settings.Queue().Count(), 0);
    EXPECT_FALSE(settings.Queue().Timer().Enabled());

    // While neither the level nor the acknowledgement asks for a serial, the answer is 0 and the
    // counter stands still. The first real serial is therefore 1, whatever the number of earlier
    // calls.
    EXPECT_EQ(settings.NextMessageSerial(), 0);
    EXPECT_EQ(settings.NextMessageSerial(), 0);
    settings.CertificationLevel = TZMTCertificationLevel::clSerialized;
    EXPECT_EQ(settings.NextMessageSerial(), 1);
    settings.CertificationLevel = TZMTCertificationLevel::clnone;
    // The acknowledgement alone is enough to get serials, and the count goes on at 2 instead of
    // starting over.
    settings.AckOnUniCastSend = true;
    EXPECT_EQ(settings.NextMessageSerial(), 2);
    // The loop uses up 3 to 999998, so the next call gives the highest serial. After that it wraps
    // to 1 and skips 0, which would mean that there is no serial.
    for (int serial = 3; serial < 999999; ++serial) settings.NextMessageSerial();
    EXPECT_EQ(settings.NextMessageSerial(), 999999);
    EXPECT_EQ(settings.NextMessageSerial(), 1);

    settings.SetQueueCapacity(5);
    EXPECT_EQ(settings.QueueCapacity(), 5);
}

TEST(BareGroupCollectionTest, WithoutAManagerThereIsNoDelimiterAndNoLog)
{
    TZMTMessageGroupCollection groups(nullptr);
    TZMTMessageGroupInfo& group = *groups.Add();
    TZMTMessagesCollectionItem& item = *group.Messages.Add();
    item.Trigger = "Tr";
    item.messageparts.Add()->Value = "a;b";
    item.messageparts.Add()->Value = "c";
    EXPECT_EQ(group.Messages.MessageDelimiter, "");

    TZMTMessageStruc msg;
    group.FillMessage("Tr", msg);
    // With an empty delimiter nothing is escaped or separated, so "a;b" and "c" simply run
    // together.
    EXPECT_EQ(msg.Data, "a;bc");

    int triggered = 0;
    item.Ontrigger = [&](int32_t, const std::string&, const std::string&, TZMTMessagePartsCollection&,
                         const std::string&, const std::string&, int32_t) { ++triggered; };
    // The empty message goes nowhere and must not fail for want of a manager to log to. The second
    // one is taken as a trigger as a whole.
    group.ProcessMessage(1, "S", "C", "", "addr", 1);
    group.ProcessMessage(1, "S", "C", "Tr", "addr", 1);
    EXPECT_EQ(triggered, 1);
    // As with a delimiter, a message without fields empties the first part and leaves the second
    // alone.
    EXPECT_EQ(item.messageparts.GetItem(0)->Value, "");
    EXPECT_EQ(item.messageparts.GetItem(1)->Value, "c");
}

TEST(MessagesCollectionTest, SetItemCopiesIntoTheExistingDefinition)
{
    TZMTMessagesCollection messages(nullptr, ";", "M");
    TZMTMessagesCollectionItem& source = *messages.Add();
    source.Setname("Source");
    source.Trigger = "So";
    source.messageparts.Add()->Value = "v";
    source.SetUserLevelLogMessage("?");
    source.CertifiedMessagingSettings.TTL = 50;
    source.SourceCreatorSettings.SetEventname("?");
    TZMTMessagesCollectionItem& target = *messages.Add();
    // The target has more parts than the source, so the copy has to remove one and can't just
    // overwrite values.
    target.messageparts.Add();
    target.messageparts.Add();

    messages.SetItem(1, source);

    // The definition keeps its place in memory, so pointers and references to it stay good while
    // its content changes.
    EXPECT_EQ(messages.GetItem(1), &target);
    EXPECT_EQ(target.name(), "Source");
    EXPECT_EQ(target.Trigger, "So");
    EXPECT_EQ(ValuesOf(target.messageparts), std::vector<std::string>{"v"});
    EXPECT_EQ(target.messageparts.GetItem(0)->name, "Messagepart1");
    EXPECT_EQ(target.UserLevelLogMessage(), "Source Messagepart1 : #Messagepart1# ");
    EXPECT_EQ(target.CertifiedMessagingSettings.TTL, 50);
    EXPECT_EQ(target.SourceCreatorSettings.Eventname(), "OnSource");
    // The collection holds two definitions, so index 2 is one past the end. SetItem throws there
    // and doesn't add a new one.
    EXPECT_THROW(messages.SetItem(2, source), EZMTException);
}

} // namespace
