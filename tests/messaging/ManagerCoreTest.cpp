#include "messaging/ZMT_Messagemanager.h"
#include "platform/RegistryStore.h"
#include "tests/support/LogLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

using namespace zmt;

namespace {

const std::string kKey = "SOFTWARE\\ZMT\\MessageManager";
// Sits between the message and the procedure name in a reported error, so a full line reads "ERROR
// : " + message + this + procedure. Spaces and slashes are compared exactly.
const std::string kModule = " Module : ZMTMessageManager!  //  Procedure : ";

// The error handler is attached in the constructor body, after the manager has been built, so
// whatever the manager does while being constructed leaves no entry in errors.
class ManagerCoreTest : public ::testing::Test {
protected:
    ManagerCoreTest()
    {
        manager.LeaveWaitMs = 0;
        manager.OnErrorlog = RecordInto(errors);
    }

    // Ids follow the order of adding: the count is taken after Add, so the connection at index 0
    // gets id 1 and the one at index 2 gets id 3.
    TZMTConnectionInfo& AddConnection(TZMTConnectiontype type, const std::string& name)
    {
        TZMTConnectionInfo& connection = *manager.Connections().Add();
        connection.SetConnectionID(manager.Connections().Count());
        connection.ConnectionType = type;
        connection.Name = name;
        return connection;
    }

    // Registers the own node with an application type that activates the named connections.
    void RegisterOwnNode(const std::string& networkId, const std::string& type, const std::vector<std::string>& active)
    {
        // Node and type are linked only by the same type text in both records. The caller still
        // has to set MasterNetworkId to this network id, otherwise the scan does not recognise the
        // node as its own.
        TZMTNetworkInfo& node = *manager.NetworkInfo().Add();
        node.Networkid = networkId;
        node.Applicationtype = type;
        TZMTapptypeInfo& appType = *manager.ApplicationTypes().Add();
        appType.Name = type;
        for (const std::string& name : active) appType.ActivateTheseConnections.Add()->connectionName = name;
    }

    // The sign of an open: a connection's transport exists from its first open on.
    static bool Opened(const TZMTConnectionInfo& connection) { return connection.Transport() != nullptr; }

    // Declared before the manager, which holds a raw pointer to it: members are destroyed in
    // reverse order, so the store outlives its user.
    std::unique_ptr<platform::RegistryStore> registry = platform::RegistryStore::InMemory();
    TZMTMessageManager manager{registry.get()};
    std::vector<LogLine> errors;
};

} // namespace

TEST_F(ManagerCoreTest, ScanningOpensTcpConnectionsOnlyWhenTheOwnTypeActivatesThem)
{
    struct Case {
        TZMTConnectiontype type;
        std::string name;
        bool opened;
    };
    const Case cases[] = {
        {TZMTConnectiontype::ctTCPClient, "UnicastGeneral", true},
        {TZMTConnectiontype::ctTCPServer, "Listener", true},
        {TZMTConnectiontype::ctTCPClient, "GatewayCon", false}, // not activated
        {TZMTConnectiontype::ctTCPClient, "CaseLink", false}, // activated only as "caselink"
        {TZMTConnectiontype::ctMultiCast, "MulticastGeneral", true},
        {TZMTConnectiontype::ctUDPUnicast, "Udp", true},
    };
    RegisterOwnNode("BUYER1", "InternetBuyer", {"UnicastGeneral", "Listener", "caselink"});
    manager.MasterNetworkId = "BUYER1";
    for (const Case& c : cases) AddConnection(c.type, c.name);
    // The listener stays on this machine.
    manager.Connections().ConnectionByName("Listener")->NetworkAddress = "127.0.0.1";

    manager.StartScanning();

    for (int i = 0; i < manager.Connections().Count(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(Opened(*manager.Connections().GetItem(i)), cases[i].opened);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ManagerCoreTest, AMissingOwnNodeOrTypeStopsTheScanAtTheFirstTcpConnection)
{
    // An empty nodeType means that neither a node nor a type is registered. Otherwise the node is
    // always "BUYER1", and master and definedType decide which lookup misses.
    struct Case {
        const char* what;
        std::string master;
        std::string nodeType;
        std::string definedType;
        std::string error;
    };
    const Case cases[] = {
        {"no own node", "BUYER1", "", "", "Own network id \"BUYER1\" is not registered"},
        {"own node in other case", "buyer1", "InternetBuyer", "InternetBuyer",
         "Own network id \"buyer1\" is not registered"},
        {"type not defined", "BUYER1", "InternetBuyer", "VEngine", "Application type \"InternetBuyer\" is not defined"},
        {"type in other case", "BUYER1", "InternetBuyer", "internetbuyer",
         "Application type \"InternetBuyer\" is not defined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases report into the fixture's errors through the shared handler, so the entries of
        // the previous case have to go first.
        errors.clear();
        // Each case needs its own manager, since nodes, types and opened connections would
        // otherwise carry over to the next.
        std::unique_ptr<platform::RegistryStore> store = platform::RegistryStore::InMemory();
        TZMTMessageManager other(store.get());
        other.OnErrorlog = manager.OnErrorlog;
        if (!c.nodeType.empty()) {
            TZMTNetworkInfo& node = *other.NetworkInfo().Add();
            node.Networkid = "BUYER1";
            node.Applicationtype = c.nodeType;
            TZMTapptypeInfo& type = *other.ApplicationTypes().Add();
            type.Name = c.definedType;
            // The type does activate "Tcp", so a closed connection can only come from the failed
            // lookup of node or type, not from a missing activation.
            type.ActivateTheseConnections.Add()->connectionName = "Tcp";
        }
        other.MasterNetworkId = c.master;
        // The TCP connection stands between two multicast ones: the first shows that the scan ran,
        // the last that it was abandoned and did not merely skip the TCP entry.
        const TZMTConnectiontype types[] = {TZMTConnectiontype::ctMultiCast, TZMTConnectiontype::ctTCPClient,
                                            TZMTConnectiontype::ctMultiCast};
        const char* names[] = {"Before", "Tcp", "After"};
        for (int i = 0; i < 3; ++i) {
            TZMTConnectionInfo& connection = *other.Connections().Add();
            connection.SetConnectionID(i + 1);
            connection.ConnectionType = types[i];
            connection.Name = names[i];
        }

        other.StartScanning();

        EXPECT_TRUE(Opened(*other.Connections().GetItem(0)));
        EXPECT_FALSE(Opened(*other.Connections().GetItem(1)));
        EXPECT_FALSE(Opened(*other.Connections().GetItem(2)));
        const LogLine expected{TZMTDataDirection::ddIntern, "", 0,
                               "ERROR : " + c.error + kModule + "TZMTMessageManager.StartScanning"};
        // Comparing the whole vector also proves that the failure is reported exactly once.
        EXPECT_EQ(errors, std::vector<LogLine>{expected});
    }
}

TEST_F(ManagerCoreTest, WithoutTcpConnectionsNoOwnNodeIsNeeded)
{
    // MasterNetworkId is left unset here. The own node is looked up only when a TCP connection is
    // reached, so a purely multicast setup scans without an error.
    TZMTConnectionInfo& first = AddConnection(TZMTConnectiontype::ctMultiCast, "MulticastGeneral");
    TZMTConnectionInfo& second = AddConnection(TZMTConnectiontype::ctMultiCast, "McZaal");
    manager.StartScanning();
    EXPECT_TRUE(Opened(first));
    EXPECT_TRUE(Opened(second));
    EXPECT_TRUE(errors.empty());
}

TEST_F(ManagerCoreTest, TheOwnAddressScansOnlyWhenItChangesToAText)
{
    // Every scan reports the missing own node once, which counts the scans; the TCP connection
    // comes first, so a scan opens nothing.
    TZMTConnectionInfo& first = AddConnection(TZMTConnectiontype::ctTCPClient, "Link");
    TZMTConnectionInfo& second = AddConnection(TZMTConnectiontype::ctMultiCast, "Mc");

    // The first call changes the empty address and scans; the second brings the same text and does
    // not, which leaves one error.
    manager.SetNetworkInterface("10.0.0.5");
    manager.SetNetworkInterface("10.0.0.5");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(manager.NetworkInterface(), "10.0.0.5");
    EXPECT_EQ(first.NetworkInterface, "10.0.0.5");
    EXPECT_EQ(second.NetworkInterface, "10.0.0.5");

    // Clearing still reaches the connections but starts no scan, so the count stays at 1.
    manager.SetNetworkInterface("");
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(manager.NetworkInterface(), "");
    EXPECT_EQ(first.NetworkInterface, "");
    EXPECT_EQ(second.NetworkInterface, "");

    // The address was emptied in between, so the same text counts as a change again and causes the
    // second scan.
    manager.SetNetworkInterface("10.0.0.5");
    EXPECT_EQ(errors.size(), 2u);
}

TEST_F(ManagerCoreTest, GroupsAreFoundByNameIgnoringCase)
{
    manager.MessageGroups().Add()->SetName("LineCheckMessage");
    TZMTMessageGroupInfo* group = manager.MessageGroups().Add();
    group->SetName("OmhoogDraaiGroup");

    EXPECT_EQ(manager.MessageGroupByName("omhoogdraaigroup"), group);
    EXPECT_EQ(manager.MessageGroupByName("OMHOOGDRAAIGROUP"), group);
    // The whole name has to match, a leading part is not enough. A miss gives nullptr and no
    // error, unlike the node and type lookups of a scan, which also respect letter case.
    EXPECT_EQ(manager.MessageGroupByName("OmhoogDraai"), nullptr);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ManagerCoreTest, TheDelimiterReachesEveryGroup)
{
    // Both groups exist before the delimiter is set, so the setter has to pass it on to groups
    // already in the collection.
    TZMTMessageGroupInfo* first = manager.MessageGroups().Add();
    TZMTMessageGroupInfo* second = manager.MessageGroups().Add();
    manager.SetMessageDelimiter(";");
    EXPECT_EQ(manager.MessageDelimiter(), ";");
    EXPECT_EQ(first->Messages.MessageDelimiter, ";");
    EXPECT_EQ(second->Messages.MessageDelimiter, ";");
}

TEST_F(ManagerCoreTest, ReplacingTheGroupsNeedsACollection)
{
    TZMTMessageGroupInfo* kept = manager.MessageGroups().Add();
    // A null collection is refused with an error and the present one stays in use, so
    // MessageGroups() can still return a reference.
    manager.SetmessageGroups(nullptr);
    EXPECT_EQ(manager.MessageGroups().GetItem(0), kept);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors.at(0).text,
              "ERROR : A message group collection is required" + kModule + "TZMTMessageManager.SetmessageGroups");

    auto groups = std::make_unique<TZMTMessageGroupCollection>(&manager);
    // The address is taken before the move, because the unique_ptr is empty afterwards. The
    // manager must adopt this very object, not copy its contents.
    TZMTMessageGroupCollection* given = groups.get();
    manager.SetmessageGroups(std::move(groups));
    EXPECT_EQ(&manager.MessageGroups(), given);
}

TEST_F(ManagerCoreTest, TheRegistrySerialIsReadOnlyFromAnIntegerOfThatExactName)
{
    struct Case {
        const char* what;
        std::function<void(platform::RegistryStore&)> change;
        bool result;
        int32_t serial;
        std::string error;
    };
    const Case cases[] = {
        {"integer", [](auto& r) { r.WriteInteger(kKey, "GlobalSerialnumber", 4711); }, true, 4711, ""},
        {"text", [](auto& r) { r.WriteString(kKey, "GlobalSerialnumber", "4711"); }, false, 5,
         "ERROR : Registry value \"GlobalSerialnumber\" is not an integer" + kModule +
             "TZMTMessageManager.readRegistry"},
        {"missing", [](auto& r) { r.DeleteValue(kKey, "GlobalSerialnumber"); }, true, 5, ""},
        {"other letter case",
         [](auto& r) {
             r.DeleteValue(kKey, "GlobalSerialnumber");
             r.WriteInteger(kKey, "globalserialnumber", 4711);
         },
         true, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto store = platform::RegistryStore::InMemory();
        store->WriteInteger(kKey, "GlobalSerialnumber", 5);
        TZMTMessageManager reader(store.get());
        ASSERT_EQ(reader.GlobalSerialnumber(), 5);
        std::vector<std::string> texts;
        reader.OnErrorlog = [&texts](TZMTDataDirection, const std::string&, int32_t, const std::string& m) {
            texts.push_back(m);
        };
        c.change(*store);

        EXPECT_EQ(reader.readRegistry(), c.result);
        EXPECT_EQ(reader.GlobalSerialnumber(), c.serial);
        EXPECT_EQ(texts, c.error.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.error});
    }
}

TEST_F(ManagerCoreTest, ReadingTheRegistryCreatesTheKeyOrFailsQuietly)
{
    // The fixture's store started empty, so the key exists because constructing the manager read
    // the registry; without a value the serial is 0.
    EXPECT_TRUE(registry->KeyExists(kKey));
    EXPECT_EQ(manager.GlobalSerialnumber(), 0);

    QTemporaryDir dir;
    // An ordinary file takes the place of the directory the store path needs, so registry.json
    // cannot be created below it, whatever rights the test runs with.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    auto unwritable = platform::RegistryStore::InFile(dir.filePath("file/registry.json"));
    TZMTMessageManager reader(unwritable.get());
    reader.OnErrorlog = manager.OnErrorlog;
    EXPECT_FALSE(reader.readRegistry());
    EXPECT_TRUE(errors.empty());
}

TEST(ManagerCoreStoreTest, WithoutAStoreTheManagerReadsTheUsersOwn)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("registry.json");
    // The value has to be on disk before the manager is constructed, as that is when it reads the
    // serial.
    platform::RegistryStore::InFile(path)->WriteInteger(kKey, "GlobalSerialnumber", 321);
    qputenv("RB_REGISTRY_FILE", path.toLocal8Bit());
    TZMTMessageManager manager;
    // Removed at once so that later tests in this process do not pick up the path. The checks
    // below still hold because the manager chose its store during construction.
    qunsetenv("RB_REGISTRY_FILE");
    EXPECT_EQ(manager.GlobalSerialnumber(), 321);
    EXPECT_EQ(manager.Registry().FilePath(), path);
}

TEST_F(ManagerCoreTest, LogsCarryTheirExactTexts)
{
    std::vector<LogLine> processed;
    manager.OnProcesseddataLog = RecordInto(processed);

    // ReportError adds the prefix, module and procedure, while ErrorLog passes its text on
    // unchanged. InternLog goes to the other handler, marked "INTERN", and must not show up in
    // errors.
    manager.ReportError("boom", "TZMTMessageManager.StopScanning");
    manager.ErrorLog("Can't connect to X");
    manager.InternLog("Mc -> Active = false");

    EXPECT_EQ(errors, (std::vector<LogLine>{
                          {TZMTDataDirection::ddIntern, "", 0,
                           "ERROR : boom Module : ZMTMessageManager!  //  Procedure : TZMTMessageManager.StopScanning"},
                          {TZMTDataDirection::ddIntern, "", 0, "Can't connect to X"},
                      }));
    EXPECT_EQ(processed, (std::vector<LogLine>{{TZMTDataDirection::ddIntern, "INTERN", 0, "Mc -> Active = false"}}));

    // Without handlers nothing is reported and nothing fails.
    manager.OnErrorlog = nullptr;
    manager.OnProcesseddataLog = nullptr;
    manager.ReportError("boom", "X.Y");
    manager.InternLog("x");
}

TEST_F(ManagerCoreTest, AConnectionProblemKeepsTheCallersAnswerWithoutAHandler)
{
    // Both start values are tried, since a fixed default written by the manager would go unnoticed
    // with one of them.
    for (const bool given : {false, true}) {
        bool tryAgain = given;
        manager.DoConnectionProblem(1, "PEER", tryAgain);
        EXPECT_EQ(tryAgain, given);
    }
    std::string seen;
    // The flag is passed by reference, so the handler's true replaces the caller's false. Id 7 and
    // peer "PEER" join to "7PEER", which shows that both arrive unchanged.
    manager.OnConnectionProblem = [&seen](int32_t id, const std::string& peer, bool& tryAgain) {
        seen = std::to_string(id) + peer;
        tryAgain = true;
    };
    bool tryAgain = false;
    manager.DoConnectionProblem(7, "PEER", tryAgain);
    EXPECT_TRUE(tryAgain);
    EXPECT_EQ(seen, "7PEER");
}
